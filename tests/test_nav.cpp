// Which tab a route lights, what may be restored or linked, and nav.cfg.
#include "logic/nav.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zarnel;

// Checks the navigation rules as plain functions of a route's name, then the saved position by
// writing nav.cfg into a temporary directory and reading it back. The file tests go from a clean
// round trip to values of the wrong type and then to numbers out of range; in those cases a bad
// value costs only its own field and the rest of the entry survives.
class TestNav : public QObject {
    Q_OBJECT
private slots:
    void highlight_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("tab");
        QTest::newRow("home") << "home"
                              << "home";
        QTest::newRow("buy") << "buy"
                             << "home";
        QTest::newRow("missions") << "missions"
                                  << "home";
        QTest::newRow("orders") << "orders"
                                << "orders";
        QTest::newRow("members") << "members"
                                 << "team";
        QTest::newRow("bizcard") << "bizcard"
                                 << "team";
        QTest::newRow("ledger") << "ledger"
                                << "profile";
        QTest::newRow("avatar") << "avatar"
                                << "profile";
        QTest::newRow("freeze") << "freeze"
                                << "profile";
        QTest::newRow("profile") << "profile"
                                 << "profile";
        QTest::newRow("unknown") << "nowhere"
                                 << "";
    }
    void highlight() {
        QFETCH(QString, route);
        QFETCH(QString, tab);
        QCOMPARE(nav::highlight(route), tab);
    }

    // The two answers are separate rules: "ledger" may be restored after a restart but not opened
    // from a link, so neither function can stand in for the other.
    void restorable_and_links_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("restorable");
        QTest::addColumn<bool>("link");
        QTest::newRow("wallets") << "wallets" << true << true;
        QTest::newRow("home") << "home" << false << false;
        QTest::newRow("pass") << "pass" << false << false;
        QTest::newRow("pin") << "pin" << false << false;
        QTest::newRow("missions") << "missions" << true << true;
        QTest::newRow("ledger") << "ledger" << true << false;
        QTest::newRow("notifs") << "notifs" << true << true;
        QTest::newRow("task") << "task" << false << false;
    }
    void restorable_and_links() {
        QFETCH(QString, route);
        QFETCH(bool, restorable);
        QFETCH(bool, link);
        QCOMPARE(nav::restorable(route), restorable);
        QCOMPARE(nav::link_route(route), link);
    }

    void nav_file_round_trip() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("nav.cfg"));
        // A file that does not exist gives no entry at all, unlike a readable file with bad
        // values, which gives an entry holding defaults.
        QVERIFY(!nav::read_nav(path));
        // "task" is written and read back although nav::restorable() refuses it: these functions
        // store what they are given, and the rule about routes has to be applied by their caller.
        QVERIFY(nav::write_nav(path,
                               {QStringLiteral("task"), QStringLiteral("17"), 1700000000.25, 420}));
        const auto e = nav::read_nav(path);
        QVERIFY(e);
        QCOMPARE(e->name, QStringLiteral("task"));
        QCOMPARE(e->arg, QStringLiteral("17"));
        // QCOMPARE allows doubles a relative difference of about one part in 10^12, here roughly
        // 0.002 s, so losing the quarter second would still fail.
        QCOMPARE(e->t, 1700000000.25);
        QCOMPARE(e->scroll, qint64(420));
    }

    void nav_file_with_wrong_types_gives_defaults() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("nav.cfg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each value is well formed but of the wrong type: a number for a name, a text for a time,
        // a boolean for an offset. None may be converted, so `name` must not become "5" nor
        // `scroll` 1.
        f.write("[n]\nname=5\nt=\"soon\"\nscroll=true\n");
        f.close();
        const auto e = nav::read_nav(path);
        QVERIFY(e);
        QCOMPARE(e->name, QString());
        QCOMPARE(e->t, 0.0);
        QCOMPARE(e->scroll, qint64(0));
    }

    // A scroll offset is an int and never negative; a save time is a real
    // time. Anything else reads as the default, and a long line is one value.
    void hand_written_file_reads_safely_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<double>("t");
        QTest::addColumn<qint64>("scroll");
        // 199,990 digits and then nine characters that look like a setting. A reader that cut long
        // lines into pieces could take the tail for a key of its own and return 99 instead of 420.
        const QByteArray long_arg = QByteArray(199990, '7') + "scroll=99";
        const double saved = 1700000000.25;
        QTest::newRow("scroll 1e300") << QByteArray("scroll=1e300") << "" << saved << qint64(0);
        QTest::newRow("scroll -1e300") << QByteArray("scroll=-1e300") << "" << saved << qint64(0);
        QTest::newRow("scroll negative") << QByteArray("scroll=-5") << "" << saved << qint64(0);
        // 2147483648 is 2^31, one more than an int holds; the next row is the largest value that
        // must still be kept. Too large a value becomes 0 and is not clamped to the limit.
        QTest::newRow("scroll past an int")
            << QByteArray("scroll=2147483648") << "" << saved << qint64(0);
        QTest::newRow("largest int")
            << QByteArray("scroll=2147483647") << "" << saved << qint64(2147483647);
        // The fraction is cut off, not rounded: 12.9 gives 12.
        QTest::newRow("scroll fraction") << QByteArray("scroll=12.9") << "" << saved << qint64(12);
        QTest::newRow("scroll past a double")
            << QByteArray("scroll=1e400") << "" << saved << qint64(0);
        QTest::newRow("scroll NaN") << QByteArray("scroll=NaN") << "" << saved << qint64(0);
        QTest::newRow("t 1e300") << QByteArray("t=1e300") << "" << 0.0 << qint64(420);
        QTest::newRow("t negative") << QByteArray("t=-5") << "" << 0.0 << qint64(420);
        QTest::newRow("t year 10000") << QByteArray("t=253402300800") << "" << 0.0 << qint64(420);
        QTest::newRow("line of 200 000")
            << "arg=\"" + long_arg + "\"" << QString::fromLatin1(long_arg) << saved << qint64(420);
    }
    void hand_written_file_reads_safely() {
        QFETCH(QByteArray, line);
        QFETCH(QString, arg);
        QFETCH(double, t);
        QFETCH(qint64, scroll);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("nav.cfg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The row's line comes after valid values, so a `scroll` or `t` row repeats a key and the
        // later line must win. A bad later value gives the default and does not fall back to the
        // earlier one: "scroll=-5" reads as 0, not 420.
        f.write("[n]\nname=\"task\"\nt=1700000000.25\nscroll=420\n" + line + "\n");
        f.close();
        const auto e = nav::read_nav(path);
        QVERIFY(e);
        QCOMPARE(e->name, QStringLiteral("task"));
        QVERIFY(e->arg == arg);
        QCOMPARE(e->t, t);
        QCOMPARE(e->scroll, scroll);
    }
};

QTEST_GUILESS_MAIN(TestNav)
#include "test_nav.moc"
