// The check an intro video passes before it plays: the frame size its Theora
// stream header names (a phone's full screen at most), in every stream of
// the file wherever a valid page starts, with videos made by ffmpeg at test
// time.
#include "logic/ogg.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace zarnel;

Q_DECLARE_METATYPE(zarnel::OggCheck)

class TestOgg : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QHash<QString, QByteArray> made;

    // A file made by ffmpeg from its built-in sources, by name.
    QByteArray video(const QString& name, const QStringList& args) {
        if (made.contains(name)) return made[name];
        const QString out = dir.filePath(name);
        QProcess p;
        p.start(QStringLiteral("ffmpeg"),
                QStringList{"-loglevel", "error", "-nostdin", "-y"} + args + QStringList{out});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
        QFile f(out);
        return made[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray theora(const char* size) {
        return video(QStringLiteral("%1.ogv").arg(QLatin1String(size)),
                     {"-f", "lavfi", "-i",
                      QStringLiteral("color=c=blue:duration=0.2:rate=5:size=%1").arg(size), "-c:v",
                      "libtheora"});
    }
    QByteArray sound() {
        return video(QStringLiteral("sound.ogg"),
                     {"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-c:a", "libvorbis"});
    }
    OggCheck checked(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("checked.ogv"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return OggCheck::Unknown;
        f.close();
        return check_ogg_video(path);
    }

private slots:
    void frames_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<OggCheck>("check");
        const QByteArray small = theora("160x120");
        const QByteArray huge = theora("8192x8192");
        QVERIFY2(small.startsWith("OggS") && huge.startsWith("OggS"), "ffmpeg made no video");
        QTest::newRow("160 x 120") << small << OggCheck::Fits;
        QTest::newRow("1920 x 1080: full HD") << theora("1920x1080") << OggCheck::Fits;
        QTest::newRow("1080 x 1920: full HD upright") << theora("1080x1920") << OggCheck::Fits;
        QTest::newRow("2048 x 1152") << theora("2048x1152") << OggCheck::TooLarge;
        QTest::newRow("8192 x 8192") << huge << OggCheck::TooLarge;
        QTest::newRow("16 x 8192: a side past any screen")
            << theora("16x8192") << OggCheck::TooLarge;
        QTest::newRow("sound only") << sound() << OggCheck::Fits;
        // A second file chained after the first, as a demuxer plays it.
        QTest::newRow("chained: small, then huge") << small + huge << OggCheck::TooLarge;
        // A demuxer finds a page again past bytes that are none.
        QTest::newRow("huge behind junk")
            << small + QByteArray(3000, 'j') + huge << OggCheck::TooLarge;
        QByteArray damaged = small;
        damaged[40] = char(damaged[40] ^ 0x5A); // inside the first page: its checksum fails
        QTest::newRow("first page damaged: no stream left") << damaged << OggCheck::Unknown;
        QTest::newRow("OggS and nothing else")
            << QByteArray("OggS") + QByteArray(5000, '\x01') << OggCheck::Unknown;
        QTest::newRow("text") << QByteArray(5000, 'x') << OggCheck::Unknown;
        QTest::newRow("empty") << QByteArray() << OggCheck::Unknown;
    }
    void frames() {
        QFETCH(QByteArray, bytes);
        QFETCH(OggCheck, check);
        QCOMPARE(checked(bytes), check);
    }
};

QTEST_GUILESS_MAIN(TestOgg)
#include "test_ogg.moc"
