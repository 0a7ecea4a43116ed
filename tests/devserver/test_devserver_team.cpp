// The referral team, the referrer and missions on the local server. Figures that hang on the
// clock run in-process with a chosen time; racing claims and the demo go through the real binary.
#include "accounts.h"
#include "api.h"
#include "demo.h"
#include "in_process.h"
#include "support/devserver_process.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <latch>
#include <thread>
#include <vector>

using zarnel::devserver::BuyOrder;
using zarnel::devserver::json;
using zarnel::devserver::Mission;
using zarnel::devserver::to_micros;
using zarnel::test::DevServer;

using zarnel::test::error_of;

namespace {

// In seconds, the unit of the times in these tests. 1'700'000'000 leaves 80'000 over whole days,
// so kNow comes to 1'699'920'000 + 43'200 = 1'699'963'200.
constexpr std::int64_t kDay = 24 * 3600;
// Noon of a UTC day, so "today" and "yesterday" are plain offsets.
constexpr std::int64_t kNow = 1'700'000'000 - 1'700'000'000 % kDay + kDay / 2;
const QString kPassword = QStringLiteral("Good1234");
// 64 hex digits, sent as the txid when a test confirms an order.
const QString kHash =
    QStringLiteral("9f2c4e6a8b0d1f3e5a7c9b2d4f6e8a0c1b3d5f7e9a2c4b6d8f0e1a3c5b7d9f2e");

// The server without a process or a socket: tests call actions on it directly and reach into
// services to set up or inspect stored state. The site address is set because the invite link in
// the "team" reply is built from it.
struct LocalServer : zarnel::test::InProcessServer {
    LocalServer() { services.site_url = "https://site.test"; }
    // Fixes the clock at kNow unless a test passes its own time, so figures for "today" do not
    // depend on when the tests run.
    json call(const std::string& action, json fields, const std::string& token,
              std::int64_t now = kNow) {
        return InProcessServer::call(action, std::move(fields), token, now);
    }
    // The id is taken straight from the result, so the creation has to succeed: give each account
    // of a server its own email. A referrer of 0 means none. The password is the one login()
    // sends.
    std::int64_t add(const std::string& email, std::int64_t referrer = 0) {
        return *zarnel::devserver::create_account(
                    services.db, {email, "Good1234", false, "", 0, referrer, false, ""}, kNow)
                    .id;
    }
    // Gives an empty string when the reply carries no token. Later calls then fail with "auth", as
    // actions_need_a_session shows for an empty token.
    std::string login(const std::string& email) {
        return zarnel::devserver::api_reply(services, "login",
                                            {{"email", email}, {"password", "Good1234"}}, kNow)
            .value("token", "");
    }
    // Puts an order in the store as it stands, without the take and confirm steps. That allows any
    // age and status, and nobody is paid for it: claim_pays_once relies on a zero balance after a
    // "done" order. A failing QVERIFY marks the test as failed but returns only from this helper.
    void order(std::int64_t member, double amount, std::int64_t taken_at,
               const char* status = "done") {
        BuyOrder o;
        o.member_id = member;
        o.method = "bkash";
        o.amount = to_micros(amount);
        o.status = status;
        o.taken_at = taken_at;
        QVERIFY(services.db.orders.insert(o));
    }
    // The account has to exist, since the lookup result is dereferenced; the same holds for
    // balance().
    std::string invite(std::int64_t id) { return services.db.members.by_id(id)->invite; }
    // Reads the stored member anew on each call, so a test can compare the balance before and
    // after an action.
    double balance(std::int64_t id) {
        return zarnel::devserver::from_micros(services.db.members.by_id(id)->balance);
    }
};

// A, with B and C invited by A, D by B (level 2) and E by D (level 3, outside A's team).
struct Graph {
    LocalServer local;
    // Ids of the five members, set in the constructor body; the token below is A's session, so
    // replies are seen from the top of the graph.
    std::int64_t a, b, c, d, e;
    std::string token;
    // Referrers are added before the members they invited, since add() needs the referrer's id.
    Graph() {
        a = local.add("anna@zarnel.test");
        b = local.add("bina@zarnel.test", a);
        c = local.add("chand@zarnel.test", a);
        d = local.add("dipu@zarnel.test", b);
        e = local.add("emon@zarnel.test", d);
        token = local.login("anna@zarnel.test");
    }
};

const json* member_named(const json& list, const std::string& name) {
    for (const json& m : list)
        if (m["name"] == name) return &m;
    return nullptr;
}

} // namespace

// Most tests build a LocalServer of their own and so share nothing. The real process in server_
// serves the racing claims, which need true concurrent requests; the demo test starts a second
// process for itself.
class TestDevserverTeam : public QObject {
    Q_OBJECT

    DevServer server_;

    // Adds the session token under the "_t" key. The fields come by value, so the caller's object
    // stays unchanged.
    QJsonObject call(const QString& token, const QString& action, QJsonObject fields = {}) {
        fields[QStringLiteral("_t")] = token;
        return server_.api(action, fields);
    }

private slots:
    // The racing test sets up its mission through /control/missions, so the control side is
    // switched on here.
    void initTestCase() { QVERIFY(server_.start(/*control=*/true)); }

    void actions_need_a_session_data() {
        QTest::addColumn<QString>("action");
        for (const char* a : {"team", "team_list", "set_referrer", "missions", "mission_claim"})
            QTest::newRow(a) << QString::fromLatin1(a);
    }
    // The fields hold both a code and an id, so set_referrer and mission_claim have the input they
    // ask for and the empty token is what gets refused.
    void actions_need_a_session() {
        QFETCH(QString, action);
        LocalServer local;
        QCOMPARE(error_of(local.call(action.toStdString(), {{"code", "X"}, {"id", 1}}, "")),
                 QStringLiteral("auth"));
    }

    // Orders are spread over levels, statuses and days so that each rule moves a different figure.
    // B's 100 and D's 200 fall on today, C's 50 is exactly a day old and falls on yesterday, and
    // C's 10 counts only in the total.
    void team_figures_come_from_completed_orders() {
        Graph g;
        g.local.order(g.b, 100, kNow - 3600);
        g.local.order(g.b, 70, kNow - 3600, "pending"); // not completed: no commission
        g.local.order(g.c, 50, kNow - kDay);
        g.local.order(g.d, 200, kNow - 60);
        g.local.order(g.e, 1000, kNow - 60); // level 3 pays nothing
        g.local.order(g.c, 10, kNow - 3 * kDay);
        g.local.order(g.a, 500, kNow - 60); // one's own orders pay no commission

        // Asked as A, with kNow as the time, the same moment the order times are offset from.
        json team = g.local.call("team", json::object(), g.token);
        QVERIFY(team["ok"] == true);
        QCOMPARE(team["l1"].get<int>(), 2);
        QCOMPARE(team["l2"].get<int>(), 1);
        // 5 % of 100, 50 and 10; 2 % of 200.
        QCOMPARE(team["total"].get<double>(), 5 + 2.5 + 0.5 + 4.0);
        // B's 100 gives 5 and D's 200 gives 4, hence two orders and 9.0 for today.
        QCOMPARE(team["today_orders"].get<int>(), 2);
        QCOMPARE(team["today"].get<double>(), 9.0);
        QCOMPARE(team["yesterday_orders"].get<int>(), 1);
        QCOMPARE(team["yesterday"].get<double>(), 2.5);
        // B's 100, C's 50 and 10, and D's 200. The pending order, E's and A's own are left out.
        QCOMPARE(team["orders"].get<int>(), 4);
        QVERIFY(team["rates"] == json({{"l1", 5.0}, {"l2", 2.0}}));
        // A member is active once their completed orders reach the minimum. B has exactly 100 and
        // counts, D has 200, and C stays below with 60.
        QVERIFY(team["active"] == json({{"total", 2}, {"l1", 1}, {"l2", 1}, {"min", 100.0}}));
        QCOMPARE(team["invite"].get<std::string>(), g.local.invite(g.a));
        QCOMPARE(team["link"].get<std::string>(), "https://site.test/r/" + g.local.invite(g.a));

        const json list = g.local.call("team_list", json::object(), g.token);
        QCOMPARE(list["members"].size(), std::size_t(3));
        QVERIFY(list["show_active"] == true);
        QCOMPARE(list["min_active"].get<double>(), 100.0);
        // Level 1 members come before level 2, so D is last.
        QCOMPARE(list["members"].back()["name"].get<std::string>(), std::string("dipu"));
        const json* chand = member_named(list["members"], "chand");
        QVERIFY(chand);
        QCOMPARE((*chand)["level"].get<int>(), 1);
        // 5 % of C's 50 + 10 = 60. The list adds up all days, so the order from three days ago is
        // included.
        QCOMPARE((*chand)["commission"].get<double>(), 3.0);
        QCOMPARE((*chand)["orders"].get<int>(), 2);
        QCOMPARE((*chand)["bought"].get<double>(), 60.0);
        // 60 bought is below the minimum of 100.
        QVERIFY((*chand)["active"] == false);
        QCOMPARE((*chand)["uid"].get<std::string>(), std::to_string(g.c));
        const json* dipu = member_named(list["members"], "dipu");
        QCOMPARE((*dipu)["level"].get<int>(), 2);
        // 2 % of 200, the level 2 rate.
        QCOMPARE((*dipu)["commission"].get<double>(), 4.0);
        QVERIFY((*dipu)["active"] == true);
        // E is three levels below A and so is not listed, although E has the largest order of all.
        QVERIFY(!member_named(list["members"], "emon"));

        // The configuration sets the rates and the minimum.
        std::string error;
        QVERIFY(g.local.services.scenario.apply_state(
            {{"cfg", {{"team_rates", {{"l1", 10}, {"l2", 1}}}, {"team_min_active", 150}}}}, error));
        team = g.local.call("team", json::object(), g.token);
        // 10 % of B's 100 and C's 60 is 16, and 1 % of D's 200 is 2. Orders placed before the
        // change are figured at the new rates too.
        QCOMPARE(team["total"].get<double>(), 16.0 + 2.0);
        // With the minimum at 150, B's 100 no longer suffices and only D with 200 stays active.
        QVERIFY(team["active"] == json({{"total", 1}, {"l1", 0}, {"l2", 1}, {"min", 150.0}}));
    }

    // A member without invitees or orders gets zeros and an empty list, not an error or missing
    // fields.
    void an_empty_team_has_zero_figures() {
        LocalServer local;
        local.add("solo@zarnel.test");
        const json team = local.call("team", json::object(), local.login("solo@zarnel.test"));
        QCOMPARE(team["l1"].get<int>() + team["l2"].get<int>() + team["orders"].get<int>(), 0);
        QCOMPARE(team["total"].get<double>(), 0.0);
        QVERIFY(local.call("team_list", json::object(), local.login("solo@zarnel.test"))["members"]
                    .empty());
    }

    void set_referrer_refusals_data() {
        QTest::addColumn<QString>("who"); // whose code: "a".."e" or a literal in "code"
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << ""
                                 << "<none>"
                                 << "Enter the invite code";
        QTest::newRow("blank") << ""
                               << "   "
                               << "Enter the invite code";
        QTest::newRow("a number") << ""
                                  << "<number>"
                                  << "The invite code must be text";
        QTest::newRow("unknown") << ""
                                 << "NOSUCH99"
                                 << "Invalid invite code";
        // With `who` set, the code is looked up at run time, because invite codes are known only
        // once the accounts exist.
        QTest::newRow("own code") << "b"
                                  << ""
                                  << "You cannot be your own referrer";
        QTest::newRow("level 1 of own team") << "d"
                                             << ""
                                             << "A member of your team cannot be your referrer";
        QTest::newRow("level 2 of own team") << "e"
                                             << ""
                                             << "A member of your team cannot be your referrer";
        QTest::newRow("a frozen member's") << "frozen"
                                           << ""
                                           << "Invalid invite code";
        QTest::newRow("a banned member's") << "banned"
                                           << ""
                                           << "Invalid invite code";
    }
    // Each row makes B send one bad code and expects the exact message, with B's stored referrer
    // still 0 afterwards.
    void set_referrer_refusals() {
        QFETCH(QString, who);
        QFETCH(QString, code);
        QFETCH(QString, error);
        // B has no referrer in this graph: D (its level 1) and E (its level 2) are its team.
        LocalServer local;
        const auto b = local.add("bina@zarnel.test");
        const auto d = local.add("dipu@zarnel.test", b);
        const auto e = local.add("emon@zarnel.test", d);
        const auto frozen = local.add("frida@zarnel.test");
        const auto banned = local.add("bert@zarnel.test");
        // Both accounts exist and have invite codes, yet their codes are answered like unknown
        // ones.
        QVERIFY(local.services.db.members.freeze(frozen));
        QVERIFY(local.services.db.members.set_banned(banned, true));
        // A row's `who` has to be one of these keys, since at() throws for any other.
        const std::map<QString, std::int64_t> ids = {
            {"b", b}, {"d", d}, {"e", e}, {"frozen", frozen}, {"banned", banned}};
        json fields = json::object();
        if (!who.isEmpty())
            fields["code"] = local.invite(ids.at(who));
        else if (code == "<number>")
            fields["code"] = 12345678;
        else if (code != "<none>")
            fields["code"] = code.toStdString();
        const json reply = local.call("set_referrer", fields, local.login("bina@zarnel.test"));
        QVERIFY(reply["ok"] == false);
        QCOMPARE(error_of(reply), error);
        // The check comes before the write: a refused code leaves no referrer behind.
        QCOMPARE(local.services.db.members.by_id(b)->referrer_id, std::int64_t(0));
    }

    // A referrer can be chosen once. The first code is accepted despite its padding and letter
    // case, and a second, equally valid one is refused.
    void set_referrer_once() {
        LocalServer local;
        const auto a = local.add("anna@zarnel.test");
        const auto z = local.add("zara@zarnel.test");
        const auto b = local.add("bina@zarnel.test");
        const std::string token = local.login("bina@zarnel.test");
        // Padded and in other letter case, as typed.
        std::string code = local.invite(a);
        for (char& ch : code)
            ch = static_cast<char>(std::tolower(ch));
        // The code arrives as two spaces, the lower-case letters and one more space, so it matches
        // only if the server trims it and ignores case.
        const json reply = local.call("set_referrer", {{"code", "  " + code + " "}}, token);
        QVERIFY(reply["ok"] == true);
        QCOMPARE(local.services.db.members.by_id(b)->referrer_id, a);
        // The member sees the referrer as an email, not as an id or invite code.
        QCOMPARE(local.call("me", json::object(), token)["user"]["referrer"].get<std::string>(),
                 std::string("anna@zarnel.test"));
        // The link works from the other side too: B now counts in A's first level.
        QCOMPARE(
            local.call("team", json::object(), local.login("anna@zarnel.test"))["l1"].get<int>(),
            1);

        // Z's code would be valid by itself, so the refusal can only come from the referrer that
        // is already set.
        const json again = local.call("set_referrer", {{"code", local.invite(z)}}, token);
        QCOMPARE(error_of(again), QStringLiteral("Your referrer is already set"));
        QCOMPARE(local.services.db.members.by_id(b)->referrer_id, a);
    }

    // A completed buy order pays its member's referrer 5 % of its amount and that member's own
    // referrer 2 %, each once, as a "ref" ledger entry in the completing step.
    void commissions_are_credited_once_per_completed_order_data() {
        QTest::addColumn<QString>("road");  // how the order completes
        QTest::addColumn<QString>("rates"); // the cfg team_rates, JSON; "" for none
        QTest::addColumn<double>("to_referrer");
        QTest::addColumn<double>("to_theirs");
        QTest::newRow("done at once") << "done"
                                      << "" << 5.0 << 2.0;
        // This road completes the order in a later task_status poll, while "done" completes it in
        // task_confirm, so both places have to credit the commissions.
        QTest::newRow("after its checking polls") << "checking"
                                                  << "" << 5.0 << 2.0;
        QTest::newRow("approved from review") << "review"
                                              << "" << 5.0 << 2.0;
        // A rate of 0 for the second level checks that nothing is paid and no empty ledger entry
        // is written.
        QTest::newRow("configured rates") << "done"
                                          << R"({"l1":10,"l2":0})" << 10.0 << 0.0;
    }
    // Takes one order of 100 through the real actions, then repeats the completing step to show
    // that it pays once. The chain is buyer, mid (the referrer) and top (mid's referrer).
    void commissions_are_credited_once_per_completed_order() {
        QFETCH(QString, road);
        QFETCH(QString, rates);
        QFETCH(double, to_referrer);
        QFETCH(double, to_theirs);
        LocalServer local;
        const auto top = local.add("top@zarnel.test");
        const auto mid = local.add("mid@zarnel.test", top);
        const auto buyer = local.add("buyer@zarnel.test", mid);
        std::string error;
        // The rates have to be in place before the order completes, since the commission is
        // credited in that step.
        if (!rates.isEmpty())
            QVERIFY(local.services.scenario.apply_state(
                {{"cfg", {{"team_rates", json::parse(rates.toStdString())}}}}, error));
        const std::string token = local.login("buyer@zarnel.test");
        // The order is stored open and without a member; task_take assigns it to the buyer.
        BuyOrder o;
        o.method = "bkash";
        o.amount = to_micros(100);
        o.reward = to_micros(2);
        o.status = "open";
        // The first value picks the road, so the same take and confirm calls lead to "done",
        // "checking" or "review" depending on the row.
        o.scenario = {road.toStdString(), 2, "done", ""};
        const auto id = local.services.db.orders.insert(o);
        QVERIFY(id);
        QVERIFY(local.call("task_take", {{"id", *id}}, token)["ok"] == true);
        QVERIFY(local.call("task_confirm", {{"id", *id}, {"txid", kHash.toStdString()}},
                           token)["ok"] == true);
        // The polls after completion are the point: each sees a finished order and must not credit
        // the referrers again.
        for (int poll = 0; poll < 4; ++poll) // more polls than the check needs
            local.call("task_status", {{"id", *id}}, token);
        // An order in review does not complete by polling; it takes a decision. It is approved
        // twice, and the second approval must change nothing. The default rates fit because the
        // review row configures none.
        if (road == QLatin1String("review")) {
            const auto rules = zarnel::devserver::CommissionRates{};
            for (int decision = 0; decision < 2; ++decision)
                local.services.db.orders.resolve_review(*id, true, "", rules, kNow);
        }
        QCOMPARE(local.services.db.orders.by_id(*id)->status, std::string("done"));
        // The buyer gets the amount and the reward back: 100 + 2.
        QCOMPARE(local.balance(buyer), 102.0);
        QCOMPARE(local.balance(mid), to_referrer);
        QCOMPARE(local.balance(top), to_theirs);
        // A single entry for mid after all the polls and decisions shows that the credit happened
        // once. A balance alone could not tell one payment from two smaller ones.
        const auto entries = local.services.db.ledger.entries(mid);
        QCOMPARE(entries.size(), std::size_t(1));
        QCOMPARE(entries[0].type, std::string("ref"));
        QCOMPARE(entries[0].profit, to_micros(to_referrer));
        // The configured rate of 0 leaves top without an entry; the other rows give it one entry
        // of 2.
        QCOMPARE(local.services.db.ledger.entries(top).size(), std::size_t(to_theirs > 0 ? 1 : 0));
        // The team page's figure agrees with what was paid.
        QCOMPARE(local.call("team", json::object(), local.login("mid@zarnel.test"))["total"]
                     .get<double>(),
                 to_referrer);
    }

    // The chain is anna, m0, m1, m2, m3, and `parent` ends as m3, four levels below anna. The team
    // page stops at level 2, so the check has to follow the referrers further than the page does;
    // otherwise anna and m3 would refer to each other in a ring.
    void set_referrer_refuses_a_loop_at_any_depth() {
        LocalServer local;
        const auto a = local.add("anna@zarnel.test");
        auto parent = a;
        for (int i = 0; i < 4; ++i)
            parent = local.add("m" + std::to_string(i) + "@zarnel.test", parent);
        const json reply = local.call("set_referrer", {{"code", local.invite(parent)}},
                                      local.login("anna@zarnel.test"));
        QCOMPARE(error_of(reply), QStringLiteral("A member of your team cannot be your referrer"));
    }

    // Progress is worked out from the member's completed orders inside each mission's window. The
    // pending order, the one from 20 days ago and the other member's 900 lie outside and must not
    // show up.
    void mission_progress_comes_from_orders() {
        LocalServer local;
        const auto m = local.add("mia@zarnel.test");
        const auto other = local.add("omar@zarnel.test");
        local.order(m, 40, kNow - 2 * kDay);
        local.order(m, 60.5, kNow - kDay);
        local.order(m, 300, kNow - kDay, "pending");
        local.order(m, 500, kNow - 20 * kDay); // before the windows
        local.order(other, 900, kNow - kDay);
        // The last two values of a mission are the start and end of its window, and an end of 0
        // means that it never expires. The target is a plain number for "count" but micros for
        // "volume". The ids come back in the order given.
        const auto ids = local.services.db.team.replace_missions(
            m, {
                   {0, "Two orders", "d", "count", 2, to_micros(1), kNow - 5 * kDay, kNow + kDay},
                   {0, "Buy $150", "", "volume", to_micros(150), to_micros(2), kNow - 5 * kDay, 0},
                   {0, "Gone", "", "count", 2, to_micros(3), kNow - 5 * kDay, kNow - kDay - 3600},
               });
        QVERIFY(ids);
        const json list = local.call("missions", json::object(), local.login("mia@zarnel.test"));
        QCOMPARE(list["missions"].size(), std::size_t(3));
        // The list keeps the order in which the missions were set, so the tests can pick them by
        // index.
        const json& count = list["missions"][0];
        QCOMPARE(count["progress"].get<int>(), 2);
        QCOMPARE(count["target"].get<int>(), 2);
        // Two of two orders within an open window: ready, but not claimed until the member asks
        // for it.
        QVERIFY(count["ready"] == true && count["expired"] == false && count["claimed"] == false);
        QCOMPARE(count["expires"].get<std::int64_t>(), kNow + kDay);
        QCOMPARE(count["desc"].get<std::string>(), std::string("d"));
        const json& volume = list["missions"][1];
        // 40 + 60.5. With the pending 300 it would pass the target of 150 and wrongly be ready.
        QCOMPARE(volume["progress"].get<double>(), 100.5);
        QCOMPARE(volume["target"].get<double>(), 150.0);
        QCOMPARE(volume["type"].get<std::string>(), std::string("volume"));
        QVERIFY(volume["ready"] == false && volume["expired"] == false);
        // Ended before its goal: expired, and its orders after the end do not count.
        const json& gone = list["missions"][2];
        // The window closed at kNow - kDay - 3600. The order of 40 came before that; the one of
        // 60.5 came an hour after, so progress stays at 1 of 2.
        QCOMPARE(gone["progress"].get<int>(), 1);
        QVERIFY(gone["expired"] == true && gone["ready"] == false);
    }

    void claim_pays_once_data() {
        QTest::addColumn<int>("mission"); // index, or -1 for the fields in `id`
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("error");
        QTest::newRow("not complete") << 1 << ""
                                      << "This mission is not complete yet";
        QTest::newRow("expired") << 2 << ""
                                 << "This mission has expired";
        QTest::newRow("another's") << 3 << ""
                                   << "Mission not found";
        QTest::newRow("unknown") << -1 << "999999"
                                 << "Mission not found";
        QTest::newRow("missing id") << -1 << "<none>"
                                    << "Choose a mission";
        QTest::newRow("id not a number") << -1 << "abc"
                                         << "The mission id must be a whole number";
        QTest::newRow("id a list") << -1 << "<list>"
                                   << "The mission id must be a whole number";
    }
    // Each row first sends a claim that must be refused without moving money, then claims the
    // finished mission twice: the first claim pays and the second is refused.
    void claim_pays_once() {
        QFETCH(int, mission);
        QFETCH(QString, id);
        QFETCH(QString, error);
        LocalServer local;
        const auto m = local.add("mia@zarnel.test");
        const auto other = local.add("omar@zarnel.test");
        // A single order completes the first mission and leaves the second at 1 of 10. It also
        // lies within the window of "Gone", which is thus complete but expired, and still pays
        // nothing.
        local.order(m, 40, kNow - kDay);
        auto ids = *local.services.db.team.replace_missions(
            m, {{0, "One order", "", "count", 1, to_micros(1.25), 0, 0},
                {0, "Ten orders", "", "count", 10, to_micros(5), 0, 0},
                {0, "Gone", "", "count", 1, to_micros(3), kNow - 5 * kDay, kNow - 3600}});
        // Omar's mission has a target of 0 and so is complete from the start. Mia is refused
        // because it is not hers, and the message is the same as for an unknown id. Its id becomes
        // index 3.
        ids.push_back(local.services.db.team
                          .replace_missions(other, {{0, "x", "", "count", 0, to_micros(9), 0, 0}})
                          ->front());
        const std::string token = local.login("mia@zarnel.test");

        // An index of 0 or more sends the real id of that mission as a number; otherwise the `id`
        // column decides what is sent.
        json bad = json::object();
        if (mission >= 0)
            bad["id"] = ids[std::size_t(mission)];
        else if (id == "<list>")
            bad["id"] = json::array({ids[0]});
        else if (id != "<none>")
            bad["id"] = id.toStdString();
        QCOMPARE(error_of(local.call("mission_claim", bad, token)), error);
        // Checked before the good claim, so that a payment made by the bad one cannot hide behind
        // it.
        QCOMPARE(local.balance(m), 0.0);
        QCOMPARE(local.balance(other), 0.0);

        // The id as text, as the app may send it.
        const json paid = local.call("mission_claim", {{"id", std::to_string(ids[0])}}, token);
        QVERIFY(paid["ok"] == true);
        QCOMPARE(paid["reward"].get<double>(), 1.25);
        QCOMPARE(local.balance(m), 1.25);
        // The repeat sends the id as a number where the first claim sent text; both forms have to
        // reach the same mission.
        QCOMPARE(error_of(local.call("mission_claim", {{"id", ids[0]}}, token)),
                 QStringLiteral("This reward has already been claimed"));
        QCOMPARE(local.balance(m), 1.25);
        // The refused claims leave no trace in the ledger, only the one payment.
        const auto ledger = local.services.db.ledger.entries(m);
        QCOMPARE(ledger.size(), std::size_t(1));
        QCOMPARE(ledger[0].amount, to_micros(1.25));
        const json after = local.call("missions", json::object(), token)["missions"][0];
        // A claimed mission stays in the list but is no longer ready, although its goal is still
        // met.
        QVERIFY(after["claimed"] == true && after["ready"] == false);
    }

    // Twenty threads claim the same finished mission at once on the real server. One may be paid,
    // and the others have to get the ordinary refusal rather than some other error.
    void racing_claims_credit_once() {
        const QString email = QStringLiteral("racer@zarnel.test");
        QVERIFY(server_.createAccount(email, kPassword).value("ok").toBool());
        const QString token = server_.api("login", {{"email", email}, {"password", kPassword}})
                                  .value("token")
                                  .toString();
        // Sets each task to complete on confirmation, so the member has the one finished order the
        // mission needs without polling.
        QVERIFY(server_.setTaskScenario({{"id", "*"}, {"mode", "done"}}));
        const QJsonArray open = call(token, "tasks").value("open").toArray();
        QVERIFY(!open.isEmpty());
        const QJsonObject first = open.first().toObject();
        QVERIFY(call(token, "task_take", {{"id", first.value("id")}}).value("ok").toBool());
        QCOMPARE(call(token, "task_confirm", {{"id", first.value("id")}, {"txid", kHash}})
                     .value("state")
                     .toString(),
                 QStringLiteral("done"));
        // A goal of one order, already met by the task above, so each racer finds the mission
        // ready.
        const QJsonObject set = server_.control(
            "/control/missions",
            {{"email", email},
             {"missions",
              QJsonArray{QJsonObject{
                  {"title", "First"}, {"type", "count"}, {"target", 1}, {"reward", 4}}}}});
        QVERIFY2(set.value("ok").toBool(), qPrintable(set.value("error").toString()));
        const QJsonValue id = set.value("ids").toArray().first();
        // Read after the order completed, so the difference at the end is the mission's reward
        // alone.
        const double before =
            call(token, "me").value("user").toObject().value("balance").toDouble();

        constexpr int kRacers = 20;
        // Sized before the threads start: each writes only its own element, so no lock is needed
        // and the vector never moves its contents.
        std::vector<QJsonObject> replies(kRacers);
        // Holds the threads until all have started, so the claims overlap instead of running one
        // after another. The count has to equal the number of threads or they would wait forever.
        std::latch all_ready(kRacers);
        std::vector<std::thread> racers;
        for (int i = 0; i < kRacers; ++i)
            racers.emplace_back([&, i] {
                all_ready.arrive_and_wait();
                replies[std::size_t(i)] = call(token, "mission_claim", {{"id", id}});
            });
        // All replies are read only after the joins.
        for (auto& racer : racers)
            racer.join();
        int paid = 0;
        for (const QJsonObject& r : replies) {
            if (r.value("ok").toBool())
                ++paid;
            else
                QCOMPARE(r.value("error").toString(),
                         QStringLiteral("This reward has already been claimed"));
        }
        QCOMPARE(paid, 1);
        QCOMPARE(call(token, "me").value("user").toObject().value("balance").toDouble(),
                 before + 4);
        // Counts ledger entries by the reward of 4, passing over those of other amounts. Together
        // with the balance this shows that the payment was booked once, too.
        int entries = 0;
        for (const QJsonValue& e : call(token, "ledger").value("ledger").toArray())
            if (e.toObject().value("amount").toDouble() == 4) ++entries;
        QCOMPARE(entries, 1);
        server_.resetBetweenTests();
    }

    // Whenever the demo starts, its team has figures for today and yesterday (UTC days).
    void demo_team_has_today_and_yesterday_data() {
        QTest::addColumn<std::int64_t>("seconds_into_day");
        // The hard cases are the ends of the day: 420 seconds after midnight there is little room
        // for an order of today, and 60 seconds before midnight the day is almost over.
        QTest::newRow("just after midnight") << std::int64_t(7 * 60);
        QTest::newRow("noon") << kDay / 2;
        QTest::newRow("just before midnight") << kDay - 60;
    }
    // Seeds the demo and asks for the team at the same chosen moment, so both agree on which day
    // is today.
    void demo_team_has_today_and_yesterday() {
        QFETCH(std::int64_t, seconds_into_day);
        // kNow - kNow % kDay is the midnight that starts the day, 1'699'920'000; the row adds its
        // seconds to it.
        const std::int64_t now = kNow - kNow % kDay + seconds_into_day;
        LocalServer local;
        std::string error;
        QVERIFY2(zarnel::devserver::seed_demo(local.services.db, now, error), error.c_str());
        // Logs in by hand because LocalServer::login() uses another password and is fixed at kNow.
        const std::string token =
            zarnel::devserver::api_reply(local.services, "login",
                                         {{"email", "demo@zarnel.test"}, {"password", "Demo1234"}},
                                         now)
                .value("token", "");
        const json team = local.call("team", json::object(), token, now);
        // The whole reply is printed on failure, since the figure alone would not show which order
        // landed on the wrong day.
        QVERIFY2(team.value("today", 0.0) > 0, team.dump().c_str());
        QVERIFY2(team.value("yesterday", 0.0) > 0, team.dump().c_str());
    }

    // Runs the demo as a user would, in a process of its own with the real clock. Most figures are
    // therefore checked only as lower bounds.
    void demo_has_a_team_and_missions_in_every_state() {
        DevServer demo;
        QVERIFY(demo.start(/*control=*/false, /*demo=*/true));
        const QString token =
            demo.api("login", {{"email", "demo@zarnel.test"}, {"password", "Demo1234"}})
                .value("token")
                .toString();
        QVERIFY(!token.isEmpty());
        auto call_demo = [&](const QString& action) { return demo.api(action, {{"_t", token}}); };
        const QJsonObject team = call_demo("team");
        QVERIFY(team.value("l1").toInt() >= 2);
        QVERIFY(team.value("l2").toInt() >= 1);
        QVERIFY(team.value("total").toDouble() > 0);
        QVERIFY(team.value("today").toDouble() > 0);
        QVERIFY(team.value("yesterday").toDouble() > 0);
        QVERIFY(team.value("active").toObject().value("total").toInt() >= 1);
        QSet<int> levels;
        for (const QJsonValue& m : call_demo("team_list").value("members").toArray())
            levels << m.toObject().value("level").toInt();
        // Exactly levels 1 and 2, each with at least one member.
        QCOMPARE(levels, (QSet<int>{1, 2}));

        QSet<QString> states;
        for (const QJsonValue& v : call_demo("missions").value("missions").toArray()) {
            const QJsonObject m = v.toObject();
            // The order of the tests matters, since a mission can be claimed and past its end at
            // once; such a one counts as claimed. "progress" is what remains.
            states << (m.value("claimed").toBool()   ? "claimed"
                       : m.value("expired").toBool() ? "expired"
                       : m.value("ready").toBool()   ? "ready"
                                                     : "progress");
        }
        QCOMPARE(states, (QSet<QString>{"claimed", "expired", "ready", "progress"}));
        // The claimed reward was sold again: the demo balance is unchanged.
        QCOMPARE(call_demo("me").value("user").toObject().value("balance").toDouble(), 125.5);
        // A second start adds nothing.
        QVERIFY(demo.restart());
        const QString again =
            demo.api("login", {{"email", "demo@zarnel.test"}, {"password", "Demo1234"}})
                .value("token")
                .toString();
        // `team` still holds the reply from before the restart, so members seeded a second time
        // would show as a larger number.
        QCOMPARE(demo.api("team", {{"_t", again}}).value("l1"), team.value("l1"));
        QCOMPARE(demo.api("missions", {{"_t", again}}).value("missions").toArray().size(),
                 call_demo("missions").value("missions").toArray().size());
    }
};

QTEST_GUILESS_MAIN(TestDevserverTeam)
#include "test_devserver_team.moc"
