// Live notices, push registration and the notification permission in the
// real app against the local server, on the manual clock: the first poll
// only learns the position, later ones bring the newest arrival as a banner;
// the interval follows the configuration; sign-out ends the loop; the push
// token is registered once and given up at sign-out; the permission is asked
// on Android 13 and later, at most once a local day, and not while an
// announcement is open.
#include "i18n/lang.h"
#include "logic/actions_notifs.h"
#include "logic/session.h"
#include "logic/settings.h"
#include "shell/announce.h"
#include "shell/live_notices.h"
#include "shell/navigator.h"
#include "support/await.h"
#include "support/member.h"
#include "ui/kit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

// Each test sets up the server and the platform, builds a SignedIn fixture, and calls its start(),
// which signs in and waits for the first poll to be answered. From then on time moves by the
// manual clock, through pass() or clock.advance(), and results are read from the server's request
// log, the app's RunState and the widgets under its root. The order matters: configuration, faults
// and platform facts meant for the first poll must be in place before start(). One DevServer
// serves the whole class and is reset before each test. The metatype lets DeviceFacts be a column
// of a data-driven test.
Q_DECLARE_METATYPE(zarnel::DeviceFacts)

namespace {

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error, so a typing slip in a canned reply shows up only as a failed check later.
QJsonObject parsed(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Sounds asked of the kit.
class RecordingSound final : public ui::Sound {
public:
    // Nothing is heard; names are kept in the order they were asked for, so a test can check both
    // which sound was played and how many times.
    void play(const QString& name) override { played << name; }
    QStringList played;
};

// Only the version varies between the Android rows of the permission test. The last field is true
// here and false in the one row that is not Android.
DeviceFacts android(const QString& version) {
    return {QStringLiteral("Pixel 7"), QStringLiteral("Android"), version, true};
}

// The base is built with `.start = false`, which leaves a gap between construction and start() in
// which a test can set a push token, device facts or a stored file.
struct SignedIn : MemberApp {
    explicit SignedIn(DevServer& server)
        : MemberApp(server, {.name = QStringLiteral("live"), .start = false}) {}
    // Signed in and resting, the first poll answered.
    bool start() {
        MemberApp::start();
        // The recorder can only be set once the app exists, so a sound played inside
        // MemberApp::start() would not be in the list.
        r.app->kit().set_sound(&sound);
        return r.rested() && idle();
    }
    bool pass(qint64 ms) { return r.pass(ms); }
    LiveNotices& live() { return r.app->launch().notices(); }
    RunState& run() { return r.app->launch().run; }
    // Returns the id the server gave the notification, which tests compare with run().live_id
    // after a poll. A reply without an id gives 0.
    qint64 notify(const QString& title, const QString& text = {}) {
        return server
            .control(QStringLiteral("/control/notify"),
                     {{"email", email}, {"title", title}, {"body", text}})
            .value(QStringLiteral("id"))
            .toInteger();
    }
    // An empty string stands both for no banner and for a banner without a title label, so
    // comparing with an expected title fails cleanly instead of following a null pointer.
    QString banner_title() {
        QWidget* b = live().banner();
        auto* t = b ? b->findChild<QLabel*>(QStringLiteral("live_banner_title")) : nullptr;
        return t ? t->text() : QString();
    }
    // Fetches the member's data again and blocks until it is done. push() changes the
    // configuration on the server alone, so a test that changes it after start() calls this to let
    // the app learn of it.
    bool refresh() { return await_sync(r.app->net().refresh()); }

    RecordingSound sound;
};

} // namespace

class TestLive : public QObject {
    Q_OBJECT
    DevServer server;

    // With a count of 1 only the next notif_new request gets this reply; the polls after it are
    // answered by the server itself. It must be set before the poll it is meant for.
    bool canned_once(const QJsonObject& reply) {
        return server.fault(QStringLiteral("notif_new"), QStringLiteral("canned"),
                            {{"body", body(reply)}, {"count", 1}});
    }
    // Sets fields of the server's push configuration. False means the server did not confirm the
    // change, so callers wrap it in QVERIFY to stop before testing with the wrong settings.
    bool push(const QJsonObject& p) {
        return server.control(QStringLiteral("/control/push"), p).value("ok").toBool();
    }

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    // Qt Test runs this before every test function and again before every data row, so neither a
    // fault nor an announcement left by one row reaches the next.
    void init() {
        server.resetBetweenTests();
        server.control(QStringLiteral("/control/announce"), {{"clear", true}});
        i18n::apply_lang(QString());
    }

    // ------------------------------------------------------------ offline

    void push_config_read_defensively_data() {
        QTest::addColumn<QByteArray>("cfg");
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("live");
        QTest::addColumn<double>("sec");
        QTest::addColumn<bool>("fcm");
        QTest::addColumn<bool>("ask");
        // The defaults: live notices on, every 60 s, with push and the permission prompt off. The
        // row below gives the same result, because a `push` that is not an object counts as no
        // record.
        QTest::newRow("missing") << QByteArray("{}") << false << true << 60.0 << false << false;
        QTest::newRow("not a record")
            << QByteArray(R"({"push":true})") << false << true << 60.0 << false << false;
        QTest::newRow("everything set")
            << QByteArray(R"({"push":{"live":false,"sec":45,"fcm":true,"ask":true}})") << true
            << false << 45.0 << true << true;
        // The record is there, so `record` is true, and 5 is a number, so it is raised to the
        // lower limit of 20 and not replaced by the default of 60.
        QTest::newRow("too fast") << QByteArray(R"({"push":{"sec":5}})") << true << true << 20.0
                                  << false << false;
        QTest::newRow("too slow") << QByteArray(R"({"push":{"sec":900}})") << true << true << 600.0
                                  << false << false;
        // Each mistyped field falls back to its own default: "no" leaves live on, [] gives 60 and
        // not the lower limit of 20, and the number 1 does not count as true for fcm. The record
        // itself still counts as present.
        QTest::newRow("mistyped") << QByteArray(R"({"push":{"live":"no","sec":[],"fcm":1}})")
                                  << true << true << 60.0 << false << false;
    }
    void push_config_read_defensively() {
        QFETCH(QByteArray, cfg);
        QFETCH(bool, record);
        QFETCH(bool, live);
        QFETCH(double, sec);
        QFETCH(bool, fcm);
        QFETCH(bool, ask);
        // The reader takes the whole configuration object and looks up `push` itself, so this test
        // needs neither the app nor the server.
        const proto::PushConfig c = proto::PushConfig::of(QJsonDocument::fromJson(cfg).object());
        QCOMPARE(c.record, record);
        QCOMPARE(c.live, live);
        QCOMPARE(c.sec, sec);
        QCOMPARE(c.fcm, fcm);
        QCOMPARE(c.ask, ask);
    }

    // ------------------------------------------------------------ live notices

    // The first poll (from -1) learns the position and the count only; the
    // next shows the last of its new entries, and no other.
    void first_poll_learns_the_position() {
        // Set before start(), since the first poll is part of it. Three entries with a `max` of 42
        // show that the position comes from `max` and not from the number of entries.
        QVERIFY(canned_once(parsed(R"({"ok":true,"max":42,"unread":3,"new":[
            {"title":"A","body":"a"},{"title":"B","body":"b"},{"title":"C","body":"c"}]})")));
        SignedIn s(server);
        QVERIFY(s.start());
        QCOMPARE(s.sent("notif_new")[0].toObject().value("fields").toObject(),
                 QJsonObject({{"since", -1}}));
        QVERIFY(!s.live().banner());
        QCOMPARE(s.run().live_id, qint64(42));
        QCOMPARE(s.r.app->session().member().unread, qint64(3));
        QVERIFY(s.sound.played.isEmpty());

        QVERIFY(canned_once(parsed(R"({"ok":true,"max":44,"unread":5,"new":[
            {"title":"Order credited","body":"$45.50"},{"title":"Team commission","body":"$3"}]})")));
        // Emptying the log makes entry 0 below the second poll, the one that must ask from 42.
        server.clearLog();
        QVERIFY(s.pass(60000));
        QCOMPARE(s.sent("notif_new").size(), 1);
        QCOMPARE(s.sent("notif_new")[0].toObject().value("fields").toObject(),
                 QJsonObject({{"since", 42}}));
        QCOMPARE(s.banner_title(), QStringLiteral("Team commission"));
        // Counts every banner under the root, hidden ones too: the two new entries made one
        // widget, not two with the first covered or hidden.
        QCOMPARE(s.r.app->root().findChildren<QWidget*>(QStringLiteral("live_banner")).size(), 1);
        QCOMPARE(s.run().live_id, qint64(44));
        QCOMPARE(s.r.app->session().member().unread, qint64(5));
        // One sound for the poll, not one for each of its two entries.
        QCOMPARE(s.sound.played.count(QStringLiteral("ok")), 1);
        // A reply whose `max` is behind the position does not move it back.
        QVERIFY(canned_once(parsed(R"({"ok":true,"max":7,"new":[]})")));
        QVERIFY(s.pass(60000));
        QCOMPARE(s.run().live_id, qint64(44));
    }

    // New notifications reach the open app as banners: one at a time, gone
    // after 6 s, a tap opens the inbox.
    void arrivals_show_as_banners() {
        SignedIn s(server);
        // Sent before sign-in, so the first poll takes it in silently. It still counts as unread,
        // which is why the count after the next arrival is 2.
        s.notify(QStringLiteral("Welcome"));
        QVERIFY(s.start());
        QVERIFY(!s.live().banner());
        const qint64 first = s.run().live_id;
        QVERIFY(first > 0);
        const qint64 id = s.notify(QStringLiteral("Order credited"), QStringLiteral("$45.50"));
        QVERIFY(s.pass(60000));
        QCOMPARE(s.banner_title(), QStringLiteral("Order credited"));
        QCOMPARE(s.run().live_id, id);
        QCOMPARE(s.r.app->session().member().unread, qint64(2));
        // The banner may be deleted or merely hidden when its time is up. QPointer turns null on
        // deletion, so the checks below accept both.
        QPointer<QWidget> banner = s.live().banner();
        // The page around the banner stays usable: the banner takes only its own area.
        QCOMPARE(s.r.app->root().childAt(s.r.app->root().width() / 2,
                                         s.r.app->root().height() / 2) == banner,
                 false);
        // The 6 s are checked from both sides: still visible at 5999 ms, gone with one more.
        s.r.clock.advance(5999);
        QCoreApplication::processEvents();
        QVERIFY(banner && banner->isVisible());
        s.r.clock.advance(1);
        QVERIFY(!banner || !banner->isVisible());

        s.notify(QStringLiteral("Team commission"));
        QVERIFY(s.pass(60000));
        QWidget* card = s.live().banner()->findChild<QWidget*>(QStringLiteral("live_banner_card"));
        QVERIFY(tap(card));
        QVERIFY(!s.live().banner() || !s.live().banner()->isVisible());
        QCOMPARE(s.r.page(), QStringLiteral("notifs"));
    }

    // The interval is `sec` within 20 .. 600 s, read afresh every turn.
    void interval_follows_the_configuration_data() {
        QTest::addColumn<double>("sec");
        QTest::addColumn<int>("every_s");
        QTest::newRow("5 s: every 20 s") << 5.0 << 20;
        QTest::newRow("45 s") << 45.0 << 45;
        QTest::newRow("900 s: every 600 s") << 900.0 << 600;
    }
    void interval_follows_the_configuration() {
        QFETCH(double, sec);
        QFETCH(int, every_s);
        // Set before the app starts, so the first wait already uses this interval.
        QVERIFY(push({{"sec", sec}}));
        SignedIn s(server);
        QVERIFY(s.start());
        server.clearLog();
        // Within a few frames of the first poll's answer, by the launch's own settling.
        QVERIFY(s.pass(qint64(every_s) * 1000 - 100));
        QCOMPARE(s.sent("notif_new").size(), 0);
        QVERIFY(s.pass(100));
        QCOMPARE(s.sent("notif_new").size(), 1);
        // Unlike the first turn, this one is checked to the millisecond: at 45 s, 44 999 ms bring
        // no further request and one more brings the second.
        QVERIFY(s.pass(qint64(every_s) * 1000 - 1));
        QCOMPARE(s.sent("notif_new").size(), 1);
        QVERIFY(s.pass(1));
        QCOMPARE(s.sent("notif_new").size(), 2);
    }

    // Switched off, the loop asks nothing and forgets the position; switched
    // on again it starts from -1, so what arrived meanwhile shows no banner.
    void off_then_on_starts_again_from_the_start() {
        SignedIn s(server);
        s.notify(QStringLiteral("Welcome"));
        QVERIFY(s.start());
        QVERIFY(s.run().live_id > 0);
        QVERIFY(push({{"live", false}}));
        // Without this the app would still hold the old configuration and the next turn would
        // poll.
        QVERIFY(s.refresh());
        server.clearLog();
        QVERIFY(s.pass(60000));
        QCOMPARE(s.sent("notif_new").size(), 0);
        QCOMPARE(s.run().live_id, qint64(-1));
        // Switched off, the loop goes on turning without asking. That is why switching on again
        // below needs no restart, only a refresh and the next turn.
        QVERIFY(s.live().live_running());

        s.notify(QStringLiteral("Arrived while off"));
        QVERIFY(push({{"live", true}}));
        QVERIFY(s.refresh());
        QVERIFY(s.pass(60000));
        QCOMPARE(s.sent("notif_new").size(), 1);
        QCOMPARE(s.sent("notif_new")[0].toObject().value("fields").toObject(),
                 QJsonObject({{"since", -1}}));
        // The poll from -1 did return this notification, but as a first poll it only moved the
        // position past it.
        QVERIFY(!s.live().banner());
        const qint64 id = s.notify(QStringLiteral("Arrived while on"));
        QVERIFY(s.pass(60000));
        QCOMPARE(s.banner_title(), QStringLiteral("Arrived while on"));
        QCOMPARE(s.run().live_id, id);
    }

    // A tap on the banner while an announcement is open removes the banner
    // and opens nothing; without one it opens the inbox.
    void banner_tap_data() {
        QTest::addColumn<bool>("announcement");
        QTest::newRow("announcement open") << true;
        QTest::newRow("none open") << false;
    }
    void banner_tap() {
        QFETCH(bool, announcement);
        if (announcement)
            QVERIFY(server.control(QStringLiteral("/control/announce"), {{"title", "Maintenance"}})
                        .value("ok")
                        .toBool());
        SignedIn s(server);
        QVERIFY(s.start());
        QCOMPARE(s.r.app->launch().announcer().ov_open(), announcement);
        // Called directly, without a poll, so the outcome depends only on the announcement and the
        // tap.
        s.live().live_banner(QStringLiteral("Order credited"), QStringLiteral("$45.50"));
        QPointer<QWidget> banner = s.live().banner();
        QVERIFY(tap(banner->findChild<QWidget*>(QStringLiteral("live_banner_card"))));
        QVERIFY(!banner || !banner->isVisible());
        // The page tells the two cases apart: under an announcement the app stays on home,
        // otherwise the tap leads to notifs.
        QCOMPARE(s.r.page(), announcement ? QStringLiteral("home") : QStringLiteral("notifs"));
        QCOMPARE(s.r.app->launch().announcer().ov_open(), announcement);
    }

    // Only one banner at a time: a new one replaces the old at once.
    void one_banner_at_a_time() {
        SignedIn s(server);
        QVERIFY(s.start());
        s.live().live_banner(QStringLiteral("First"), QString());
        s.live().live_banner(QStringLiteral("Second"),
                             QStringLiteral("A body far too long for two lines of the banner, so "
                                            "it is cut short with an ellipsis where the second "
                                            "line ends, and nothing of it spills below the card "
                                            "or pushes the card taller than it is meant to be."));
        // Counts visible banners only, as the replaced one may still be in the widget tree, hidden
        // and waiting to be deleted.
        int shown = 0;
        for (QWidget* b : s.r.app->root().findChildren<QWidget*>(QStringLiteral("live_banner")))
            shown += b->isVisible();
        QCOMPARE(shown, 1);
        QCOMPARE(s.banner_title(), QStringLiteral("Second"));
        QWidget* text = s.live().banner()->findChild<QWidget*>(QStringLiteral("live_banner_body"));
        // Tried repeatedly because the height settles only once the layout has run. Exactly two
        // lines of the label's font show that the long body was cut and not merely clipped by the
        // card.
        QTRY_COMPARE(text->height(), 2 * QFontMetrics(text->font()).height());
    }

    // Sign-out ends the loop at its next turn: nothing is asked after it, and
    // an answer that arrives after it changes nothing.
    void sign_out_ends_the_loop() {
        SignedIn s(server);
        QVERIFY(s.start());
        QVERIFY(s.live().live_running());
        // Brings the unread count to 0, so that the late answer, which would raise it, leaves a
        // trace if it is wrongly applied.
        s.r.app->session().clear_unread();
        QVERIFY(server.fault(QStringLiteral("notif_new"), QStringLiteral("delay"),
                             {{"ms", 300}, {"count", 1}}));
        s.notify(QStringLiteral("Order credited"));
        // Moves the clock without waiting for the answer, because the request has to be still
        // under way when the member signs out. The 300 ms delay keeps that gap open.
        s.r.clock.advance(60000);
        QVERIFY(wait_real([&] { return s.r.app->net().in_flight() > 0; }));
        s.r.app->launch().logout();
        QVERIFY(s.idle());
        QVERIFY(!s.live().banner());
        QCOMPARE(s.r.app->session().member().unread, qint64(0));
        server.clearLog();
        // Twelve turns of the default 60 s interval, so a loop that had merely skipped a turn or
        // two would be caught asking again.
        for (int turn = 0; turn < 12; ++turn)
            QVERIFY(s.pass(60000));
        QCOMPARE(s.sent("notif_new").size(), 0);
        QVERIFY(!s.live().live_running());
    }

    // Signing in again while the old loop still waits: that loop serves the
    // new member, and no second one starts.
    void one_loop_across_sign_out_and_in() {
        SignedIn s(server);
        QVERIFY(s.start());
        s.r.app->launch().logout();
        QVERIFY(s.idle());
        // A different member from the first, made by adding to the address, so the old loop has to
        // serve an account it was not started for.
        s.r.app->session().sign_in(member_token(server, s.email + QStringLiteral(".2")));
        auto again = s.r.app->launch().start();
        QVERIFY(wait_real([&] { return s.r.page() == QLatin1String("home"); }));
        QVERIFY(s.idle());
        server.clearLog();
        QVERIFY(s.pass(60000));
        // Two loops would each ask once within the 60 s and make this 2.
        QCOMPARE(s.sent("notif_new").size(), 1);
    }

    // ------------------------------------------------------------ push

    // The plug-in's token is registered once a run and given up at sign-out;
    // a token that comes later is registered at the next return.
    void push_token_registered_once() {
        QVERIFY(push({{"fcm", true}}));
        SignedIn s(server);
        // The token has to be there before start(), since registration is expected during sign-in.
        s.r.platform.push = QStringLiteral("tok-1");
        QVERIFY(s.start());
        QJsonArray reg = s.sent("push_reg");
        QCOMPARE(reg.size(), 1);
        QCOMPARE(reg[0].toObject().value("fields").toObject(), QJsonObject({{"token", "tok-1"}}));
        QCOMPARE(s.run().push_tok, QStringLiteral("tok-1"));
        emit s.r.platform.came_back();
        // The return is known to be handled by its `me` request: one came from sign-in, this is
        // the second. Checking push_reg without this wait could pass merely because nothing had
        // happened yet.
        QVERIFY(wait_real([&] { return s.sent("me").size() >= 2; }));
        QVERIFY(s.idle());
        QCOMPARE(s.sent("push_reg").size(), 1);

        // Registration goes by the token's value: the same token on return sent nothing, a changed
        // one is sent again.
        s.r.platform.push = QStringLiteral("tok-2");
        emit s.r.platform.came_back();
        QVERIFY(wait_real([&] { return s.sent("me").size() >= 3; }));
        QVERIFY(s.idle());
        reg = s.sent("push_reg");
        QCOMPARE(reg.size(), 2);
        QCOMPARE(reg[1].toObject().value("fields").toObject(), QJsonObject({{"token", "tok-2"}}));

        s.r.app->launch().logout();
        QVERIFY(s.idle());
        const QJsonArray unreg = s.sent("push_unreg");
        // One request, for tok-2 only: the newer token took the place of tok-1 in push_tok, and
        // sign-out gives up what is held there.
        QCOMPARE(unreg.size(), 1);
        QCOMPARE(unreg[0].toObject().value("fields").toObject(), QJsonObject({{"token", "tok-2"}}));
        QVERIFY(s.run().push_tok.isEmpty());
    }

    void push_not_registered_data() {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("token");
        // Each row takes away one of the two things registration needs, the server's wish for it
        // and a token from the platform, and leaves the other in place.
        QTest::newRow("not asked for") << QJsonObject{{"fcm", false}} << "tok-1";
        QTest::newRow("no token yet") << QJsonObject{{"fcm", true}} << "";
    }
    void push_not_registered() {
        QFETCH(QJsonObject, config);
        QFETCH(QString, token);
        QVERIFY(push(config));
        SignedIn s(server);
        s.r.platform.push = token;
        QVERIFY(s.start());
        QCOMPARE(s.sent("push_reg").size(), 0);
        s.r.app->launch().logout();
        QVERIFY(s.idle());
        // Sign-out gives up only what was registered, so with nothing registered it sends nothing.
        QCOMPARE(s.sent("push_unreg").size(), 0);
    }

    // A refused registration is tried again at the next return.
    void failed_registration_tried_again() {
        QVERIFY(push({{"fcm", true}}));
        QVERIFY(
            server.fault(QStringLiteral("push_reg"), QStringLiteral("html500"), {{"count", 1}}));
        SignedIn s(server);
        s.r.platform.push = QStringLiteral("tok-1");
        QVERIFY(s.start());
        // The token is remembered only after the server accepted it. Were it stored on sending,
        // the return below would take it as registered and not try again.
        QVERIFY(s.run().push_tok.isEmpty());
        emit s.r.platform.came_back();
        QVERIFY(wait_real([&] { return s.sent("push_reg").size() == 2; }));
        QVERIFY(s.idle());
        QCOMPARE(s.run().push_tok, QStringLiteral("tok-1"));
    }

    // ------------------------------------------------------------ permission

    void permission_data() {
        QTest::addColumn<DeviceFacts>("facts");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("asked");
        QTest::newRow("Android 13") << android("13") << true << false << true;
        QTest::newRow("Android 14.1") << android("14.1") << true << false << true;
        QTest::newRow("Android 12") << android("12") << true << false << false;
        // Shows that versions are compared as numbers: as text, "8.1" would sort after "13" and
        // the prompt would be asked for.
        QTest::newRow("Android 8.1") << android("8.1") << true << false << false;
        // A version that cannot be read as a number is treated as a new one, so the prompt is
        // asked for.
        QTest::newRow("a version that is no number") << android("Baklava") << true << false << true;
        QTest::newRow("already granted") << android("13") << true << true << false;
        QTest::newRow("not asked for") << android("13") << false << false << false;
        // The version alone would pass the test for 13, so this row shows that the platform is
        // checked too.
        QTest::newRow("not Android")
            << DeviceFacts{QStringLiteral("PC"), QStringLiteral("Debian GNU/Linux"),
                           QStringLiteral("13"), false}
            << true << false << false;
    }
    void permission() {
        QFETCH(DeviceFacts, facts);
        QFETCH(bool, ask);
        QFETCH(bool, granted);
        QFETCH(bool, asked);
        QVERIFY(push({{"ask", ask}}));
        SignedIn s(server);
        s.r.platform.set_facts(facts);
        s.r.platform.perm_granted = granted;
        QVERIFY(s.start());
        QCOMPARE(s.live().notif_perm_wanted(), asked);
        // The prompt comes 2.5 s after it was decided on: nothing by 2400 ms, and the request by
        // 2600 ms.
        QVERIFY(s.pass(2400));
        QCOMPARE(s.r.platform.perm_requests, 0);
        QVERIFY(s.pass(200));
        QCOMPARE(s.r.platform.perm_requests, asked ? 1 : 0);
        // The day is written down only when the prompt is really due, so a device that is too old
        // or has already granted it gets no file.
        QCOMPARE(QFile::exists(s.r.dir.filePath(LiveNotices::PERM_FILE)), asked);
    }

    // At most once a local calendar day, kept in perm.cfg across runs.
    void permission_once_a_day_data() {
        QTest::addColumn<QByteArray>("stored"); // "%1": today, "%2": yesterday
        QTest::addColumn<bool>("asked");
        QTest::newRow("never asked") << QByteArray() << true;
        QTest::newRow("asked today") << QByteArray("[n]\nday=\"%1\"\n") << false;
        QTest::newRow("asked yesterday") << QByteArray("[n]\nday=\"%2\"\n") << true;
        // A file that cannot be read counts as never asked, and is replaced by one with today's
        // date.
        QTest::newRow("unreadable") << QByteArray("\xff\xfe garbage") << true;
    }
    void permission_once_a_day() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, asked);
        QVERIFY(push({{"ask", true}}));
        SignedIn s(server);
        // Today is taken from the manual clock in local time, since that is the day the app goes
        // by; the computer's own date may differ.
        const QDate today = QDateTime::fromSecsSinceEpoch(qint64(s.r.clock.unix_now())).date();
        const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
        // An empty value writes no file at all, which is the state of a first run.
        if (!stored.isEmpty())
            s.r.write_file(
                LiveNotices::PERM_FILE,
                QByteArray(stored)
                    .replace("%1", day.toLatin1())
                    .replace("%2", today.addDays(-1).toString(u"yyyy-MM-dd").toLatin1()));
        s.r.platform.set_facts(android("13"));
        QVERIFY(s.start());
        QVERIFY(s.pass(3000));
        QCOMPARE(s.r.platform.perm_requests, asked ? 1 : 0);
        const auto sec = read_ini_section(s.r.dir.filePath(LiveNotices::PERM_FILE), "n");
        QVERIFY(sec);
        // Holds for all rows: a row that asks has written today, and the row that does not ask had
        // today stored already.
        QCOMPARE(sec->value("day").toString(), day);

        // Not again this day, whoever asks.
        emit s.r.platform.came_back();
        QVERIFY(wait_real([&] { return s.sent("me").size() >= 2; }));
        QVERIFY(s.idle());
        QVERIFY(s.pass(3000));
        QCOMPARE(s.r.platform.perm_requests, asked ? 1 : 0);
        // The next local day may ask again.
        const QDateTime midnight = QDateTime(today.addDays(1), QTime(0, 0, 1));
        // Goes to one second past local midnight and then one second more, which makes up for the
        // fraction of a second lost in the cast. From 23:00:00 that is 3601 s and 1 s, ending at
        // 00:00:02 of the next day.
        s.r.clock.advance(qint64(midnight.toSecsSinceEpoch() - s.r.clock.unix_now()) * 1000 + 1000);
        QVERIFY(s.idle());
        emit s.r.platform.came_back();
        QVERIFY(wait_real([&] { return s.sent("me").size() >= 3; }));
        QVERIFY(s.idle());
        QVERIFY(s.pass(3000));
        // One more than before in each row: 1 becomes 2 where today's prompt was shown, and 0
        // becomes 1 where it had been used up.
        QCOMPARE(s.r.platform.perm_requests, asked ? 2 : 1);
    }

    // With an announcement open at sign-in the prompt waits for it to close,
    // then follows 2.5 s later.
    void permission_waits_for_the_announcement() {
        QVERIFY(push({{"ask", true}}));
        QVERIFY(server.control(QStringLiteral("/control/announce"), {{"title", "Maintenance"}})
                    .value("ok")
                    .toBool());
        SignedIn s(server);
        s.r.platform.set_facts(android("13"));
        QVERIFY(s.start());
        Announcer& a = s.r.app->launch().announcer();
        QVERIFY(a.ov_open());
        // Twice the usual wait of 2.5 s, so a prompt that ignored the announcement would have
        // appeared by now.
        QVERIFY(s.pass(5000));
        QCOMPARE(s.r.platform.perm_requests, 0);
        // Waiting for the announcement does not use up the day; had the app been closed here, it
        // could still ask later today.
        QVERIFY(!QFile::exists(s.r.dir.filePath(LiveNotices::PERM_FILE)));
        a.close_announce();
        QVERIFY(wait_real([&] { return s.live().perm_asking(); }));
        // The day is stored as soon as the 2.5 s wait begins, before the system prompt is
        // requested.
        QVERIFY(QFile::exists(s.r.dir.filePath(LiveNotices::PERM_FILE)));
        QVERIFY(s.pass(2400));
        QCOMPARE(s.r.platform.perm_requests, 0);
        QVERIFY(s.pass(200));
        QCOMPARE(s.r.platform.perm_requests, 1);
    }

    // Signing out during the wait: the day is used, nothing is asked.
    void sign_out_during_the_wait_asks_nothing() {
        QVERIFY(push({{"ask", true}}));
        SignedIn s(server);
        s.r.platform.set_facts(android("13"));
        QVERIFY(s.start());
        // Makes sure the wait is already running, so that the sign-out below really interrupts it
        // and does not merely come before it.
        QVERIFY(s.live().perm_asking());
        s.r.app->launch().logout();
        QVERIFY(s.pass(3000));
        QCOMPARE(s.r.platform.perm_requests, 0);
        QVERIFY(!s.live().perm_asking());
        // Since the file stays, signing in again on the same day does not bring the prompt.
        QVERIFY(QFile::exists(s.r.dir.filePath(LiveNotices::PERM_FILE)));
    }
};

QTEST_MAIN(TestLive)
#include "test_ui_live.moc"
