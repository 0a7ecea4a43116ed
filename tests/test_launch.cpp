// The launch of the real app against the local server: every resting state,
// the retries and their pauses, sign-out on "auth", the busy overlay and the
// move of a legacy token.
#include "i18n/lang.h"
#include "logic/busy.h"
#include "platform/desktop/keychain_token_store.h"
#include "shell/update.h"
#include "support/await.h"
#include "support/member.h"
#include "ui/touch.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// An entry without an `action` key yields an undefined value, which never equals a string, so it
// adds 0 rather than failing. The count covers the log since it was last cleared.
int count_of(const QJsonArray& log, const QString& action) {
    int n = 0;
    for (const QJsonValue& e : log)
        n += e.toObject().value(QStringLiteral("action")) == action;
    return n;
}

// A stored `pub.json` with this content makes the launch skip the `pub` request. Tests that leave
// it out exercise the fetch instead.
const QByteArray kCachedConfig = R"({"signup_bonus":5,"brand":{"app_name":"Zarnel"}})";
// An install whose first-run invite detection already ran, so it sends nothing more.
const QByteArray kInviteDetected = "[a]\nref_done=true\n";

} // namespace

// The server is shared by all tests and reset between them, while the app, its data folder, its
// stored token and its clock belong to the AppRun each test builds. Two kinds of time are in play:
// the app's pauses and time-outs follow `r.clock`, which moves only when told to, whereas the
// server's delays and the QTRY macros run in real time.
class TestLaunch : public QObject {
    Q_OBJECT
    DevServer server;
    QString token;

    // Creates the account first, then logs in against the server directly, so the app under test
    // takes no part. A reply without a token gives an empty string, and a test using it would then
    // start signed out.
    QString fresh_token(const QString& email) {
        server.createAccount(email, QStringLiteral("Secret123"));
        return server
            .api(QStringLiteral("login"),
                 {{"email", email}, {"password", QStringLiteral("Secret123")}})
            .value(QStringLiteral("token"))
            .toString();
    }

private slots:
    // When this check fails, Qt Test runs none of the test functions, so no test has to cope with
    // a server that is not up.
    void initTestCase() { QVERIFY(server.start()); }
    // Runs before each test function and also before each data row, so rows of one test do not
    // inherit each other's server state.
    void init() { server.resetBetweenTests(); }

    void signed_out_first_run_shows_sign_in() {
        AppRun r(server);
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.result(), Launch::Result::Login);
        QCOMPARE(r.page(), QStringLiteral("login"));
        QVERIFY(!r.app->root().bar());
        const QJsonArray log = server.log();
        // With neither a cached config nor a token, the launch has to ask for the config once and
        // has no session to check.
        QCOMPARE(count_of(log, "pub"), 1);
        QCOMPARE(count_of(log, "me"), 0);
        // The fetched config must reach the disk, since this is the file that lets a later launch
        // do without the request.
        QVERIFY(QFile::exists(r.dir.filePath(QStringLiteral("pub.json"))));
    }

    void signed_in_with_cache_skips_config_and_opens_home() {
        AppRun r(server);
        r.write_file(QStringLiteral("pub.json"), kCachedConfig);
        r.memory.value = fresh_token(QStringLiteral("home@zarnel.test"));
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.result(), Launch::Result::Ok);
        QCOMPARE(r.page(), QStringLiteral("home"));
        QVERIFY(r.app->root().bar());
        const QJsonArray log = server.log();
        QCOMPARE(count_of(log, "pub"), 0);
        QCOMPARE(count_of(log, "me"), 1);
        QCOMPARE(r.app->session().me().value(QStringLiteral("email")).toString(),
                 QStringLiteral("home@zarnel.test"));
    }

    // The splash waits for the session check at most 1.2 s, and not a moment
    // longer than its answer: with the clock standing still, an answer that
    // comes at once leads straight on to home.
    void session_check_answer_ends_the_wait_at_once() {
        AppRun r(server);
        r.write_file(QStringLiteral("pub.json"), kCachedConfig);
        r.write_file(QStringLiteral("s.cfg"), kInviteDetected);
        r.memory.value = fresh_token(QStringLiteral("prompt@zarnel.test"));
        r.start();
        // Waits in real time for the result instead of calling `rested()`, which can move the
        // app's clock on. The check for 0 ms below would mean nothing after that.
        QTRY_VERIFY_WITH_TIMEOUT(r.last_result.has_value(), 20000);
        QCOMPARE(r.result(), Launch::Result::Ok);
        QCOMPARE(r.clock.mono_ms(), 0);
        QCOMPARE(r.page(), QStringLiteral("home"));
    }

    void rejected_session_clears_token() {
        AppRun r(server);
        r.write_file(QStringLiteral("pub.json"), kCachedConfig);
        // A token the server never issued, so `me` is answered with "auth".
        r.memory.value = QStringLiteral("expired-or-unknown");
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.result(), Launch::Result::Auth);
        QCOMPARE(r.page(), QStringLiteral("login"));
        QVERIFY(r.memory.value.isEmpty());
        QVERIFY(!r.app->session().signed_in());
        // "auth" on `me` is no sign-out of its own: no `logout` request.
        QCOMPARE(count_of(server.log(), "logout"), 0);
    }

    // Each of the three tries reaches the server once, also when the
    // connection dies after the server read the request.
    void unreachable_session_check_goes_offline_then_retries_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("answer cut off") << "drop";
        QTest::newRow("no answer at all") << "hangup";
    }
    void unreachable_session_check_goes_offline_then_retries() {
        QFETCH(QString, fault);
        AppRun r(server);
        r.write_file(QStringLiteral("pub.json"), kCachedConfig);
        r.memory.value = fresh_token(QStringLiteral("offline-%1@zarnel.test").arg(fault));
        server.clearLog();
        // No count is given, so the fault outlasts all three tries and ends only at
        // `clearFaults()` below.
        QVERIFY(server.fault(QStringLiteral("me"), fault));
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.result(), Launch::Result::Offline);
        QCOMPARE(r.page(), QStringLiteral("offline"));
        QCOMPARE(count_of(server.log(), "me"), 3);
        // Three tries with a pause of 1200 ms each make at least 3600 ms on the app's clock. It is
        // a lower bound, as other timers may add to it.
        QVERIFY(r.clock.mono_ms() >= 3 * 1200);
        // Being unreachable is not a rejection: the token has to survive, or the retry below would
        // have no session to check and could not end at home.
        QVERIFY(!r.memory.value.isEmpty());

        // The fault must go before the tap, so that the first request of the retry succeeds and
        // `me` is counted exactly once.
        server.clearFaults();
        server.clearLog();
        auto* retry = r.app->root().page()->findChild<QAbstractButton*>(QStringLiteral("retry"));
        QVERIFY(retry);
        QVERIFY(tap(retry));
        QVERIFY(r.settle([&] { return r.page() == QLatin1String("home"); }));
        const QJsonArray log = server.log();
        QCOMPARE(count_of(log, "me"), 1);
        QCOMPARE(count_of(log, "pub"), 0);
    }

    void config_fetch_retries_when_nothing_is_cached_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("error page") << "html500";
        QTest::newRow("no answer at all") << "hangup";
    }
    void config_fetch_retries_when_nothing_is_cached() {
        QFETCH(QString, fault);
        // Set before the app starts, as the config request goes out during the launch.
        QVERIFY(server.fault(QStringLiteral("pub"), fault));
        AppRun r(server);
        r.write_file(QStringLiteral("s.cfg"), kInviteDetected); // only the launch's own pauses
        r.start();
        QVERIFY(r.rested());
        // A missing config does not block the launch: after the third failure it goes on to the
        // sign-in page.
        QCOMPARE(r.result(), Launch::Result::Login);
        QCOMPARE(count_of(server.log(), "pub"), 3);
        // The launch's own pauses, and at most a frame of the new page's fade.
        QVERIFY(r.clock.mono_ms() - 3 * 800 >= 0 && r.clock.mono_ms() - 3 * 800 <= ui::FRAME_MS);
        // Nothing of a failed answer may be kept as config, not even the body of the error page.
        QVERIFY(r.app->session().pubc().isEmpty());
    }

    void config_fetch_time_out_is_eight_seconds() {
        // The 60 s are real time, so the answer cannot arrive during the test and only the app's
        // own time-out can end the first request. With a count of 1 the second request is answered
        // normally.
        server.fault(QStringLiteral("pub"), QStringLiteral("delay"), {{"ms", 60000}, {"count", 1}});
        AppRun r(server);
        r.start();
        // The request must have reached the server before the clock moves; otherwise the 8000 ms
        // would not be measured against a request that is under way.
        QTRY_COMPARE(count_of(server.log(), "pub"), 1);
        r.clock.advance(7999);
        run_turns();                           // what the clock's move set off
        QCOMPARE(r.app->net().in_flight(), 1); // the first is still out, no second sent
        QCOMPARE(count_of(server.log(), "pub"), 1);
        // 7999 + 1 = 8000 ms: this last step reaches the limit, the first request is given up and
        // the second may go out.
        r.clock.advance(1);
        QVERIFY(r.rested());
        QCOMPARE(count_of(server.log(), "pub"), 2);
        QCOMPARE(r.result(), Launch::Result::Login);
    }

    void update_in_config_stops_the_launch() {
        server.setState({{"pub", QJsonObject{{"update", QJsonObject{{"url", "https://x.test/get"},
                                                                    {"version", "2.0.0"}}}}}});
        AppRun r(server);
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.result(), Launch::Result::Update);
        QVERIFY(r.app->updater().upd_up());
        // The launch stops before it builds a page, so the splash is still the current one beneath
        // the update overlay.
        QCOMPARE(r.page(), QStringLiteral("splash"));
        QCOMPARE(count_of(server.log(), "me"), 0);
        auto* version =
            r.app->updater().overlay()->findChild<QLabel*>(QStringLiteral("upd_version"));
        QVERIFY(version);
        QVERIFY(version->text().contains(QStringLiteral("2.0.0")));
        // The config holds only 2.0.0, so this second version has to come from the app's side.
        QVERIFY(version->text().contains(QStringLiteral("1.0.27")));
    }

    void update_with_failed_session_check_builds_nothing() {
        AppRun r(server);
        r.write_file(QStringLiteral("pub.json"), kCachedConfig);
        r.memory.value = fresh_token(QStringLiteral("upd@zarnel.test"));
        // The reply is both a failure and an update notice. The update must win: `me` is asked
        // once instead of three times, and neither the sign-in nor the home page is built.
        server.fault(
            QStringLiteral("me"), QStringLiteral("canned"),
            {{"body", "{\"ok\":false,\"error\":\"old\",\"update\":{\"url\":\"https://x.test\"}}"}});
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.result(), Launch::Result::Update);
        QCOMPARE(r.page(), QStringLiteral("splash"));
        QCOMPARE(count_of(server.log(), "me"), 1);
    }

    void auth_answer_signs_out_with_the_old_token() {
        AppRun r(server);
        r.write_file(QStringLiteral("pub.json"), kCachedConfig);
        // Kept in a local variable because sign-out empties `r.memory.value`, and the `logout`
        // request is compared with the old token at the end.
        const QString t = fresh_token(QStringLiteral("signout@zarnel.test"));
        r.memory.value = t;
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.result(), Launch::Result::Ok);
        // The home page asks for its recent entries; let that answer come first.
        QVERIFY(r.settle([&] { return r.app->net().in_flight() == 0; }));
        // Expired only once the app is at rest, so that no request of the launch itself meets the
        // dead session and signs out too early.
        server.expireSessions(QStringLiteral("signout@zarnel.test"));
        server.clearLog();
        // `me` answered "auth" does not sign out...
        await_sync(r.app->net().api(QStringLiteral("me")));
        QCOMPARE(r.page(), QStringLiteral("home"));
        // ...any other action does, at once, before the caller sees the reply.
        await_sync(r.app->net().api(QStringLiteral("push_unreg"), {{"token", "x"}}));
        QCOMPARE(r.page(), QStringLiteral("login"));
        QVERIFY(!r.app->root().bar());
        QVERIFY(r.memory.value.isEmpty());
        // The page and the token change at once, but the `logout` request travels on its own,
        // hence the wait.
        QTRY_COMPARE(count_of(server.log(), "logout"), 1);
        // The token store is already empty by now, so the request must carry the token as it was
        // before sign-out.
        for (const QJsonValue& e : server.log()) {
            const QJsonObject o = e.toObject();
            if (o.value("action") == QLatin1String("logout"))
                QCOMPARE(o.value("envelope").toObject().value("_t").toString(), t);
        }
    }

    void busy_overlay_waits_300ms_data() {
        QTest::addColumn<int>("server_delay_ms");
        QTest::addColumn<bool>("shown");
        QTest::newRow("quick answer") << 0 << false;
        QTest::newRow("slow answer") << 3000 << true;
    }
    void busy_overlay_waits_300ms() {
        QFETCH(int, server_delay_ms);
        QFETCH(bool, shown);
        AppRun r(server);
        r.start();
        QVERIFY(r.rested());
        if (server_delay_ms) server.fault("login", "delay", {{"ms", server_delay_ms}});
        bool done = false;
        // The coroutine keeps references to `net` and `flag`, so both must outlive the request;
        // the tests wait for the flag before their locals go.
        auto call = [](Net& net, bool& flag) -> QCoro::Task<> {
            co_await net.api(QStringLiteral("login"));
            flag = true;
        };
        // A QCoro task starts running when it is called, so the request is under way before the
        // clock is moved.
        auto task = call(r.app->net(), done);
        // Looked up anew on every call, because the layer comes and goes and a stored pointer
        // could dangle.
        auto busy_layer = [&] { return r.app->root().findChild<QWidget*>(QStringLiteral("busy")); };
        // In the quick row the answer must be in before the clock moves, so no busy request is
        // left at 300 ms. In the slow row 3000 ms of real delay keep it open while the clock jumps
        // 299 + 1 ms at once.
        if (!server_delay_ms) QTRY_VERIFY(done);
        r.clock.advance(299);
        QVERIFY(!busy_layer());
        r.clock.advance(1);
        QCOMPARE(busy_layer() != nullptr, shown);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(r.app->busy().busy_n(), 0);
        QTRY_VERIFY(!busy_layer());
    }

    void busy_overlay_stays_until_the_last_busy_request_ends() {
        AppRun r(server);
        r.start();
        QVERIFY(r.rested());
        server.fault("login", "delay", {{"ms", 600}});
        server.fault("register", "delay", {{"ms", 2500}});
        int done = 0;
        // `action` is taken by value, since the caller passes a temporary that is gone while the
        // coroutine still waits.
        auto call = [](Net& net, QString action, int& count) -> QCoro::Task<> {
            co_await net.api(action);
            ++count;
        };
        auto first = call(r.app->net(), QStringLiteral("login"), done);
        auto second = call(r.app->net(), QStringLiteral("register"), done);
        auto busy_layer = [&] { return r.app->root().findChild<QWidget*>(QStringLiteral("busy")); };
        r.clock.advance(300);
        QVERIFY(busy_layer());
        auto* msg = busy_layer()->findChild<QLabel*>(QStringLiteral("busy_msg"));
        // The overlay shows the message of the busy request started last.
        QCOMPARE(msg->text(), i18n::T(QStringLiteral("অ্যাকাউন্ট তৈরি হচ্ছে...")));
        QTRY_COMPARE(done, 1);
        // Real time for a wrong removal to show. The second request started with a 2500 ms delay
        // and the first ended after about 600, so some 1600 ms remain after this wait.
        QTest::qWait(300);
        QVERIFY(busy_layer());
        QCOMPARE(r.app->busy().busy_n(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(done, 2, 10000);
        QTRY_VERIFY(!busy_layer());
    }

    void sign_in_then_start_retries_refresh_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("page");
        QTest::newRow("third try loads") << 2 << "home";
        QTest::newRow("all three fail") << 3 << "offline";
    }
    void sign_in_then_start_retries_refresh() {
        QFETCH(int, failures);
        QFETCH(QString, page);
        server.createAccount(QStringLiteral("start@zarnel.test"), QStringLiteral("Secret123"));
        AppRun r(server);
        r.start();
        QVERIFY(r.rested());
        // Set after the launch has come to rest, so the failures are spent on the refresh that
        // follows sign-in.
        server.fault(QStringLiteral("me"), QStringLiteral("drop"), {{"count", failures}});
        server.clearLog();
        auto* p = r.app->root().page();
        auto* email = must<QLineEdit>(p, QStringLiteral("email"));
        auto* password = must<QLineEdit>(p, QStringLiteral("password"));
        QVERIFY(email && password);
        email->setText("start@zarnel.test");
        password->setText("Secret123");
        // The launch may already have moved the clock, so the pauses are measured from here.
        const qint64 before = r.clock.mono_ms();
        QVERIFY(tap(must(p, QStringLiteral("login_btn"))));
        QVERIFY(r.settle([&] { return r.page() == page; }));
        // Two failures need min(3, 3) = 3 requests, the last of which succeeds. Three failures
        // give min(4, 3) = 3, as there is no fourth try.
        QCOMPARE(count_of(server.log(), "me"), std::min(failures + 1, 3));
        // Each failed try is followed by a pause of 1000 ms, the last one included: at least 2000
        // ms for two failures and 3000 ms for three.
        QVERIFY(r.clock.mono_ms() - before >= 1000 * std::min(failures, 3));
        // The sign-in itself worked, so its token stays even when the refresh ends on the offline
        // page.
        QVERIFY(!r.memory.value.isEmpty());
    }

    void legacy_token_moves_into_the_key_store() {
        // Writes a value and reads it back to learn whether a key store is reachable at all;
        // without one the test is skipped rather than failed.
        KeychainTokenStore probe(QStringLiteral("/probe"));
        probe.write(QStringLiteral("probe"));
        QTRY_VERIFY(probe.idle());
        if (await_sync(probe.read()) != QLatin1String("probe"))
            QSKIP("no Secret Service on this session bus (scripts/test provides one)");
        probe.write(QString());

        const QString t = fresh_token(QStringLiteral("legacy@zarnel.test"));
        QTemporaryDir dir;
        {
            // Declared before the AppRun and therefore destroyed after it, since the app holds a
            // pointer to the store.
            KeychainTokenStore store(dir.path());
            AppRun r(server, &store);
            // The app is pointed at the outer folder, which outlives it, so `s.cfg` can be read
            // again after the app is gone.
            r.run.data_dir = dir.path();
            r.write_file(QStringLiteral("pub.json"), kCachedConfig);
            QFile cfg(dir.filePath(QStringLiteral("s.cfg")));
            QVERIFY(cfg.open(QIODevice::WriteOnly));
            // The token sits under `t` beside an unrelated setting, which shows later that the
            // move takes out the token alone.
            cfg.write("[a]\nsnd=false\nt=\"" + t.toUtf8() + "\"\n");
            cfg.close();
            // `write_file` puts the config into the AppRun's own folder, so it has to be copied to
            // where the app now looks.
            QFile::copy(r.dir.filePath(QStringLiteral("pub.json")), dir.filePath("pub.json"));
            r.start();
            QVERIFY(r.rested());
            QCOMPARE(r.result(), Launch::Result::Ok);
            // Writes to the store finish later, so they must be done before the app and the store
            // are destroyed.
            QTRY_VERIFY(store.idle());
        }
        QFile cfg(dir.filePath(QStringLiteral("s.cfg")));
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        const QByteArray text = cfg.readAll();
        QVERIFY(!text.contains(t.toUtf8()));
        QVERIFY(text.contains("snd=false"));
        // A new store object on the same path has to find the token, which proves it was really
        // saved and not just held in memory by the first one.
        KeychainTokenStore again(dir.path());
        QCOMPARE(await_sync(again.read()), t);
        again.write(QString());
        QTRY_VERIFY(again.idle());
    }

    void coming_back_after_600s_rearms_the_announcement_data() {
        QTest::addColumn<int>("away_s");
        QTest::addColumn<bool>("rearmed");
        QTest::newRow("599 s") << 599 << false;
        QTest::newRow("600 s") << 600 << true;
    }
    void coming_back_after_600s_rearms_the_announcement() {
        QFETCH(int, away_s);
        QFETCH(bool, rearmed);
        AppRun r(server);
        r.write_file(QStringLiteral("pub.json"), kCachedConfig);
        r.memory.value = fresh_token(QStringLiteral("resume@zarnel.test"));
        r.start();
        QVERIFY(r.rested());
        Launch& l = r.app->launch();
        // Puts the app in the state of having shown the announcement, with a live id other than
        // -1, so that a reset can be seen.
        l.run.ann_shown = true;
        l.run.live_id = 40;
        emit r.platform.went_background();
        r.clock.advance(away_s * 1000);
        server.clearLog();
        emit r.platform.came_back();
        // The limit is inclusive: 599,000 ms away leaves the flag set, 600,000 ms clears it. It is
        // checked without a wait because the handler changes it while the signal is being emitted.
        QCOMPARE(l.run.ann_shown, !rearmed);
        // Unlike the announcement, the live id is reset however short the absence was.
        QCOMPARE(l.run.live_id, qint64(-1));
        QTRY_COMPARE(count_of(server.log(), "me"), 1);
        // The refresh consumed the re-arm flag when it was set.
        QTRY_VERIFY(!l.run.resume_new);
    }

    void coming_back_signed_out_only_fetches_config() {
        AppRun r(server);
        r.write_file(QStringLiteral("s.cfg"), kInviteDetected);
        r.start();
        QVERIFY(r.rested());
        server.clearLog();
        emit r.platform.went_background();
        emit r.platform.came_back();
        QTRY_COMPARE(count_of(server.log(), "pub"), 1);
        // Only when no request is pending does the total below prove that nothing besides `pub`
        // was sent.
        QVERIFY(app_idle(r.app->net()));
        QCOMPARE(server.log().size(), 1);
    }
};

QTEST_MAIN(TestLaunch)
#include "test_launch.moc"
