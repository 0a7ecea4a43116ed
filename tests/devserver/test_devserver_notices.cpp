// What reaches the member outside the pages: notif_new from the member's own notifications,
// announce_seen counting showings per member and version, and the push tokens; in-process with
// a chosen clock. The control routes and the demo announcement go through the real binary.
#include "accounts.h"
#include "api.h"
#include "in_process.h"
#include "support/devserver_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSize>
#include <QTest>

using zarnel::devserver::Announcement;
using zarnel::devserver::json;
using zarnel::devserver::Notification;
using zarnel::test::DevServer;
using zarnel::test::error_of;

namespace {

// Every in-process call is made at this fixed second, so results do not depend on when or how fast
// the tests run.
constexpr std::int64_t kNow = 1'700'000'000;

// Puts kNow into the calls of the in-process server, and writes notifications straight to the
// database without a request.
struct LocalServer : zarnel::test::InProcessServer {
    json call(const std::string& action, json fields, const std::string& token) {
        // The base name is spelled out because this overload hides the base's call(), which takes
        // the time as its fourth argument.
        return InProcessServer::call(action, std::move(fields), token, kNow);
    }
    std::int64_t add(const std::string& email) { return add_member(email, kNow); }
    std::string login(const std::string& email) { return login_member(email, kNow); }
    std::int64_t notify(std::int64_t member, const std::string& title) {
        // add() returns the new notification's number in a wrapper that is dereferenced here. It
        // is the same number that notif_new reports as id and max and accepts as since.
        return *services.db.notices.add(member, {0, title, title + " body", kNow, false});
    }
    // Returns null when the configuration holds no announcement. The reply must contain cfg:
    // without it value() would throw, so a broken reply does not pass for "nothing announced".
    json announce_of(const std::string& token) {
        return call("me", json::object(), token)["cfg"].value("announce", json());
    }
};

// Two members signed in on a fresh in-process server.
struct Members {
    LocalServer local;
    std::int64_t rina = 0, omar = 0;
    std::string rina_token, omar_token;
    // The accounts have to exist before their logins. Each test builds its own Members, so
    // notifications, announcements and tokens do not carry over between tests.
    Members() {
        rina = local.add("rina@zarnel.test");
        omar = local.add("omar@zarnel.test");
        rina_token = local.login("rina@zarnel.test");
        omar_token = local.login("omar@zarnel.test");
    }
};

// Keeps the order of the reply, so comparing the list also checks the sorting. A reply without
// "new" gives an empty list, which is why a test should look at ok as well.
std::vector<std::string> titles(const json& reply) {
    std::vector<std::string> out;
    for (const json& n : reply.value("new", json::array()))
        out.push_back(n.value("title", ""));
    return out;
}

// Width and height from a PNG's header.
QSize png_size(const QByteArray& png) {
    // A PNG has an 8-byte signature, then 8 bytes of chunk length and type, then width at 16 and
    // height at 20, four bytes each: 24 in all. Anything shorter or different gives an invalid
    // size, which equals no real picture's size.
    if (png.size() < 24 || !png.startsWith("\x89PNG")) return {};
    auto be = [&](int at) {
        // Big-endian, so 00 04 B0 at the end reads 4 * 256 + 176 = 1200. The quint8 casts matter
        // where char is signed: B0 would otherwise become negative and set all the upper bits.
        return (quint8(png[at]) << 24) | (quint8(png[at + 1]) << 16) | (quint8(png[at + 2]) << 8) |
               quint8(png[at + 3]);
    };
    return {int(be(16)), int(be(20))};
}

} // namespace

class TestNotices : public QObject {
    Q_OBJECT
    DevServer server_;

    // Returns an empty string when the login is refused, since the reply then has no token to
    // read.
    QString login(DevServer& server, const QString& email, const QString& password) {
        return server.api("login", {{"email", email}, {"password", password}})
            .value("token")
            .toString();
    }

private slots:
    // Only the control test uses this process; the in-process tests build Members, and the demo
    // test starts a server of its own.
    void initTestCase() { QVERIFY(server_.start(/*control=*/true)); }

    // ------------------------------------------------------------ notif_new

    // The member's own notifications after `since`, oldest first; the highest number and the
    // unread count; nothing is marked read.
    void notif_new_answers_from_the_members_notifications() {
        Members m;
        const std::int64_t a = m.local.notify(m.rina, "A");
        const std::int64_t b = m.local.notify(m.rina, "B");
        // Placed between B and C on purpose: it must neither show up in the first member's list
        // nor count towards that member's unread 3.
        m.local.notify(m.omar, "Omar's");
        const std::int64_t c = m.local.notify(m.rina, "C");

        json r = m.local.call("notif_new", {{"since", -1}}, m.rina_token);
        QVERIFY(r.value("ok", false));
        QCOMPARE(titles(r), (std::vector<std::string>{"A", "B", "C"}));
        QCOMPARE(r.value("max", 0), c);
        QCOMPARE(r.value("unread", 0), 3);
        QCOMPARE(r["new"][0].value("id", 0), a);
        QCOMPARE(r["new"][0].value("body", ""), std::string("A body"));

        // since is exclusive: the notification numbered b is left out and C alone remains.
        r = m.local.call("notif_new", {{"since", b}}, m.rina_token);
        QCOMPARE(titles(r), std::vector<std::string>{"C"});
        r = m.local.call("notif_new", {{"since", c}}, m.rina_token);
        QVERIFY(titles(r).empty());
        // max and unread describe all of the member's notifications, not just those handed over,
        // so a poll that brings nothing new still reports c and 3.
        QCOMPARE(r.value("max", 0), c);
        QCOMPARE(r.value("unread", 0), 3);

        // The inbox marks them read; the next poll says so.
        QVERIFY(m.local.call("notifs", json::object(), m.rina_token).value("ok", false));
        // The default of -1 makes a missing field fail; with 0 as default it would look like the
        // expected result.
        QCOMPARE(m.local.call("notif_new", {{"since", c}}, m.rina_token).value("unread", -1), 0);
        // Another member meets only its own.
        const json other = m.local.call("notif_new", {{"since", -1}}, m.omar_token);
        QCOMPARE(titles(other), std::vector<std::string>{"Omar's"});
    }

    // A poll hands over the newest 20 at most, still oldest first.
    void notif_new_hands_over_the_newest() {
        Members m;
        std::int64_t last = 0;
        for (int i = 1; i <= 25; ++i)
            last = m.local.notify(m.rina, "N" + std::to_string(i));
        const json r = m.local.call("notif_new", {{"since", -1}}, m.rina_token);
        const auto t = titles(r);
        QCOMPARE(t.size(), std::size_t(20));
        // Of 25 notifications the newest 20 are handed over, so the list starts at 25 - 20 + 1 =
        // 6. N1 to N5 are dropped although since would admit them.
        QCOMPARE(t.front(), std::string("N6"));
        QCOMPARE(t.back(), std::string("N25"));
        QCOMPARE(r.value("max", 0), last);
    }

    void notif_new_checks_since_data() {
        QTest::addColumn<QByteArray>("fields");
        // The rows are raw JSON text so that each value keeps its exact type, and so that numbers
        // can be given that no C++ integer holds.
        QTest::newRow("missing") << QByteArray("{}");
        QTest::newRow("text") << QByteArray(R"({"since":"5"})");
        QTest::newRow("fraction") << QByteArray(R"({"since":1.5})");
        QTest::newRow("below -1") << QByteArray(R"({"since":-2})");
        QTest::newRow("a flag") << QByteArray(R"({"since":true})");
        // This value and the one past 2^64 are parsed as floating point because they fit no 64-bit
        // integer. They have to be refused before any conversion, since converting an out-of-range
        // double to an integer is undefined.
        QTest::newRow("huge") << QByteArray(R"({"since":1e300})");
        QTest::newRow("past 2^64") << QByteArray(R"({"since":18446744073709551616})");
    }
    void notif_new_checks_since() {
        QFETCH(QByteArray, fields);
        Members m;
        const json r = m.local.call("notif_new", json::parse(fields.toStdString()), m.rina_token);
        // The default is the opposite of what is expected, so a reply without ok fails the test.
        QVERIFY(!r.value("ok", true));
        QVERIFY(error_of(r).contains("since"));
        // The same request with a valid since but an unknown token must fail on the token instead.
        QCOMPARE(error_of(m.local.call("notif_new", {{"since", -1}}, "nobody")),
                 QStringLiteral("auth"));
    }

    // ------------------------------------------------------------ announcements

    // Each showing counts for that member and version: one fewer left, never below 0; a new
    // version starts again; a withdrawn one is no longer in the configuration.
    void announce_seen_counts_per_member_and_version() {
        Members m;
        QVERIFY(m.local.announce_of(m.rina_token).is_null());
        Announcement a;
        a.title = "Maintenance";
        a.image = "/img/x.png";
        a.shows = 2;
        const auto v = m.local.services.db.notices.set_announcement(a);
        QVERIFY(v);
        json got = m.local.announce_of(m.rina_token);
        QCOMPARE(got.value("left", -1), 2);
        QCOMPARE(got.value("v", 0), *v);
        QCOMPARE(got.value("title", ""), std::string("Maintenance"));
        QCOMPARE(got.value("image", ""), std::string("/img/x.png"));
        // With "?" as the default, an empty string proves that the field is present and empty; a
        // missing field would return "?".
        QCOMPARE(got.value("text", "?"), std::string());
        QCOMPARE(got.value("btn", "?"), std::string());

        // Three reports against two showings: the third is still answered with ok, but left stays
        // at 0 and does not go to -1.
        for (int left : {1, 0, 0}) {
            QVERIFY(m.local.call("announce_seen", {{"v", *v}}, m.rina_token).value("ok", false));
            QCOMPARE(m.local.announce_of(m.rina_token).value("left", -1), left);
        }
        QCOMPARE(m.local.announce_of(m.omar_token).value("left", -1), 2);
        // A report for another version counts nothing.
        QVERIFY(!m.local.call("announce_seen", {{"v", *v + 7}}, m.omar_token).value("ok", true));
        QCOMPARE(m.local.announce_of(m.omar_token).value("left", -1), 2);

        // The same announcement published again is still a new version, and the first member, who
        // had none left, gets both showings back.
        const auto next = m.local.services.db.notices.set_announcement(a);
        QCOMPARE(*next, *v + 1);
        QCOMPARE(m.local.announce_of(m.rina_token).value("left", -1), 2);
        QVERIFY(m.local.services.db.notices.clear_announcement());
        QVERIFY(m.local.announce_of(m.rina_token).is_null());
        // Withdrawing does not reset the numbering: the next version follows the last one used, so
        // a late report for an old version cannot match a new announcement.
        QCOMPARE(*m.local.services.db.notices.set_announcement(a), *next + 1);
    }

    void announce_seen_checks_v_data() {
        QTest::addColumn<QByteArray>("fields");
        QTest::newRow("missing") << QByteArray("{}");
        QTest::newRow("text") << QByteArray(R"({"v":"1"})");
        QTest::newRow("fraction") << QByteArray(R"({"v":1.5})");
        QTest::newRow("a list") << QByteArray(R"({"v":[1]})");
    }
    void announce_seen_checks_v() {
        QFETCH(QByteArray, fields);
        Members m;
        // An announcement has to exist, so that the refusals below come from the field and not
        // from there being nothing to report on.
        m.local.services.db.notices.set_announcement({});
        const json r =
            m.local.call("announce_seen", json::parse(fields.toStdString()), m.rina_token);
        QVERIFY(!r.value("ok", true));
        // Looks for the letter with its quotes, because a bare v could match inside some other
        // word of the message.
        QVERIFY(error_of(r).contains("\"v\""));
        QCOMPARE(error_of(m.local.call("announce_seen", {{"v", 1}}, "nobody")),
                 QStringLiteral("auth"));
    }

    // ------------------------------------------------------------ push tokens

    void push_tokens_are_kept_per_member() {
        Members m;
        auto& db = m.local.services.db;
        QVERIFY(m.local.call("push_reg", {{"token", "tok-1"}}, m.rina_token).value("ok", false));
        // Registering the same token again succeeds but stores nothing new: three calls leave two
        // tokens.
        QVERIFY(m.local.call("push_reg", {{"token", "tok-1"}}, m.rina_token).value("ok", false));
        QVERIFY(m.local.call("push_reg", {{"token", "tok-2"}}, m.rina_token).value("ok", false));
        QVERIFY(m.local.call("push_reg", {{"token", "tok-9"}}, m.omar_token).value("ok", false));
        QCOMPARE(db.notices.push_tokens(m.rina).size(), std::size_t(2));
        QVERIFY(m.local.call("push_unreg", {{"token", "tok-1"}}, m.rina_token).value("ok", false));
        QCOMPARE(db.notices.push_tokens(m.rina), std::vector<std::string>{"tok-2"});
        // Another member's token is not this member's to remove.
        QVERIFY(m.local.call("push_unreg", {{"token", "tok-9"}}, m.rina_token).value("ok", false));
        QCOMPARE(db.notices.push_tokens(m.omar), std::vector<std::string>{"tok-9"});
        QVERIFY(!m.local.call("push_reg", {{"token", ""}}, m.rina_token).value("ok", true));
        // Empty, overlong and non-text tokens are each refused, and the reply says so instead of
        // cutting or converting the value.
        QVERIFY(!m.local.call("push_reg", {{"token", std::string(5000, 'x')}}, m.rina_token)
                     .value("ok", true));
        QVERIFY(!m.local.call("push_reg", {{"token", 7}}, m.rina_token).value("ok", true));
    }

    // ------------------------------------------------------------ control and demo

    void control_routes_publish_notify_and_configure() {
        // The process is shared, so the test starts from a reset server, and the account is
        // created only after the reset.
        server_.resetBetweenTests();
        server_.createAccount("ctl@zarnel.test", "Good1234");
        const QString token = login(server_, "ctl@zarnel.test", "Good1234");
        // Asks the server anew on each call, so every use below sees the configuration as the
        // preceding control call left it.
        auto me_cfg = [&] { return server_.api("me", {{"_t", token}}).value("cfg").toObject(); };
        // One bad value per request: a negative count, a count as text, a title that is a number
        // and a fractional version. Each must be refused by itself.
        for (const QJsonObject& bad : {QJsonObject{{"left", -1}}, QJsonObject{{"left", "2"}},
                                       QJsonObject{{"title", 5}}, QJsonObject{{"v", 1.5}}})
            QVERIFY(!server_.control("/control/announce", bad).value("ok").toBool());
        const QJsonObject published = server_.control(
            "/control/announce", {{"title", "Hello"}, {"btn", "Got it"}, {"left", 3}});
        QVERIFY(published.value("ok").toBool());
        const QJsonObject a = me_cfg().value("announce").toObject();
        QCOMPARE(a.value("left").toInt(), 3);
        QCOMPARE(a.value("btn").toString(), QStringLiteral("Got it"));
        QCOMPARE(a.value("v").toInteger(), published.value("v").toInteger());
        QVERIFY(server_.control("/control/announce", {{"clear", true}}).value("ok").toBool());
        // Checks for the key itself, because a withdrawn announcement must be absent, not present
        // as an empty object.
        QVERIFY(!me_cfg().contains("announce"));

        QVERIFY(!server_.control("/control/notify", {{"email", "nobody@zarnel.test"}})
                     .value("ok")
                     .toBool());
        const QJsonObject sent =
            server_.control("/control/notify", {{"email", "ctl@zarnel.test"}, {"title", "Hi"}});
        QVERIFY(sent.value("ok").toBool());
        const QJsonObject polled = server_.api("notif_new", {{"_t", token}, {"since", -1}});
        QCOMPARE(polled.value("max").toInteger(), sent.value("id").toInteger());
        // New notifications come oldest first, so the one just sent is the last. Taking last()
        // keeps the check valid if the account already had others.
        QCOMPARE(polled.value("new").toArray().last().toObject().value("title").toString(),
                 QStringLiteral("Hi"));

        QVERIFY(!server_.control("/control/push", {{"live", "yes"}}).value("ok").toBool());
        QVERIFY(!server_.control("/control/push", {{"sec", "fast"}}).value("ok").toBool());
        // live and ask are not sent, and the comparison below covers the whole object, so it also
        // shows that they have the values true and false.
        QVERIFY(server_.control("/control/push", {{"fcm", true}, {"sec", 5}}).value("ok").toBool());
        const QJsonObject push = me_cfg().value("push").toObject();
        QCOMPARE(push, QJsonObject({{"live", true}, {"sec", 5}, {"fcm", true}, {"ask", false}}));
        // The same push settings must reach a caller without a token through pub.
        QCOMPARE(server_.api("pub").value("cfg").toObject().value("push").toObject(), push);
        server_.resetBetweenTests();
        QCOMPARE(me_cfg().value("push").toObject().value("fcm").toBool(), false);
    }

    // The demo's announcement has its picture among the site files; the demo's own members have
    // seen it, a new member has it due.
    void demo_announcement() {
        DevServer demo;
        QVERIFY(demo.start(/*control=*/true, /*demo=*/true));
        // Read from the site files on disk, under the same path that the announcement gives as its
        // image address.
        QFile picture(demo.stateDir() + "/www/img/demo_announce.png");
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QCOMPARE(png_size(picture.readAll()), QSize(1200, 500));
        const QString token = login(demo, "demo@zarnel.test", "Demo1234");
        const QJsonObject mine =
            demo.api("me", {{"_t", token}}).value("cfg").toObject().value("announce").toObject();
        QCOMPARE(mine.value("image").toString(), QStringLiteral("/img/demo_announce.png"));
        // A missing announcement would also read as 0, so it is the image check above that proves
        // one is there with no showings left.
        QCOMPARE(mine.value("left").toInt(), 0);
        demo.createAccount("newcomer@zarnel.test", "Good1234");
        const QString fresh = login(demo, "newcomer@zarnel.test", "Good1234");
        QCOMPARE(demo.api("me", {{"_t", fresh}})
                     .value("cfg")
                     .toObject()
                     .value("announce")
                     .toObject()
                     .value("left")
                     .toInt(),
                 1);
        // Seeded once: a restart keeps the version.
        const qint64 v = mine.value("v").toInteger();
        // Logs in again after the restart, so the test does not depend on the old token. If the
        // announcement were published anew at each start, its version would have gone up and the
        // comparison would fail.
        QVERIFY(demo.restart());
        const QString again = login(demo, "demo@zarnel.test", "Demo1234");
        QCOMPARE(demo.api("me", {{"_t", again}})
                     .value("cfg")
                     .toObject()
                     .value("announce")
                     .toObject()
                     .value("v")
                     .toInteger(),
                 v);
    }
};

QTEST_GUILESS_MAIN(TestNotices)
#include "test_devserver_notices.moc"
