// A wrong phone clock. Phones are often minutes or hours off; the server's
// Date header says what its clock shows, and what the server times (an
// order's payment window, a mission's end) is counted on the server's clock
// once the phone is more than 30 s off. Within 30 s nothing changes.
//
// The real app runs against the local server behind a gate that stamps every
// answer's Date from the test's own server clock (the manual clock less the
// phone's error), and hands answers over at whole seconds, so every figure
// on screen is exact.
#include "logic/clock.h"
#include "logic/net.h"
#include "shell/root.h"
#include "support/app_run.h"
#include "support/reply_gate.h"
#include "support/tap.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLocale>
#include <QTimeZone>
#include <QtTest>
#include <cmath>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// The server's clock when a run begins.
constexpr double SERVER_START = 1700000000;
constexpr int QUIET_MS = 15000;
constexpr int HOST_CONNECTIONS = 6;

QByteArray imf_date(double unix) {
    const QDateTime t = QDateTime::fromSecsSinceEpoch(qint64(std::floor(unix)), QTimeZone::utc());
    return QLocale::c().toString(t, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

QString json_text(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Taken ten minutes before the run began, by the server's clock, for thirty
// minutes: the server ends the window 1200 s into the run.
QJsonObject order_record() {
    return {{"id", "41"},    {"method", "bkash"},   {"amount", 25},
            {"reward", 0.5}, {"status", "pending"}, {"address", "01711111111"},
            {"note", ""},    {"minutes", 30},       {"taken_at", SERVER_START - 600},
            {"chk_msg", ""}};
}

// One run of the app on a phone whose clock is `ahead` seconds ahead of the
// server's (negative: behind). `date` says what the answers' Date header is:
// "server" the server's time, "none" no header, anything else that text.
struct PhoneRun {
    PhoneRun(const DevServer& server, double ahead, QString date)
        : gate(server), r(server, nullptr, SERVER_START + ahead), ahead(ahead),
          date(std::move(date)) {
        gate.date = [this](const QByteArray&) -> std::optional<QByteArray> {
            if (this->date == QLatin1String("server")) return imf_date(server_now());
            if (this->date == QLatin1String("none")) return std::nullopt;
            return this->date.toLatin1();
        };
    }
    bool start(const QString& token) {
        if (!gate.listen()) return false;
        r.run.base_url = gate.baseUrl();
        r.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
        r.memory.value = token;
        r.start();
        return settle([this] { return r.result() == Launch::Result::Ok && r.page() == "home"; });
    }
    double server_now() const { return r.clock.unix_now() - ahead; }

    // Answers go to the app at whole seconds of the clock: the Date header,
    // whole seconds too, then says exactly what the server's clock shows.
    bool hand_over() {
        QElapsedTimer t;
        t.start();
        for (;;) {
            const int held = int(gate.held().size());
            const int in_flight = r.app->net().in_flight();
            if (gate.upstream() == 0 && (held == in_flight || held >= HOST_CONNECTIONS)) break;
            if (t.elapsed() > QUIET_MS) return false;
            QTest::qWait(1);
        }
        if (gate.held().isEmpty()) return true;
        if (const qint64 part = r.clock.mono_ms() % 1000) r.clock.advance(1000 - part);
        gate.release_all();
        return true;
    }
    // Runs the app (answers handed over, the clock moved to its next timer
    // whenever nothing is on the wire) until `done` holds.
    template <typename Pred> bool settle(Pred done) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            if (!hand_over()) return false;
            if (r.app->net().in_flight() > 0) continue;
            if (done()) return true;
            const qint64 due = r.clock.next_due_in();
            if (due >= 0) r.clock.advance(due);
            QTest::qWait(1);
        }
        return false;
    }
    // Moves the clock to `ms` after the run began, answering on the way.
    bool run_to(qint64 ms) {
        for (int guard = 0; guard < 100000; ++guard) {
            if (!hand_over()) return false;
            if (r.app->net().in_flight() > 0) continue;
            const qint64 now = r.clock.mono_ms();
            if (now >= ms) return now == ms;
            const qint64 due = r.clock.next_due_in();
            r.clock.advance(due < 0 ? ms - now : std::min(due, ms - now));
        }
        return false;
    }
    template <class W = QWidget> W* part(const QString& name) const {
        QWidget* page = r.app->root().page();
        return page ? page->findChild<W*>(name) : nullptr;
    }
    QString text(const QString& name) const {
        const auto* l = part<QLabel>(name);
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Taps the button `name` (an object name, or the key of the text a
    // member reads on it) once a finger can reach it.
    bool press(const QString& name) {
        QAbstractButton* b = nullptr;
        const bool shown = settle([&] {
            b = part<QAbstractButton>(name);
            if (!b) b = button_for(r.app->root().page(), name);
            return b && unreachable(b).isEmpty();
        });
        return shown && tap(b);
    }

    ReplyGate gate;
    AppRun r;
    double ahead;
    QString date;
};

} // namespace

class TestRelClock : public QObject {
    Q_OBJECT
    DevServer server;
    int members = 0;

    QString new_member() {
        return member_token(server, QStringLiteral("clock%1@zarnel.test").arg(++members));
    }

private slots:
    void initTestCase() {
        // The last row reads the server's own Date; the others stamp theirs at the gate.
        server.setStampsDate(true);
        QVERIFY(server.start());
        i18n::apply_lang(QStringLiteral("en"));
    }
    void init() { server.resetBetweenTests(); }

    // The three forms of an HTTP date, and what is none of them.
    void date_header_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("unix"); // -1: not a date
        QTest::newRow("IMF-fixdate") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << 784111777.0;
        QTest::newRow("with white space around")
            << QByteArray("  Tue, 14 Nov 2023 22:13:20 GMT ") << 1700000000.0;
        QTest::newRow("RFC 850") << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << 784111777.0;
        QTest::newRow("RFC 850, a year within 50 years ahead")
            << QByteArray("Thursday, 01-Jan-70 00:00:00 GMT") << 3155760000.0;
        QTest::newRow("asctime") << QByteArray("Sun Nov  6 08:49:37 1994") << 784111777.0;
        QTest::newRow("a leap second")
            << QByteArray("Sat, 31 Dec 2016 23:59:60 GMT") << 1483228800.0;
        QTest::newRow("empty") << QByteArray() << -1.0;
        QTest::newRow("no date") << QByteArray("soon") << -1.0;
        QTest::newRow("Unix seconds") << QByteArray("1700000000") << -1.0;
        QTest::newRow("another zone") << QByteArray("Tue, 14 Nov 2023 22:13:20 +0000") << -1.0;
        QTest::newRow("UTC for GMT") << QByteArray("Tue, 14 Nov 2023 22:13:20 UTC") << -1.0;
        QTest::newRow("an impossible day") << QByteArray("Fri, 31 Nov 2023 22:13:20 GMT") << -1.0;
        QTest::newRow("hour 24") << QByteArray("Tue, 14 Nov 2023 24:00:00 GMT") << -1.0;
        QTest::newRow("an unknown month") << QByteArray("Tue, 14 Nvm 2023 22:13:20 GMT") << -1.0;
        QTest::newRow("a one-digit day") << QByteArray("Tue, 4 Nov 2023 22:13:20 GMT") << -1.0;
        QTest::newRow("cut short") << QByteArray("Tue, 14 Nov 2023 22:13") << -1.0;
    }
    void date_header() {
        QFETCH(QByteArray, value);
        QFETCH(double, unix);
        // The reference for two-digit years: 2026.
        const std::optional<double> got = http_date(value, 1780000000.0);
        if (unix < 0) {
            QVERIFY2(!got, qPrintable(QString::number(got.value_or(0), 'f', 0)));
            return;
        }
        QVERIFY(got);
        QCOMPARE(*got, unix);
    }

    // The order's countdown on a phone that is off: from 30 s off it counts
    // on the server's clock and reaches 00:00 when the server's window ends
    // (1200 s into the run); within 30 s it is the phone's, as before.
    void countdown_data() {
        QTest::addColumn<double>("ahead");      // the phone's clock against the server's, in s
        QTest::addColumn<QString>("first");     // Date of the answers until the order shows
        QTest::addColumn<QString>("later");     // and after
        QTest::addColumn<QStringList>("shown"); // at 60, 1199 and 1200 s into the run
        const QStringList server_time{"19:00", "00:01", "00:00"};
        QTest::newRow("2 h behind") << -7200.0 << "server"
                                    << "server" << server_time;
        QTest::newRow("31 s behind") << -31.0 << "server"
                                     << "server" << server_time;
        QTest::newRow("29 s behind: the phone's own")
            << -29.0 << "server"
            << "server" << QStringList{"19:29", "00:30", "00:29"};
        QTest::newRow("right") << 0.0 << "server"
                               << "server" << server_time;
        QTest::newRow("29 s ahead: the phone's own")
            << 29.0 << "server"
            << "server" << QStringList{"18:31", "00:00", "00:00"};
        QTest::newRow("31 s ahead") << 31.0 << "server"
                                    << "server" << server_time;
        QTest::newRow("3 h ahead") << 10800.0 << "server"
                                   << "server" << server_time;
        // Without a Date the app cannot know: a phone 2 h behind shows its own.
        const QStringList phone_time{"139:00", "120:01", "120:00"};
        QTest::newRow("no Date header") << -7200.0 << "none"
                                        << "none" << phone_time;
        QTest::newRow("a Date that is no date") << -7200.0 << "soon"
                                                << "soon" << phone_time;
        QTest::newRow("a Date in another zone") << -7200.0 << "Tue, 14 Nov 2023 22:13:20 +0000"
                                                << "Tue, 14 Nov 2023 22:13:20 +0000" << phone_time;
        QTest::newRow("a Date with an impossible day")
            << -7200.0 << "Fri, 31 Nov 2023 22:13:20 GMT"
            << "Fri, 31 Nov 2023 22:13:20 GMT" << phone_time;
        // What was learnt stays when later answers carry no usable Date.
        QTest::newRow("the server's Date, then none") << -7200.0 << "server"
                                                      << "none" << server_time;
        QTest::newRow("the server's Date, then a broken one")
            << -7200.0 << "server"
            << "Tue, 14 Nov 2023 22:13" << server_time;
    }
    void countdown() {
        QFETCH(double, ahead);
        QFETCH(QString, first);
        QFETCH(QString, later);
        QFETCH(QStringList, shown);
        const QJsonObject tasks{
            {"ok", true}, {"mine", QJsonArray{order_record()}}, {"open", QJsonArray{}}};
        QVERIFY(server.fault("tasks", "canned", {{"body", json_text(tasks)}}));
        PhoneRun run(server, ahead, first);
        QVERIFY(run.start(new_member()));
        // As a member opens it: Buy on home, then Continue on the order in progress.
        QVERIFY(run.press(QStringLiteral("কিনুন")));
        QVERIFY(run.press(QStringLiteral("continue_btn")));
        QVERIFY(run.settle([&] { return run.part<QLabel>(QStringLiteral("countdown")); }));
        run.date = later;
        const qint64 at[] = {60000, 1199000, 1200000};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(run.run_to(at[i]));
            QCOMPARE(run.server_now(), SERVER_START + at[i] / 1000);
            QCOMPARE(run.text(QStringLiteral("countdown")), shown[i]);
        }
    }

    // A mission's days left, on the same clock: it ends 24 h and 10 s after
    // the run began, by the server's clock.
    void mission_days_data() {
        QTest::addColumn<double>("ahead");
        QTest::addColumn<QString>("days");
        QTest::newRow("right") << 0.0 << "2 days left";
        QTest::newRow("29 s ahead: the phone's own") << 29.0 << "1 days left";
        QTest::newRow("31 s ahead") << 31.0 << "2 days left";
        QTest::newRow("2 h ahead") << 7200.0 << "2 days left";
    }
    void mission_days() {
        QFETCH(double, ahead);
        QFETCH(QString, days);
        const QJsonObject mission{{"id", 5},
                                  {"title", "Ten orders"},
                                  {"desc", ""},
                                  {"reward", 3},
                                  {"type", "count"},
                                  {"target", 10},
                                  {"progress", 4},
                                  {"claimed", false},
                                  {"expired", false},
                                  {"ready", false},
                                  {"expires", SERVER_START + 86410}};
        QVERIFY(
            server.fault("missions", "canned",
                         {{"body", json_text({{"ok", true}, {"missions", QJsonArray{mission}}})}}));
        PhoneRun run(server, ahead, QStringLiteral("server"));
        QVERIFY(run.start(new_member()));
        QVERIFY(run.press(QStringLiteral("mission_tap")));
        QVERIFY(run.settle([&] { return run.part<QLabel>(QStringLiteral("mission_days")); }));
        QCOMPARE(run.text(QStringLiteral("mission_days")), days);
    }

    // The local server stamps its own answers with its clock: a phone 2 h
    // behind takes a real order and is shown the server's full window.
    // Each answer's Date, heard `after_ms` after the one before; the server's
    // clock as the app then takes it, ahead of the phone's.
    void server_clock_from_dates_data() {
        QTest::addColumn<QList<double>>("dates"); // seconds ahead of the phone's start
        QTest::addColumn<QList<int>>("after_ms"); // phone time before each
        QTest::addColumn<double>("ahead");
        QTest::newRow("one answer") << QList<double>{3600} << QList<int>{0} << 3600.0;
        QTest::newRow("a later answer moves it")
            << QList<double>{3600, 3610} << QList<int>{0, 5000} << 3605.0;
        QTest::newRow("an answer stamped earlier, arriving later, does not")
            << QList<double>{3600, 3599} << QList<int>{0, 2000} << 3600.0;
        QTest::newRow("the same second, later")
            << QList<double>{3600, 3600} << QList<int>{0, 500} << 3599.5;
        QTest::newRow("a server clock put back past the margin")
            << QList<double>{3600, 100} << QList<int>{0, 1000} << 99.0;
    }
    void server_clock_from_dates() {
        QFETCH(QList<double>, dates);
        QFETCH(QList<int>, after_ms);
        QFETCH(double, ahead);
        ManualClock clock(1700000000.0);
        for (int i = 0; i < dates.size(); ++i) {
            clock.advance(after_ms.at(i));
            clock.heard_server_time(1700000000.0 + dates.at(i));
        }
        QCOMPARE(clock.server_ahead(), ahead);
    }

    void local_server_clock() {
        AppRun r(server, nullptr, double(QDateTime::currentSecsSinceEpoch()) - 7200);
        r.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
        r.memory.value = new_member();
        r.start();
        QVERIFY(r.settle([&] { return r.page() == QLatin1String("home"); }));
        // The Date header of the launch's answers: the server is 2 h ahead.
        QVERIFY2(std::fabs(r.clock.server_ahead() - 7200) < 5,
                 qPrintable(QString::number(r.clock.server_ahead())));
        QAbstractButton* buy = nullptr;
        QVERIFY(r.settle([&] {
            buy = button_for(r.app->root().page(), QStringLiteral("কিনুন"));
            return buy && unreachable(buy).isEmpty();
        }));
        QVERIFY(tap(buy));
        QAbstractButton* take = nullptr;
        QVERIFY(r.settle([&] {
            take = button_for(r.app->root().page(), QStringLiteral("অর্ডার নিন"));
            return take && unreachable(take).isEmpty();
        }));
        QVERIFY(tap(take));
        QLabel* count = nullptr;
        QVERIFY(r.settle([&] {
            QWidget* page = r.app->root().page();
            count = page ? page->findChild<QLabel*>(QStringLiteral("countdown")) : nullptr;
            return count && r.app->net().in_flight() == 0;
        }));
        // Taken this second, for the server's 30 minutes (a second may have
        // passed on the server's clock since its answer was stamped; an answer
        // stamped before the take, arriving after it, is not believed).
        QVERIFY2(QStringList({"30:00", "29:59", "29:58"}).contains(count->text()),
                 qPrintable(count->text()));
    }
};

QTEST_MAIN(TestRelClock)
#include "test_rel_clock.moc"
