// The device name sent with every request.
#include "platform/platform.h"

#include <QtTest>

using namespace zarnel;

// Compares the text built from a model, a system and a version with the exact string expected. The
// table test feeds fixed facts to the builder, while the last test reads the facts of the machine
// it runs on, so its result depends on where it runs.
class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void device_name_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("android");
        QTest::addColumn<QString>("expected");
        QTest::newRow("phone") << "Pixel 7"
                               << "Android"
                               << "14" << true << "Pixel 7 / Android 14";
        QTest::newRow("desktop") << "ThinkPad X1"
                                 << "Debian GNU/Linux"
                                 << "12" << false << "ThinkPad X1 / Debian GNU/Linux 12";
        // With an empty version the text ends at the system, with no space after it.
        QTest::newRow("no version") << "PC"
                                    << "Windows 11"
                                    << "" << false << "PC / Windows 11";
    }
    void device_name() {
        QFETCH(QString, model);
        QFETCH(QString, system);
        QFETCH(QString, version);
        QFETCH(bool, android);
        QFETCH(QString, expected);
        QCOMPARE(zarnel::device_name(DeviceFacts{model, system, version, android}), expected);
    }

    void this_desktop_never_claims_android() {
        const DeviceFacts f = read_device_facts();
        QVERIFY(!f.android);
        // A model has to be found or filled in on whatever desktop runs this.
        QVERIFY(!f.model.isEmpty());
        QVERIFY(!zarnel::device_name(f).contains(QLatin1String("Android")));
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
