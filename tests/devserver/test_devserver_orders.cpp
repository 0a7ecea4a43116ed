// The buy-order road on the local server: the open pool, taking with its limits, confirming
// with a hash, verification by polls or review, cancelling, the history and the demo data.
// Rules that hang on the clock run in-process with a chosen time; the rest goes through the
// real binary, as the app meets it.
#include "accounts.h"
#include "api.h"
#include "in_process.h"
#include "support/devserver_process.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <latch>
#include <map>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

using zarnel::devserver::json;
using zarnel::test::DevServer;

using zarnel::test::error_of;

namespace {

// Used both to create and to log in each member, in `new_member` and, as the same literal, in
// `LocalServer::member`, so the two must stay equal.
const QString kPassword = QStringLiteral("Good1234");
// The pool test walks this list to know which slots must be filled, so a method added to the
// server's pool is only checked once it is named here as well.
const QStringList kMethods = {"bkash", "nagad", "binance", "usdt_bep20", "usdt_pol", "usdt_trc20"};
// Exactly 64 hexadecimal digits without a 0x prefix. The data rows build on that length:
// `left(63)` is one digit short, adding "a" makes 65, and "0x" is put in front where a prefix is
// wanted.
const QString kHash =
    QStringLiteral("9f2c4e6a8b0d1f3e5a7c9b2d4f6e8a0c1b3d5f7e9a2c4b6d8f0e1a3c5b7d9f2e");

// Small below 50, medium from 50, large from 200.
int size_class(double amount) {
    // The lower bound belongs to the larger class: 49.99 gives 0, 50 gives 1, 199.99 gives 1 and
    // 200 gives 2. The tests use these numbers as loop counters and map keys.
    return amount < 50 ? 0 : amount < 200 ? 1 : 2;
}

// Overload for replies from the real binary. The `error_of` brought in above serves the in-process
// json replies, and the argument type picks between them. A reply without an error gives an empty
// string, so comparing it with an expected text fails when the call went through.
QString error_of(const QJsonObject& reply) {
    return reply.value(QStringLiteral("error")).toString();
}

// The server's own process state in this process, so a test can choose the clock.
struct LocalServer : zarnel::test::InProcessServer {
    // A new member's session token.
    std::string member(const std::string& email, std::int64_t now) {
        // The account is created at the same chosen time as the login below, so nothing about the
        // member depends on the real clock.
        zarnel::devserver::create_account(services.db,
                                          {email, "Good1234", false, "", 0, 0, false, ""}, now);
        // Logging in goes through the same action dispatch as the app's requests, so the token
        // comes from the ordinary login and not from a shortcut into the database.
        const json reply = zarnel::devserver::api_reply(
            services, "login", {{"email", email}, {"password", "Good1234"}}, now);
        return reply.value("token", "");
    }
};

// An open order of the method and size class in a `tasks` reply; null when there is none.
json open_of(const json& tasks, const std::string& method, int cls) {
    // The first match in the order of the reply wins. The result is a copy, so it stays usable
    // after the order has left the pool.
    for (const json& o : tasks["open"])
        if (o["method"] == method && size_class(o["amount"].get<double>()) == cls) return o;
    // Becomes a json null, which callers test with `is_null()` before they read an id from it.
    return nullptr;
}

} // namespace

// Runs the tests against one server process that lives as long as this object. `token_` names the
// member that the helpers act for: `init` sets it back to the guest before each test and
// `use_fresh_member` switches it, so the switch has to come before the first helper call.
// `cleanup` then ends whatever the guest still has in progress, which lets the tests run in any
// selection.
class TestDevserverOrders : public QObject {
    Q_OBJECT

    DevServer server_;
    // Set once in `initTestCase` and left alone afterwards. `cleanup` compares the current token
    // with this pair to tell whether a test ran as the guest.
    QString guest_email_;
    QString guest_token_;
    // The member of the running test. `call` and the helpers built on it read this token, so
    // changing it redirects all of them at once.
    QString email_;
    QString token_;

    // For tests that check daily limits, ledger entries or whole lists, where orders left by
    // earlier tests would disturb the numbers. The new member has the server's default limits, 10
    // orders and an amount of 1000 a day, and `cleanup` leaves its orders alone.
    void use_fresh_member() {
        std::tie(email_, token_) = new_member();
        QVERIFY(!token_.isEmpty());
    }

    // The fields are taken by value so the token can be added without changing the caller's
    // object. It is written last and replaces any `_t` already there.
    QJsonObject call(const QString& action, QJsonObject fields = {}) const {
        fields[QStringLiteral("_t")] = token_;
        return server_.api(action, fields);
    }
    // Sends with a given token and leaves `token_` as it is. This is how a test speaks for a
    // stranger, for a bad session or from several threads at once.
    QJsonObject call_as(const QString& token, const QString& action, QJsonObject fields) const {
        fields[QStringLiteral("_t")] = token;
        return server_.api(action, fields);
    }
    // Signs a new member in; its e-mail and token.
    std::pair<QString, QString> new_member() const {
        static int n = 0;
        const QString email = QStringLiteral("o%1@zarnel.test").arg(++n);
        server_.createAccount(email, kPassword);
        // When the login is refused the reply holds no token and this becomes an empty string,
        // which the callers that keep a member check for.
        const QString token =
            server_.api(QStringLiteral("login"), {{"email", email}, {"password", kPassword}})
                .value("token")
                .toString();
        return {email, token};
    }
    // The first open order of the method (any when empty) in the size class (any when -1).
    QJsonObject open_order(const QString& method = {}, int cls = -1) const {
        // Asks the server anew on each call, because taking an order changes the pool. A list kept
        // from before could offer an id that is already gone.
        for (const QJsonValue& v : call(QStringLiteral("tasks")).value("open").toArray()) {
            const QJsonObject o = v.toObject();
            if ((method.isEmpty() || o.value("method").toString() == method) &&
                (cls < 0 || size_class(o.value("amount").toDouble()) == cls))
                return o;
        }
        // With nothing found the caller gets an empty object, and its "id" is then an undefined
        // value.
        return {};
    }
    // Gives the whole reply, so the error text can still be read. `take_small` keeps only the task
    // record and suits tests that expect success.
    QJsonObject take(const QJsonObject& open) const {
        return call(QStringLiteral("task_take"), {{"id", open.value("id")}});
    }
    // Takes a small order of the method; its task record (empty on failure).
    QJsonObject take_small(const QString& method = QStringLiteral("usdt_bep20")) const {
        // Small orders stay below 50 each, so three or four of them come to less than 200 and
        // never touch the default daily amount of 1000.
        return take(open_order(method, 0)).value("task").toObject();
    }
    // The default hash fits the chain methods and is accepted on bkash too, so most tests need not
    // care what they send. The reply carries the new state and its message.
    QJsonObject confirm(const QJsonObject& task, const QString& txid = kHash) const {
        return call(QStringLiteral("task_confirm"), {{"id", task.value("id")}, {"txid", txid}});
    }
    // Not a plain read: while an order is checking, each call counts as one poll and moves the
    // verification on. To look at an order without moving it, use `buy`, which reads the history.
    QJsonObject poll(const QJsonObject& task) const {
        return call(QStringLiteral("task_status"), {{"id", task.value("id")}});
    }
    // Read from the server each time, so a value kept before a step can be compared with a new
    // call after it.
    double balance() const {
        return call(QStringLiteral("me")).value("user").toObject().value("balance").toDouble();
    }
    // Keeps only the ledger entries that credit an order. Their number shows whether an order was
    // credited once, twice or not at all, which the balance alone would not tell.
    QJsonArray task_entries() const {
        QJsonArray out;
        for (const QJsonValue& e : call(QStringLiteral("ledger")).value("ledger").toArray())
            if (e.toObject().value("type") == QLatin1String("task")) out.append(e);
        return out;
    }
    // The id is compared as a JSON value, type included, so it must be the number from the task
    // record and not its text form. An unknown id gives an empty object, whose status then reads
    // as an empty string.
    QJsonObject buy(const QJsonValue& id) const {
        for (const QJsonValue& v : call(QStringLiteral("orders")).value("buys").toArray())
            if (v.toObject().value("id") == id) return v.toObject();
        return {};
    }
    QJsonObject limit() const { return call(QStringLiteral("tasks")).value("limit").toObject(); }

private slots:
    void initTestCase() {
        // The control requests must be switched on here, since the limits, scenarios, reviews and
        // seeded sales of the later tests are all set through them.
        QVERIFY(server_.start(/*control=*/true));
        std::tie(guest_email_, guest_token_) = new_member();
        QVERIFY(!guest_token_.isEmpty());
        // Zero switches a limit off. The guest needs that because many data rows share it: the
        // nine rows of `confirming_accepts_hashes_and_links` alone are carried to done and would
        // count towards a limit of 10 a day.
        QVERIFY(server_.setLimits(guest_email_, 0, 0));
    }

    // Tests run as the shared guest (no daily limits) unless they take a fresh member.
    void init() {
        server_.resetBetweenTests();
        // A test before this one may have switched to a fresh member, so the guest is put back
        // each time. Qt Test calls `init` and `cleanup` around every data row, not just around
        // every test function.
        email_ = guest_email_;
        token_ = guest_token_;
    }

    // The guest leaves nothing in progress, whatever the test did.
    void cleanup() {
        // A fresh member is not used again by later tests, so its unfinished orders disturb
        // nobody.
        if (token_ != guest_token_) return;
        for (const QJsonValue& v : call(QStringLiteral("tasks")).value("mine").toArray()) {
            const QJsonObject task = v.toObject();
            const QString status = task.value("status").toString();
            // Polling cannot end a review and cancelling is refused for it, so a decision is
            // needed. Rejecting ends it without crediting the guest.
            if (status == "review") server_.resolveReview(task.value("id").toInteger(), "reject");
            // `status` is the value read before the loop and does not change in it, so a checking
            // order gets all five polls. That is enough for the scenarios used here, which need
            // three at most, and polls after the end change nothing.
            for (int i = 0; status == "checking" && i < 5; ++i)
                poll(task);
            // Meant for orders still pending. For those already ended above the server refuses,
            // and the reply is ignored; the check below decides whether all is clear.
            call(QStringLiteral("task_cancel"), {{"id", task.value("id")}});
        }
        QCOMPARE(call(QStringLiteral("tasks")).value("mine").toArray().size(), 0);
    }

    // ------------------------------------------------------------ the pool (in-process)

    void the_pool_holds_every_method_in_every_size_class() {
        LocalServer local;
        // One fixed time serves the registration, the login and the listing, so the run gives the
        // same result on any day.
        const std::string token = local.member("pool@zarnel.test", 1'700'000'000);
        const json tasks = local.call("tasks", json::object(), token, 1'700'000'000);
        QVERIFY(tasks["ok"].get<bool>());
        // Counts open orders by method and size class. Reading a missing slot with `[]` creates it
        // with 0, so an empty slot fails the check below instead of being passed over.
        std::map<std::pair<std::string, int>, int> per_slot;
        std::set<std::int64_t> ids;
        for (const json& o : tasks["open"]) {
            const double amount = o["amount"].get<double>();
            const double reward = o["reward"].get<double>();
            ++per_slot[{o["method"].get<std::string>(), size_class(amount)}];
            ids.insert(o["id"].get<std::int64_t>());
            // A reward is 1.5 to 3 percent of the amount, and the half cent on either side leaves
            // room for rounding. For 49.99 the exact bounds are 0.74985 and 1.4997; rounded
            // rewards of 0.75 and 1.50 both pass.
            QVERIFY2(reward >= amount * 0.015 - 0.005 && reward <= amount * 0.03 + 0.005,
                     o.dump().c_str());
            // Rounding to cents must give the same number back: 1.24 does, while 1.237 would come
            // back as 1.24 and fail.
            QCOMPARE(std::llround(reward * 100) / 100.0, reward); // whole cents
        }
        // The set drops duplicates, so equal sizes mean that no id occurs twice.
        QCOMPARE(ids.size(), tasks["open"].size());
        // Six methods in three classes make 18 slots, so at least 36 orders are open at the start.
        for (const QString& method : kMethods)
            for (int cls = 0; cls < 3; ++cls)
                QVERIFY2((per_slot[{method.toStdString(), cls}] >= 2), qPrintable(method));

        // The same pool on another fresh start.
        LocalServer other;
        // Same member and same clock on a second server. The arrays are compared whole, so ids,
        // amounts, rewards and their order must all agree, which rules out a pool drawn at random
        // on each start.
        const std::string other_token = other.member("pool@zarnel.test", 1'700'000'000);
        QVERIFY(other.call("tasks", json::object(), other_token, 1'700'000'000)["open"] ==
                tasks["open"]);
    }

    void a_taken_order_is_replaced_in_its_class() {
        LocalServer local;
        const std::int64_t now = 1'700'000'000;
        const std::string token = local.member("top@zarnel.test", now);
        const json before = local.call("tasks", json::object(), token, now);
        // One order is taken in each class and none is finished, so the three rounds use up all
        // the places for orders in progress. A fourth round with this member would be refused.
        for (int cls = 0; cls < 3; ++cls) {
            // The list is read again in each round, since the round before has put a new order in
            // the pool.
            const json order =
                open_of(local.call("tasks", json::object(), token, now), "nagad", cls);
            QVERIFY(!order.is_null());
            const json taken = local.call("task_take", {{"id", order["id"]}}, token, now);
            QVERIFY2(taken["ok"].get<bool>(), taken.dump().c_str());
            const json after = local.call("tasks", json::object(), token, now);
            // Compared with the size before the first take, so each round must have refilled the
            // pool at once and at the same clock time. The slot check below could not show this
            // alone, because a slot starts with at least two orders and one would be left without
            // any replacement.
            QCOMPARE(after["open"].size(), before["open"].size());
            for (const json& o : after["open"])
                QVERIFY(o["id"] != order["id"]);
            QVERIFY(!open_of(after, "nagad", cls).is_null());
        }
    }

    // ------------------------------------------------------------ limits by the UTC day

    void limits_count_the_orders_of_the_current_utc_day() {
        LocalServer local;
        // A whole number of days since the epoch, 20,000 times 86,400 or 1,728,000,000 seconds, is
        // exactly 00:00 UTC. `late` is then 1,727,999,940, so the test crosses the day in one
        // minute.
        const std::int64_t midnight = 20'000 * 86'400;
        const std::int64_t late = midnight - 60; // 23:59 of the day before
        const std::string token = local.member("day@zarnel.test", late);
        const auto member = local.services.db.members.by_email("day@zarnel.test");
        // Two orders a day and no limit on the amount, so only the count can refuse here.
        QVERIFY(local.services.db.orders.set_limits(member->id, {2, 0}));
        // Looks for an open order on each call, as the one taken before has left the pool. The
        // clock is a parameter because the test moves it over midnight.
        const auto take_small = [&](std::int64_t now) {
            const json order =
                open_of(local.call("tasks", json::object(), token, now), "binance", 0);
            return local.call("task_take", {{"id", order["id"]}}, token, now);
        };
        // The count runs like this: the first take makes it 1, the second 2, and the third is
        // refused. Cancelling the first brings it back to 1, so one more take is allowed and it
        // ends at 2.
        const json first = take_small(late);
        QVERIFY(first["ok"].get<bool>());
        // The time of taking must be the chosen clock and not the real one, because the day an
        // order counts for hangs on it.
        QCOMPARE(first["task"]["taken_at"].get<std::int64_t>(), late);
        QVERIFY(take_small(late)["ok"].get<bool>());
        QCOMPARE(error_of(take_small(late)), QStringLiteral("Today's order limit is reached"));

        // A cancelled order does not count.
        QVERIFY(local.call("task_cancel", {{"id", first["task"]["id"]}}, token, late)["ok"]
                    .get<bool>());
        QVERIFY(take_small(late)["ok"].get<bool>());
        QCOMPARE(local.call("tasks", json::object(), token, late)["limit"]["used_tasks"].get<int>(),
                 2);

        // A new day starts at 00:00 UTC.
        const json next_day = local.call("tasks", json::object(), token, midnight);
        // Only the use is reset at midnight. The two orders from the evening are still in
        // progress, and the member's own limit of 2 stays as it was set.
        QCOMPARE(next_day["limit"]["used_tasks"].get<int>(), 0);
        QCOMPARE(next_day["limit"]["used_amount"].get<double>(), 0.0);
        QCOMPARE(next_day["limit"]["tasks"].get<int>(), 2);
        // This is the first order of the new day, so the daily count would allow one more. With
        // the two from the evening it makes three in progress, and that is what refuses the next
        // take.
        QVERIFY(take_small(midnight)["ok"].get<bool>());
        // Three orders in progress now, whatever the day.
        QCOMPARE(error_of(take_small(midnight)),
                 QStringLiteral("Finish your orders in progress first"));
    }

    // ------------------------------------------------------------ taking

    void taking_an_order_assigns_it() {
        // The limit object is compared whole below, which needs a member with no other orders
        // today.
        use_fresh_member();
        const QJsonObject open = open_order(QStringLiteral("usdt_trc20"), 1);
        // Read before the request, so the server's time of taking must lie between this value and
        // a second reading afterwards. Both sides count whole seconds, hence the comparisons that
        // allow equality.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        // Ids are taken as text too.
        const QJsonObject reply = call(QStringLiteral("task_take"),
                                       {{"id", QString::number(open.value("id").toInteger())}});
        QVERIFY2(reply.value("ok").toBool(), qPrintable(error_of(reply)));
        const QJsonObject task = reply.value("task").toObject();
        QCOMPARE(task.value("id"), open.value("id"));
        QCOMPARE(task.value("amount"), open.value("amount"));
        QCOMPARE(task.value("reward"), open.value("reward"));
        QCOMPARE(task.value("status").toString(), QStringLiteral("pending"));
        QCOMPARE(task.value("minutes").toInt(), 30);
        QVERIFY(task.value("taken_at").toInteger() >= before);
        QVERIFY(task.value("taken_at").toInteger() <= QDateTime::currentSecsSinceEpoch());
        QCOMPARE(task.value("note").toString(), QStringLiteral("Use the TRC20 network only"));
        QCOMPARE(task.value("chk_msg").toString(), QString());

        const QJsonObject tasks = call(QStringLiteral("tasks"));
        // Exactly one order, with the same fields and values as in the reply to `task_take`. The
        // app may therefore use either record.
        QCOMPARE(tasks.value("mine").toArray(), QJsonArray{task});
        // These are the defaults of a new member. Only the amount of the order counts as used, not
        // its reward.
        QCOMPARE(tasks.value("limit").toObject(),
                 (QJsonObject{{"tasks", 10},
                              {"used_tasks", 1},
                              {"amount", 1000},
                              {"used_amount", open.value("amount")}}));
    }

    void receiving_addresses_suit_the_method_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("has_note");
        // The patterns need no anchors, since the test adds them. A phone number is 01 and nine
        // more digits, 11 in all.
        QTest::newRow("bkash") << "bkash"
                               << R"(01\d{9})" << true;
        QTest::newRow("nagad") << "nagad"
                               << R"(01\d{9})" << true;
        // The one method here whose task carries no note.
        QTest::newRow("binance") << "binance"
                                 << R"(\d{6,12})" << false;
        QTest::newRow("bep20") << "usdt_bep20"
                               << "0x[0-9a-f]{40}" << true;
        QTest::newRow("pol") << "usdt_pol"
                             << "0x[0-9a-f]{40}" << true;
        // A capital T and 33 more characters from the Base58 alphabet, which leaves out 0, I, O
        // and l because they are easily confused.
        QTest::newRow("trc20") << "usdt_trc20"
                               << "T[1-9A-HJ-NP-Za-km-z]{33}" << true;
    }
    void receiving_addresses_suit_the_method() {
        QFETCH(QString, method);
        QFETCH(QString, address);
        QFETCH(bool, has_note);
        // Taken as the guest and left pending; `cleanup` cancels it before the next row runs.
        const QJsonObject task = take_small(method);
        QCOMPARE(task.value("method").toString(), method);
        // Anchoring makes the whole address match. Otherwise a longer text that merely contains a
        // fitting part would pass.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(address));
        QVERIFY2(pattern.match(task.value("address").toString()).hasMatch(),
                 qPrintable(task.value("address").toString()));
        QCOMPARE(!task.value("note").toString().isEmpty(), has_note);
    }

    void taking_is_refused_data() {
        // A key that tells the test what to prepare before the take that must be refused. A new
        // row needs a branch for its key there, and the count expected at the end must suit it.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown id") << "unknown"
                                    << "This order is no longer available";
        QTest::newRow("id not a number") << "garbage"
                                         << "This order is no longer available";
        QTest::newRow("already taken") << "taken"
                                       << "This order is no longer available";
        QTest::newRow("count limit") << "count"
                                     << "Today's order limit is reached";
        QTest::newRow("amount limit") << "amount"
                                      << "Today's amount limit would be exceeded";
        QTest::newRow("three in progress") << "busy"
                                           << "Finish your orders in progress first";
    }
    void taking_is_refused() {
        // The rows set limits and count orders, so each starts with a member who has taken
        // nothing.
        use_fresh_member();
        QFETCH(QString, setup);
        QFETCH(QString, error);
        QJsonValue id = open_order().value("id");
        if (setup == "unknown") id = 987654321;
        // Begins with digits but is no number as a whole. Reading only the leading part would turn
        // it into order 12.
        if (setup == "garbage") id = QStringLiteral("12a");
        if (setup == "taken") {
            QVERIFY(take(open_order()).value("ok").toBool());
            // The id comes from the member's own list, so even the one who holds the order cannot
            // take it again, and the answer is the same as for an unknown id.
            id = call(QStringLiteral("tasks")).value("mine").toArray()[0].toObject().value("id");
        }
        if (setup == "count") {
            // A limit of one order, used up by the take on the next line; zero leaves the amount
            // unlimited.
            QVERIFY(server_.setLimits(email_, 1, 0));
            QVERIFY(!take_small().isEmpty());
        }
        if (setup == "amount") {
            const QJsonObject small = open_order(QStringLiteral("bkash"), 0);
            // Up to exactly the limit is allowed.
            QVERIFY(server_.setLimits(email_, 0, small.value("amount").toDouble()));
            QVERIFY(take(small).value("ok").toBool());
        }
        // Three small orders stay far within the default daily limits, so only the cap on orders
        // in progress can refuse the fourth.
        if (setup == "busy")
            for (int i = 0; i < 3; ++i)
                QVERIFY(!take_small().isEmpty());
        const QJsonObject reply = call(QStringLiteral("task_take"), {{"id", id}});
        QVERIFY(!reply.value("ok").toBool());
        QCOMPARE(error_of(reply), error);
        // A refused take must add nothing, so the list holds just what the setup took: three
        // orders when busy, none for the two bad ids and one in the other rows.
        QCOMPARE(call(QStringLiteral("tasks")).value("mine").toArray().size(),
                 setup == "busy"                            ? 3
                 : setup == "unknown" || setup == "garbage" ? 0
                                                            : 1);
    }

    // The cap holds back unpaid orders only: one waiting for its check frees a place.
    void a_paid_order_frees_its_place() {
        use_fresh_member();
        QJsonObject first;
        for (int i = 0; i < 3; ++i) {
            const QJsonObject task = take_small();
            QVERIFY(!task.isEmpty());
            if (i == 0) first = task;
        }
        // Confirming moves the first order from pending to checking, which leaves two unpaid ones
        // and room for a third.
        QVERIFY(confirm(first).value("ok").toBool());
        QVERIFY(!take_small().isEmpty());
        // The list still shows all four, the one being checked and the three pending. The cap is
        // therefore not the length of this list.
        QCOMPARE(call(QStringLiteral("tasks")).value("mine").toArray().size(), 4);
    }

    void exactly_one_member_wins_a_race_for_an_order() {
        // Four members and one repeated request make five requests for the same order.
        constexpr int kRacers = 4;
        std::vector<QString> tokens;
        // New members have nothing in progress and nothing used today, so the only thing they
        // compete for is the order itself.
        for (int i = 0; i < kRacers; ++i)
            tokens.push_back(new_member().second);
        tokens.push_back(tokens.back()); // one member sends twice
        // Any method will do, as long as all the requests name the same id. It is read once,
        // before the threads start.
        const QJsonValue id = open_order({}, 2).value("id");
        std::vector<QJsonObject> replies(tokens.size());
        // Each thread counts the latch down and waits until all have arrived, so the requests
        // leave at nearly the same moment and not in the order the threads were started.
        std::latch start(std::ptrdiff_t(tokens.size()));
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < tokens.size(); ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                // Each thread writes only its own element of a vector sized beforehand, so no lock
                // is needed. `i` is captured by value because the loop goes on changing it.
                replies[i] = call_as(tokens[i], QStringLiteral("task_take"), {{"id", id}});
            });
        // All threads must be finished before the replies are read. The checks also stay in the
        // main thread, outside the lambda, where they can end the test.
        for (auto& t : threads)
            t.join();
        int winners = 0;
        for (const QJsonObject& reply : replies) {
            if (reply.value("ok").toBool())
                ++winners;
            else
                QCOMPARE(error_of(reply), QStringLiteral("This order is no longer available"));
        }
        // The member who sends twice may win with one request at most. The other is refused like
        // any stranger's, so repeating a take does not succeed a second time.
        QCOMPARE(winners, 1);
    }

    // ------------------------------------------------------------ confirming

    void confirming_refuses_what_is_not_a_hash_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("txid");
        QTest::addColumn<QString>("error");
        const QString not_hash = QStringLiteral("That is not a transaction hash or explorer link");
        const QString empty = QStringLiteral("Enter the transaction hash");
        // Empty text and white space alone ask for a hash; anything else that does not fit gets
        // the other message.
        QTest::newRow("empty") << "usdt_bep20"
                               << "" << empty;
        QTest::newRow("white space") << "usdt_bep20"
                                     << " \t " << empty;
        // One digit below and one above the 64 that a hash needs. A longer run of digits must not
        // be accepted for the 64 it contains.
        QTest::newRow("63 hex") << "usdt_bep20" << kHash.left(63) << not_hash;
        QTest::newRow("65 hex") << "usdt_bep20" << kHash + "a" << not_hash;
        QTest::newRow("0x and 63 hex") << "usdt_pol"
                                       << "0x" + kHash.left(63) << not_hash;
        QTest::newRow("not hex") << "usdt_bep20" << kHash.left(63) + "g" << not_hash;
        QTest::newRow("link without hash") << "usdt_trc20"
                                           << "https://tronscan.org/#/transaction" << not_hash;
        // In a link only the path and the query may carry the hash. Here it stands in the host
        // name, and in the next row in the part after the #.
        QTest::newRow("hash only in the host") << "usdt_bep20"
                                               << "https://" + kHash + ".io/tx" << not_hash;
        QTest::newRow("hash only in the fragment")
            << "usdt_trc20"
            << "https://tronscan.org/tx#" + kHash << not_hash;
        QTest::newRow("not http") << "usdt_bep20"
                                  << "ftp://bscscan.com/tx/0x" + kHash << not_hash;
        // The same ten characters are accepted on bkash, so whether a short id is allowed depends
        // on the order's method.
        QTest::newRow("short id on a chain") << "usdt_bep20"
                                             << "9A7B6C5D4E" << not_hash;
        // Eight characters are accepted in the other table, so seven is just below the lower
        // bound. The row of 13 is beyond the upper one.
        QTest::newRow("bkash id of 7") << "bkash"
                                       << "9A7B6C5" << not_hash;
        QTest::newRow("bkash id of 13") << "bkash"
                                        << "9A7B6C5D4E3F2" << not_hash;
        QTest::newRow("bkash id with a dash") << "bkash"
                                              << "9A7B-6C5D4E" << not_hash;
    }
    void confirming_refuses_what_is_not_a_hash() {
        QFETCH(QString, method);
        QFETCH(QString, txid);
        QFETCH(QString, error);
        const QJsonObject task = take_small(method);
        const QJsonObject reply = confirm(task, txid);
        QVERIFY(!reply.value("ok").toBool());
        QCOMPARE(error_of(reply), error);
        // A refused text leaves the order pending, so the member can try again with the right one.
        // `cleanup` can also still cancel it.
        QCOMPARE(buy(task.value("id")).value("status").toString(), QStringLiteral("pending"));
    }

    void confirming_accepts_hashes_and_links_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("txid");
        // What the history shows afterwards. It is the text as sent, with its prefix, capitals and
        // link kept; only the white space around it is removed, as the padded row shows.
        QTest::addColumn<QString>("stored");
        QTest::newRow("64 hex") << "usdt_bep20" << kHash << kHash;
        QTest::newRow("0x and 64 hex") << "usdt_pol"
                                       << "0x" + kHash << "0x" + kHash;
        QTest::newRow("upper case") << "usdt_bep20"
                                    << "0X" + kHash.toUpper() << "0X" + kHash.toUpper();
        QTest::newRow("padded") << "usdt_trc20"
                                << "  " + kHash + "\n"
                                << kHash;
        QTest::newRow("explorer path")
            << "usdt_bep20"
            << "https://bscscan.com/tx/0x" + kHash << "https://bscscan.com/tx/0x" + kHash;
        // The hash ends at the & and another parameter follows, so it has to be found inside the
        // query and not only at the end of the link.
        QTest::newRow("explorer query") << "usdt_trc20"
                                        << "http://tronscan.org/tx?hash=" + kHash + "&x=1"
                                        << "http://tronscan.org/tx?hash=" + kHash + "&x=1";
        QTest::newRow("bkash id") << "bkash"
                                  << "9A7B6C5D4E"
                                  << "9A7B6C5D4E";
        QTest::newRow("nagad id of 8") << "nagad"
                                       << "71XK2Q9P"
                                       << "71XK2Q9P";
        // The short wallet id is an extra form and not a replacement: a full hash passes for a
        // wallet method as well.
        QTest::newRow("hash on bkash") << "bkash" << kHash << kHash;
    }
    void confirming_accepts_hashes_and_links() {
        QFETCH(QString, method);
        QFETCH(QString, txid);
        QFETCH(QString, stored);
        const QJsonObject task = take_small(method);
        const QJsonObject reply = confirm(task, txid);
        QVERIFY2(reply.value("ok").toBool(), qPrintable(error_of(reply)));
        // The built-in scenario: verification over two polls.
        QCOMPARE(reply.value("state").toString(), QStringLiteral("checking"));
        QCOMPARE(reply.value("msg").toString(), QStringLiteral("Verifying on the blockchain"));
        const QJsonObject order = buy(task.value("id"));
        QCOMPARE(order.value("txid").toString(), stored);
        QCOMPARE(order.value("status").toString(), QStringLiteral("checking"));
        // Only a pending order takes a hash.
        QCOMPARE(error_of(confirm(task)), QStringLiteral("This order cannot be confirmed now"));
    }

    void scenarios_carry_the_order_to_its_end_data() {
        QTest::addColumn<QJsonObject>("scenario");
        QTest::addColumn<bool>("for_all"); // "*" before taking, else this order's id
        QTest::addColumn<QString>("state");
        // Polls that still answer "checking"; the next one gives the end. For a scenario of N
        // polls this is N - 1, so 3 gives 2 and 1 gives 0. With 0 polls the first one ends it too.
        QTest::addColumn<int>("polls_before_end");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("reason");
        // No scenario is sent here, so this row pins the server's default of two polls: one that
        // waits and one that ends as done.
        QTest::newRow("built-in") << QJsonObject{} << false << "checking" << 1 << "done"
                                  << "";
        // The order is done in the reply to the confirmation, without any poll. The polls in the
        // test then only repeat the end.
        QTest::newRow("done at once")
            << QJsonObject{{"mode", "done"}} << true << "done" << 0 << "done"
            << "";
        QTest::newRow("checking three polls")
            << QJsonObject{{"mode", "checking"}, {"polls", 3}} << false << "checking" << 2 << "done"
            << "";
        QTest::newRow("checking, no polls")
            << QJsonObject{{"mode", "checking"}, {"polls", 0}} << true << "checking" << 0 << "done"
            << "";
        QTest::newRow("checking fails") << QJsonObject{{"mode", "checking"},
                                                       {"polls", 2},
                                                       {"outcome", "failed"},
                                                       {"msg", "No transfer of this amount found"}}
                                        << true << "checking" << 1 << "failed"
                                        << "No transfer of this amount found";
        // The scenario gives no text of its own, so the server's default reason must appear.
        QTest::newRow("checking fails, own text")
            << QJsonObject{{"mode", "checking"}, {"polls", 1}, {"outcome", "failed"}} << false
            << "checking" << 0 << "failed"
            << "Transaction not found on the blockchain";
    }
    void scenarios_carry_the_order_to_its_end() {
        use_fresh_member();
        QFETCH(QJsonObject, scenario);
        QFETCH(bool, for_all);
        QFETCH(QString, state);
        QFETCH(int, polls_before_end);
        QFETCH(QString, end);
        QFETCH(QString, reason);
        // A scenario for "*" can be set before any order is known. One for a single order has to
        // wait until the id exists, as the server refuses an id without an order. Either way it is
        // in place before the confirmation, which starts the verification.
        if (for_all) {
            scenario["id"] = QStringLiteral("*");
            QVERIFY(server_.setTaskScenario(scenario));
        }
        const double start = balance();
        const QJsonObject task = take_small();
        QVERIFY(!task.isEmpty());
        if (!for_all && !scenario.isEmpty()) {
            scenario["id"] = task.value("id");
            QVERIFY(server_.setTaskScenario(scenario));
        }
        // A finished order pays the amount back together with the reward: 40 with a reward of 0.80
        // would credit 40.80.
        const double credit = task.value("amount").toDouble() + task.value("reward").toDouble();
        const QJsonObject confirmed = confirm(task);
        QCOMPARE(confirmed.value("state").toString(), state);
        for (int i = 1; i <= polls_before_end; ++i) {
            const QJsonObject reply = poll(task);
            QCOMPARE(reply.value("status").toString(), QStringLiteral("checking"));
            QVERIFY(reply.value("msg").toString().startsWith("Waiting for confirmations"));
            // The history shows the message of the latest poll. Reading it here does not count as
            // a poll, or the remaining polls of the loop would come out one short.
            QCOMPARE(buy(task.value("id")).value("chk_msg").toString(),
                     reply.value("msg").toString());
            // Nothing is credited while the verification still runs.
            QCOMPARE(balance(), start);
        }
        // The end, and it stays the end: no second credit for a second poll.
        for (int again = 0; again < 2; ++again) {
            const QJsonObject reply = poll(task);
            QCOMPARE(reply.value("status").toString(), end);
            if (end == "failed") QCOMPARE(reply.value("msg").toString(), reason);
        }
        const bool done = end == "done";
        QCOMPARE(balance(), done ? start + credit : start);
        // The ledger must agree with the balance: a single entry over the full credit, or no entry
        // at all when the order failed.
        const QJsonArray entries = task_entries();
        QCOMPARE(entries.size(), done ? 1 : 0);
        if (done) QCOMPARE(entries[0].toObject().value("amount").toDouble(), credit);
        const QJsonObject order = buy(task.value("id"));
        QCOMPARE(order.value("status").toString(), end);
        // Income is the reward alone. The amount is the member's own money coming back, so it is
        // in the credit but not here.
        QCOMPARE(order.value("income").toDouble(), done ? task.value("reward").toDouble() : 0.0);
        QCOMPARE(order.value("reason").toString(), reason);
        // At the end the waiting message gives way to the reason, so it is empty for a done order
        // and the failure text for a failed one.
        QCOMPARE(order.value("chk_msg").toString(), reason);
        const QJsonObject stats = call(QStringLiteral("me")).value("stats").toObject();
        // Only orders that ended as done count here, unlike the daily limit, which already counts
        // an order when it is taken.
        QCOMPARE(stats.value("today_orders").toInt(), done ? 1 : 0);
        QCOMPARE(call(QStringLiteral("tasks")).value("mine").toArray().size(), 0);
    }

    void review_is_resolved_by_an_administrator_data() {
        QTest::addColumn<QString>("decision");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("end");
        // What the member reads. It differs from the reason sent only in the last row, where the
        // administrator gives none and the server fills in its own.
        QTest::addColumn<QString>("shown_reason");
        QTest::newRow("approve") << "approve"
                                 << ""
                                 << "done"
                                 << "";
        QTest::newRow("reject") << "reject"
                                << "Payment not received"
                                << "rejected"
                                << "Payment not received";
        QTest::newRow("reject without reason") << "reject"
                                               << ""
                                               << "rejected"
                                               << "The payment could not be verified";
    }
    void review_is_resolved_by_an_administrator() {
        use_fresh_member();
        QFETCH(QString, decision);
        QFETCH(QString, reason);
        QFETCH(QString, end);
        QFETCH(QString, shown_reason);
        // Set for all orders before one is taken, so the confirmation below leads into review
        // instead of the built-in polls.
        QVERIFY(server_.setTaskScenario({{"id", "*"}, {"mode", "review"}}));
        const double start = balance();
        const QJsonObject task = take_small();
        const QJsonObject confirmed = confirm(task);
        QCOMPARE(confirmed.value("state").toString(), QStringLiteral("review"));
        QCOMPARE(confirmed.value("msg").toString(), QStringLiteral("Sent for admin review"));
        // Polling leaves a review where it is; unlike a checking order it waits for the decision,
        // however often the app asks.
        QCOMPARE(poll(task).value("status").toString(), QStringLiteral("review"));
        QCOMPARE(call(QStringLiteral("tasks"))
                     .value("mine")
                     .toArray()[0]
                     .toObject()
                     .value("status")
                     .toString(),
                 QStringLiteral("review"));

        const qint64 id = task.value("id").toInteger();
        QVERIFY(server_.resolveReview(id, decision, reason));
        // A second decision finds nothing to decide.
        const QJsonObject again = server_.control(QStringLiteral("/control/review"),
                                                  {{"id", id}, {"decision", "approve"}});
        QCOMPARE(error_of(again), QStringLiteral("the order is not in review"));

        QCOMPARE(poll(task).value("status").toString(), end);
        const double credit = task.value("amount").toDouble() + task.value("reward").toDouble();
        // Approval credits the same sum as a successful verification, the amount with its reward,
        // and a rejection leaves the balance untouched.
        QCOMPARE(balance(), end == "done" ? start + credit : start);
        QCOMPARE(task_entries().size(), end == "done" ? 1 : 0);
        QCOMPARE(buy(task.value("id")).value("reason").toString(), shown_reason);
    }

    void cancelling_a_pending_order() {
        use_fresh_member();
        const QJsonObject task = take_small();
        QVERIFY(
            call(QStringLiteral("task_cancel"), {{"id", task.value("id")}}).value("ok").toBool());
        const QJsonObject order = buy(task.value("id"));
        QCOMPARE(order.value("status").toString(), QStringLiteral("cancelled"));
        QCOMPARE(order.value("reason").toString(), QStringLiteral("Cancelled by member"));
        QCOMPARE(call(QStringLiteral("tasks")).value("mine").toArray().size(), 0);
        // Cancelling gives the order back to the daily limit, as if it had never been taken.
        QCOMPARE(limit().value("used_tasks").toInt(), 0);
        // A cancelled order is final: it can be neither cancelled again nor confirmed. The history
        // entry checked above is all that remains of it.
        QCOMPARE(error_of(call(QStringLiteral("task_cancel"), {{"id", task.value("id")}})),
                 QStringLiteral("This order cannot be cancelled now"));
        QCOMPARE(error_of(confirm(task)), QStringLiteral("This order cannot be confirmed now"));

        // Once confirmed, an order can no longer be cancelled.
        const QJsonObject paid = take_small();
        QVERIFY(confirm(paid).value("ok").toBool());
        QCOMPARE(error_of(call(QStringLiteral("task_cancel"), {{"id", paid.value("id")}})),
                 QStringLiteral("This order cannot be cancelled now"));
    }

    void another_members_order_is_not_found_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("status") << "task_status";
        QTest::newRow("confirm") << "task_confirm";
        QTest::newRow("cancel") << "task_cancel";
    }
    void another_members_order_is_not_found() {
        use_fresh_member();
        QFETCH(QString, action);
        const QJsonObject task = take_small();
        const QString stranger = guest_token_;
        // The hash goes along with all three actions, though only confirming needs it. Being
        // valid, it cannot be the reason for a refusal.
        const QJsonObject reply =
            call_as(stranger, action, {{"id", task.value("id")}, {"txid", kHash}});
        QCOMPARE(error_of(reply), QStringLiteral("Order not found"));
        // The guest has nothing of its own in progress, which `cleanup` makes sure of after its
        // tests, so any entry here would be the other member's order.
        QCOMPARE(call_as(stranger, QStringLiteral("tasks"), {}).value("mine").toArray().size(), 0);
        for (const QJsonValue& v :
             call_as(stranger, QStringLiteral("orders"), {}).value("buys").toArray())
            QVERIFY(v.toObject().value("id") != task.value("id"));
        // The owner's order is as it was.
        QCOMPARE(buy(task.value("id")).value("status").toString(), QStringLiteral("pending"));
        // An open order is nobody's yet.
        QCOMPARE(error_of(call(action, {{"id", open_order().value("id")}, {"txid", kHash}})),
                 QStringLiteral("Order not found"));
    }

    // ------------------------------------------------------------ history

    void orders_list_buys_and_sells_newest_first() {
        use_fresh_member();
        const QJsonObject first = take_small(QStringLiteral("bkash"));
        // The scenario is set for this one order only, so the second order is not affected by it.
        QVERIFY(server_.setTaskScenario({{"id", first.value("id")}, {"mode", "done"}}));
        QVERIFY(confirm(first, QStringLiteral("9A7B6C5D4E")).value("ok").toBool());
        const QJsonObject second = take_small(QStringLiteral("nagad"));
        // Kept in a variable so that the whole object can be compared when it comes back from the
        // server.
        const QJsonObject wallet{
            {"name", "My bKash"}, {"type", "bkash"}, {"address", "01712345678"}};
        // The times are seeded as 1000, 3000 and 2000, out of order on purpose of sorting: newest
        // first means failed, processing, success. The wallets cover an object, an explicit null
        // and a missing key.
        QVERIFY(
            server_.setSells(email_, {{"waiting", 35.25},
                                      {"sells", QJsonArray{QJsonObject{{"method", "bkash"},
                                                                       {"amount", 30},
                                                                       {"status", "success"},
                                                                       {"txid", "BK7Q2M9X4L"},
                                                                       {"wallet", wallet},
                                                                       {"time", 1000}},
                                                           QJsonObject{{"method", "usdt_trc20"},
                                                                       {"amount", 12.5},
                                                                       {"status", "failed"},
                                                                       {"reason", "Refused"},
                                                                       {"detail", "node error"},
                                                                       {"wallet", QJsonValue::Null},
                                                                       {"time", 3000}},
                                                           QJsonObject{{"method", "bkash"},
                                                                       {"amount", 7},
                                                                       {"status", "processing"},
                                                                       {"time", 2000}}}}}));

        const QJsonObject orders = call(QStringLiteral("orders"));
        QVERIFY(orders.value("ok").toBool());
        QCOMPARE(orders.value("waiting").toDouble(), 35.25);
        const QJsonArray buys = orders.value("buys").toArray();
        QCOMPARE(buys.size(), 2);
        // Both orders may be taken within the same second, so equal times must pass. For the same
        // reason they are looked up by id below and not by their position.
        QVERIFY(buys[0].toObject().value("time").toInteger() >=
                buys[1].toObject().value("time").toInteger());
        const QJsonObject newest = buy(second.value("id"));
        QCOMPARE(newest.value("status").toString(), QStringLiteral("pending"));
        QCOMPARE(newest.value("income").toDouble(), 0.0);
        QCOMPARE(newest.value("address"), second.value("address"));
        // A purchase is dated by when it was taken, not by when it was confirmed or finished.
        QCOMPARE(newest.value("time"), second.value("taken_at"));
        // These texts must be present even when they are empty. A missing key would read as
        // undefined, and `isString` would be false.
        for (const char* key : {"reason", "txid", "chk_msg", "detail"})
            QVERIFY2(newest.value(key).isString(), key);
        const QJsonObject done = buy(first.value("id"));
        QCOMPARE(done.value("status").toString(), QStringLiteral("done"));
        QCOMPARE(done.value("income"), first.value("reward"));
        QCOMPARE(done.value("txid").toString(), QStringLiteral("9A7B6C5D4E"));

        const QJsonArray sells = orders.value("sells").toArray();
        QCOMPARE(sells.size(), 3);
        QCOMPARE(sells[0].toObject().value("status").toString(), QStringLiteral("failed"));
        // Null and missing are kept apart: a wallet seeded as null comes back as null, while the
        // sale seeded without one has no such key.
        QCOMPARE(sells[0].toObject().value("wallet"), QJsonValue(QJsonValue::Null));
        QCOMPARE(sells[0].toObject().value("detail").toString(), QStringLiteral("node error"));
        QCOMPARE(sells[1].toObject().value("status").toString(), QStringLiteral("processing"));
        QVERIFY(!sells[1].toObject().contains("wallet"));
        QCOMPARE(sells[2].toObject().value("wallet").toObject(), wallet);
        QCOMPARE(sells[2].toObject().value("txid").toString(), QStringLiteral("BK7Q2M9X4L"));
        QCOMPARE(sells[2].toObject().value("time").toInt(), 1000);

        // Replaced whole by the next seeding.
        QVERIFY(server_.setSells(email_, {}));
        const QJsonObject emptied = call(QStringLiteral("orders"));
        QCOMPARE(emptied.value("sells").toArray().size(), 0);
        QCOMPARE(emptied.value("waiting").toDouble(), 0.0);
    }

    void orders_survive_a_restart() {
        use_fresh_member();
        const QJsonObject task = take_small();
        // Three polls leave room for one before the restart and two after it.
        QVERIFY(server_.setTaskScenario(
            {{"id", task.value("id")}, {"mode", "checking"}, {"polls", 3}}));
        QVERIFY(confirm(task).value("ok").toBool());
        QCOMPARE(poll(task).value("msg").toString(),
                 QStringLiteral("Waiting for confirmations (1/3)"));
        const QJsonObject pending = take_small();
        // Limits other than the defaults, so that falling back to 10 and 1000 after the restart
        // would show.
        QVERIFY(server_.setLimits(email_, 7, 500));
        const double start = balance();

        QVERIFY(server_.restart());
        // The count goes on at 2 of 3, so the scenario and the polls already made were both kept.
        // The call uses the token from before the restart, which means the session was kept too.
        QCOMPARE(poll(task).value("msg").toString(),
                 QStringLiteral("Waiting for confirmations (2/3)"));
        QCOMPARE(poll(task).value("status").toString(), QStringLiteral("done"));
        // `start` was read before the restart, so this checks the old balance as well as the
        // credit.
        QCOMPARE(balance(),
                 start + task.value("amount").toDouble() + task.value("reward").toDouble());
        const QJsonObject tasks = call(QStringLiteral("tasks"));
        // The finished order has left the list, and the pending one equals its record from before
        // the restart in every field.
        QCOMPARE(tasks.value("mine").toArray(), QJsonArray{pending});
        QCOMPARE(tasks.value("limit").toObject().value("tasks").toInt(), 7);
        QCOMPARE(tasks.value("limit").toObject().value("amount").toDouble(), 500.0);
        // The order now done and the one still pending both count for the day.
        QCOMPARE(tasks.value("limit").toObject().value("used_tasks").toInt(), 2);
    }

    // ------------------------------------------------------------ guards

    void every_order_action_needs_a_session_data() {
        QTest::addColumn<QString>("action");
        for (const char* action :
             {"tasks", "task_take", "task_status", "task_confirm", "task_cancel", "orders"})
            QTest::newRow(action) << action;
    }
    void every_order_action_needs_a_session() {
        QFETCH(QString, action);
        // The id is that of an open order and the hash is valid, so the token is the only thing
        // wrong with the request.
        const QJsonObject reply = call_as(QStringLiteral("not-a-token"), action,
                                          {{"id", open_order().value("id")}, {"txid", kHash}});
        QCOMPARE(error_of(reply), QStringLiteral("auth"));
        QCOMPARE(call(QStringLiteral("tasks")).value("mine").toArray().size(), 0);
    }

    void control_requests_are_checked_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown mode")
            << "/control/task" << QJsonObject{{"id", "*"}, {"mode", "later"}}
            << "\"mode\" must be done, checking or review";
        QTest::newRow("unknown outcome")
            << "/control/task"
            << QJsonObject{{"id", "*"}, {"mode", "checking"}, {"outcome", "maybe"}}
            << "\"outcome\" must be done or failed";
        // A number that no order in the pool has.
        QTest::newRow("no such order")
            << "/control/task" << QJsonObject{{"id", 987654321}, {"mode", "done"}}
            << "no such order";
        // The decision is checked before the order is looked up, so the answer is the same
        // whatever order 1 may be.
        QTest::newRow("bad decision")
            << "/control/review" << QJsonObject{{"id", 1}, {"decision", "maybe"}}
            << "\"decision\" must be approve or reject";
        QTest::newRow("review of no order")
            << "/control/review" << QJsonObject{{"id", 987654321}, {"decision", "approve"}}
            << "no such order";
        QTest::newRow("limits of nobody")
            << "/control/limits" << QJsonObject{{"email", "nobody@zarnel.test"}}
            << "no such account";
        // The guest's address, the first one given out by `new_member`. The account exists, so the
        // number itself must be what is refused, and the guest stays without limits.
        QTest::newRow("negative limit")
            << "/control/limits" << QJsonObject{{"email", "o1@zarnel.test"}, {"amount", -1}}
            << "\"tasks\" and \"amount\" must be numbers of 0 or more";
        QTest::newRow("sells not a list")
            << "/control/sells" << QJsonObject{{"email", "o1@zarnel.test"}, {"sells", 3}}
            << "\"sells\" must be a list";
    }
    void control_requests_are_checked() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, error);
        open_order(); // the pool exists
        const QJsonObject reply = server_.control(path, body);
        QVERIFY(!reply.value("ok").toBool());
        QCOMPARE(error_of(reply), error);
    }

    // ------------------------------------------------------------ demo data

    void the_demo_member_has_orders_of_every_kind() {
        // A second process beside `server_`, so the seeded member and orders cannot mix with those
        // of the other tests. It runs without control requests, which the demo data does not need.
        DevServer demo;
        QVERIFY(demo.start(/*control=*/false, /*demo=*/true));
        const QString token =
            demo.api("login", {{"email", "demo@zarnel.test"}, {"password", "Demo1234"}})
                .value("token")
                .toString();
        const auto as_demo = [&](const QString& action) {
            return demo.api(action, {{"_t", token}});
        };
        const QJsonObject tasks = as_demo("tasks");
        // Collects the size classes seen, so 0, 1 and 2 must each occur at least once in the pool.
        QSet<int> classes;
        for (const QJsonValue& o : tasks.value("open").toArray())
            classes << size_class(o.toObject().value("amount").toDouble());
        QCOMPARE(classes, (QSet<int>{0, 1, 2}));
        bool counting_down = false;
        for (const QJsonValue& v : tasks.value("mine").toArray()) {
            const QJsonObject t = v.toObject();
            const qint64 age = QDateTime::currentSecsSinceEpoch() - t.value("taken_at").toInteger();
            // The demo order must have been taken less than 30 minutes, or 1800 seconds, ago, so
            // that the app has time left to count down. Without a pending order the flag stays
            // false and the check below fails.
            if (t.value("status") == QLatin1String("pending")) counting_down = age < 30 * 60;
        }
        QVERIFY(counting_down);

        const QJsonObject orders = as_demo("orders");
        // Keyed by status, so one order is kept for each. The comparison of the keys then shows
        // that every status occurs and that no other one does.
        QMap<QString, QJsonObject> buys;
        for (const QJsonValue& v : orders.value("buys").toArray())
            buys.insert(v.toObject().value("status").toString(), v.toObject());
        QCOMPARE(QSet<QString>(buys.keyBegin(), buys.keyEnd()),
                 (QSet<QString>{"pending", "checking", "review", "done", "failed", "cancelled",
                                "rejected", "expired"}));
        QVERIFY(buys["done"].value("income").toDouble() > 0);
        QVERIFY(!buys["checking"].value("chk_msg").toString().isEmpty());
        QVERIFY(!buys["failed"].value("reason").toString().isEmpty());
        QVERIFY(!buys["failed"].value("detail").toString().isEmpty());
        QVERIFY(!buys["rejected"].value("reason").toString().isEmpty());
        QSet<QString> sell_statuses;
        for (const QJsonValue& v : orders.value("sells").toArray()) {
            const QJsonObject s = v.toObject();
            sell_statuses << s.value("status").toString();
            // Every demo sale has a wallet with an address, whatever its status. A transaction id
            // is required only for success and a reason only for failure.
            QVERIFY(!s.value("wallet").toObject().value("address").toString().isEmpty());
            if (s.value("status") == QLatin1String("success"))
                QVERIFY(!s.value("txid").toString().isEmpty());
            if (s.value("status") == QLatin1String("failed"))
                QVERIFY(!s.value("reason").toString().isEmpty());
        }
        QCOMPARE(sell_statuses,
                 (QSet<QString>{"pending", "processing", "success", "failed", "rejected"}));
        QCOMPARE(orders.value("waiting").toDouble(), 35.25);

        // The balance is as configured and the ledger still adds up to it.
        const double balance = as_demo("me").value("user").toObject().value("balance").toDouble();
        QCOMPARE(balance, 125.5);
        double sum = 0;
        for (const QJsonValue& e : as_demo("ledger").value("ledger").toArray())
            sum += e.toObject().value("amount").toDouble();
        // Compared in whole cents, 12550 on both sides for 125.5, because adding many doubles can
        // leave a tiny rest.
        QCOMPARE(qRound64(sum * 100), qRound64(balance * 100));

        // Starting again adds nothing.
        QVERIFY(demo.restart());
        // A new login after the restart also shows that the demo account itself is still there
        // with its password.
        const QString again =
            demo.api("login", {{"email", "demo@zarnel.test"}, {"password", "Demo1234"}})
                .value("token")
                .toString();
        // Seeding a second time would make the list longer; the same holds for the open pool
        // below.
        QCOMPARE(demo.api("orders", {{"_t", again}}).value("buys").toArray().size(),
                 orders.value("buys").toArray().size());
        QCOMPARE(demo.api("tasks", {{"_t", again}}).value("open").toArray().size(),
                 tasks.value("open").toArray().size());
    }
};

// Runs the tests with a QCoreApplication and without a GUI, so they work where there is no
// display. The moc output is included because the class with `Q_OBJECT` is declared in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestDevserverOrders)
#include "test_devserver_orders.moc"
