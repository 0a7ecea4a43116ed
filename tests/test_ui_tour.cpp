// The signed-out pages and the language sheet in both languages, with the
// demo's sign-up bonus. With ZARNEL_SHOTS set, each stays up long enough to
// be saved for the visual tour.
#include "screens/account/auth.h"
#include "screens/account/lang_choice.h"
#include "support/app_run.h"

#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

class TestTour : public QObject {
    Q_OBJECT
    DevServer server;

    static void linger() {
        if (!qEnvironmentVariableIsEmpty("ZARNEL_SHOTS")) QTest::qWait(450);
    }

private slots:
    void initTestCase() { QVERIFY(server.start(true, true)); }

    void signed_out_pages_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    void signed_out_pages() {
        QFETCH(QString, lang);
        AppRun r(server);
        r.write_file(QStringLiteral("s.cfg"),
                     QStringLiteral("[a]\nlang=\"%1\"\nref_done=true\n").arg(lang).toUtf8());
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.page(), QStringLiteral("login"));
        linger();
        r.app->auth().register_ui();
        QCOMPARE(r.page(), QStringLiteral("register"));
        linger();
        r.app->auth().login_2fa(QStringLiteral("secure@zarnel.test"), QStringLiteral("Secure1234"));
        QCOMPARE(r.page(), QStringLiteral("login_2fa"));
        linger();
        r.app->lang().lang_sheet();
        QVERIFY(r.app->root().findChild<QWidget*>(QStringLiteral("lang_sheet")));
        linger();
    }
};

QTEST_MAIN(TestTour)
#include "test_ui_tour.moc"
