// Each step reads the order, decides and writes it back inside one transaction on the held
// connection, and the write is conditional on the status it read: a second take, poll or
// approval finds the order moved on and changes nothing.
#include "orders_db.h"

#include "ledger_db.h"

namespace zarnel::devserver {

namespace {

// Orders with their scenario, which lives in its own table (no row: not chosen yet).
constexpr const char* kOrderColumns =
    "SELECT id, COALESCE(member_id, 0), method, amount, reward, status, address, minutes, "
    "taken_at, txid, reason, detail, chk_msg, COALESCE(s.mode, ''), COALESCE(s.polls, 0), "
    "COALESCE(s.outcome, ''), COALESCE(s.fail_msg, ''), COALESCE(s.polls_done, 0) "
    "FROM orders LEFT JOIN order_scenarios s ON s.order_id = orders.id ";
constexpr const char* kSellColumns =
    "SELECT id, method, amount, status, reason, txid, detail, chk_msg, wallet, t FROM sells ";

constexpr const char* kVerifyingText = "Verifying on the blockchain";
constexpr const char* kCheckFailedText = "Transaction not found on the blockchain";
constexpr const char* kTaskLedgerType = "task";
constexpr const char* kCommissionLedgerType = "ref";

BuyOrder read_order(const Statement& row) {
    BuyOrder o;
    o.id = row.integer(0);
    o.member_id = row.integer(1);
    o.method = row.text(2);
    o.amount = row.integer(3);
    o.reward = row.integer(4);
    o.status = row.text(5);
    o.address = row.text(6);
    o.minutes = static_cast<int>(row.integer(7));
    o.taken_at = row.integer(8);
    o.txid = row.text(9);
    o.reason = row.text(10);
    o.detail = row.text(11);
    o.chk_msg = row.text(12);
    o.scenario = {row.text(13), static_cast<int>(row.integer(14)), row.text(15), row.text(16)};
    o.polls_done = static_cast<int>(row.integer(17));
    return o;
}

SellOrder read_sell(const Statement& row) {
    return {row.integer(0), row.text(1), row.integer(2), row.text(3), row.text(4),
            row.text(5),    row.text(6), row.text(7),    row.text(8), row.integer(9)};
}

std::vector<BuyOrder> read_orders(Statement& q) {
    std::vector<BuyOrder> list;
    while (q.next())
        list.push_back(read_order(q));
    return list;
}

// `member_id` 0: whoever holds it.
std::optional<BuyOrder> find_order(const Held& db, std::int64_t order_id, std::int64_t member_id) {
    Statement q(db, std::string(kOrderColumns) +
                        "WHERE id = ?1 AND (?2 = 0 OR member_id = ?2) AND status <> 'open'");
    q.bind(1, order_id).bind(2, member_id);
    if (!q.next()) return std::nullopt;
    return read_order(q);
}

std::optional<BuyOrder> find_open_order(const Held& db, std::int64_t order_id) {
    Statement q(db, std::string(kOrderColumns) + "WHERE id = ?1 AND status = 'open'");
    q.bind(1, order_id);
    if (!q.next()) return std::nullopt;
    return read_order(q);
}

DayUsage usage_of(const Held& db, std::int64_t member_id, std::int64_t since) {
    Statement q(db, "SELECT COUNT(*), COALESCE(SUM(amount), 0) FROM orders WHERE member_id = ?1 "
                    "AND taken_at >= ?2 AND status <> 'cancelled'");
    q.bind(1, member_id).bind(2, since);
    if (!q.next()) return {};
    return {q.integer(0), q.integer(1)};
}

// Only unpaid orders count: the cap stops a member from holding orders back
// from others, and a paid one waiting for its check holds nothing back.
std::int64_t count_unpaid(const Held& db, std::int64_t member_id) {
    Statement q(db, "SELECT COUNT(*) FROM orders WHERE member_id = ?1 AND status = 'pending'");
    q.bind(1, member_id);
    return q.next() ? q.integer(0) : 0;
}

// The order's scenario and the polls counted so far; an order without a mode has none yet.
bool write_scenario(const Held& db, const BuyOrder& o) {
    if (o.scenario.mode.empty()) return true;
    Statement q(db, "INSERT INTO order_scenarios (order_id, mode, polls, outcome, fail_msg, "
                    "polls_done) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (order_id) DO "
                    "UPDATE SET mode = excluded.mode, polls = excluded.polls, outcome = "
                    "excluded.outcome, fail_msg = excluded.fail_msg, polls_done = "
                    "excluded.polls_done");
    q.bind(1, o.id).bind(2, o.scenario.mode).bind(3, std::int64_t{o.scenario.polls});
    q.bind(4, o.scenario.outcome).bind(5, o.scenario.msg).bind(6, std::int64_t{o.polls_done});
    return q.run();
}

// Writes the order's changing fields, only while it still has the status it was read with.
bool write_state(const Held& db, const BuyOrder& o, const std::string& expected_status) {
    Statement q(db, "UPDATE orders SET member_id = NULLIF(?2, 0), status = ?3, taken_at = ?4, "
                    "txid = ?5, reason = ?6, chk_msg = ?7 WHERE id = ?1 AND status = ?8");
    q.bind(1, o.id).bind(2, o.member_id).bind(3, o.status).bind(4, o.taken_at).bind(5, o.txid);
    q.bind(6, o.reason).bind(7, o.chk_msg).bind(8, expected_status);
    return changes_one_row(db, q) && write_scenario(db, o);
}

std::int64_t referrer_of(const Held& db, std::int64_t member_id) {
    Statement q(db, "SELECT COALESCE(referrer_id, 0) FROM members WHERE id = ?1");
    q.bind(1, member_id);
    return q.next() ? q.integer(0) : 0;
}

// The member's referrer earns the level-1 rate of the amount, that referrer's own referrer the
// level-2 rate, each as a ledger entry of its own.
bool pay_commissions(const Held& db, const BuyOrder& o, const CommissionRates& rates,
                     std::int64_t now) {
    std::int64_t below = o.member_id;
    for (const double rate : {rates.l1, rates.l2}) {
        const std::int64_t referrer = referrer_of(db, below);
        if (referrer == 0) return true;
        const Micros commission = commission_of(o.amount, rate);
        const LedgerEntry entry{commission, kCommissionLedgerType, commission, now,
                                "commission, order #" + std::to_string(o.id)};
        if (commission > 0 && !credit_within(db, referrer, entry)) return false;
        below = referrer;
    }
    return true;
}

// Completes an order read with `expected_status`: written, credited with amount plus reward (one
// ledger entry whose profit is the reward) and its commissions paid, or none of it.
bool complete(const Held& db, BuyOrder& o, const std::string& expected_status,
              const CommissionRates& rates, std::int64_t now) {
    o.status = "done";
    o.chk_msg.clear();
    const LedgerEntry credit{o.amount + o.reward, kTaskLedgerType, o.reward, now,
                             "order #" + std::to_string(o.id)};
    return write_state(db, o, expected_status) && credit_within(db, o.member_id, credit) &&
           pay_commissions(db, o, rates, now);
}

std::string confirmations_text(int done, int needed) {
    return "Waiting for confirmations (" + std::to_string(done) + "/" + std::to_string(needed) +
           ")";
}

// Counts one poll of a checking order and ends it after its scenario's number of polls.
bool advance_check(const Held& db, BuyOrder& o, const CommissionRates& rates, std::int64_t now) {
    ++o.polls_done;
    if (o.polls_done < o.scenario.polls) {
        o.chk_msg = confirmations_text(o.polls_done, o.scenario.polls);
        return write_state(db, o, "checking");
    }
    if (o.scenario.outcome != "failed") return complete(db, o, "checking", rates, now);
    o.status = "failed";
    o.chk_msg = o.scenario.msg.empty() ? kCheckFailedText : o.scenario.msg;
    o.reason = o.chk_msg;
    return write_state(db, o, "checking");
}

OrderStep step_error(OrderError error) {
    return {error, {}};
}

} // namespace

std::int64_t OrdersStore::next_id() {
    const Held db = connection_.hold();
    Statement q(db, "SELECT MAX((SELECT COALESCE(MAX(id), 0) FROM orders), COALESCE((SELECT seq "
                    "FROM sqlite_sequence WHERE name = 'orders'), 0)) + 1");
    return q.next() ? q.integer(0) : 1;
}

std::optional<std::int64_t> OrdersStore::insert(const BuyOrder& o) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return std::nullopt;
    Statement q(db, "INSERT INTO orders (id, member_id, method, amount, reward, status, address, "
                    "minutes, taken_at, txid, reason, detail, chk_msg) VALUES (NULLIF(?1, 0), "
                    "NULLIF(?2, 0), ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    q.bind(1, o.id).bind(2, o.member_id).bind(3, o.method).bind(4, o.amount).bind(5, o.reward);
    q.bind(6, o.status).bind(7, o.address).bind(8, std::int64_t{o.minutes}).bind(9, o.taken_at);
    q.bind(10, o.txid).bind(11, o.reason).bind(12, o.detail).bind(13, o.chk_msg);
    if (!q.run()) return std::nullopt;
    BuyOrder stored = o;
    stored.id = db.last_insert_id();
    if (!write_scenario(db, stored) || !tx.commit()) return std::nullopt;
    return stored.id;
}

std::vector<BuyOrder> OrdersStore::open_orders() {
    const Held db = connection_.hold();
    Statement q(db, std::string(kOrderColumns) + "WHERE status = 'open' ORDER BY amount, id");
    return read_orders(q);
}

std::optional<BuyOrder> OrdersStore::by_id(std::int64_t order_id) {
    const Held db = connection_.hold();
    Statement q(db, std::string(kOrderColumns) + "WHERE id = ?1");
    q.bind(1, order_id);
    if (!q.next()) return std::nullopt;
    return read_order(q);
}

std::vector<BuyOrder> OrdersStore::of_member(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(db, std::string(kOrderColumns) + "WHERE member_id = ?1 AND status <> 'open' "
                                                 "ORDER BY taken_at DESC, id DESC");
    q.bind(1, member_id);
    return read_orders(q);
}

DayUsage OrdersStore::usage_since(std::int64_t member_id, std::int64_t since) {
    const Held db = connection_.hold();
    return usage_of(db, member_id, since);
}

TakeResult OrdersStore::take(std::int64_t member_id, std::int64_t order_id,
                             const TakeRules& rules) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return TakeResult::failed;
    auto order = find_open_order(db, order_id);
    if (!order) return TakeResult::gone;
    const DayUsage used = usage_of(db, member_id, rules.day_start);
    if (rules.limits.tasks > 0 && used.tasks >= rules.limits.tasks) return TakeResult::count_limit;
    if (rules.limits.amount > 0 && used.amount + order->amount > rules.limits.amount)
        return TakeResult::amount_limit;
    if (count_unpaid(db, member_id) >= rules.max_in_progress)
        return TakeResult::too_many_in_progress;
    order->member_id = member_id;
    order->status = "pending";
    order->taken_at = rules.now;
    if (order->scenario.mode.empty()) order->scenario = rules.scenario;
    if (!write_state(db, *order, "open") || !tx.commit()) return TakeResult::failed;
    return TakeResult::taken;
}

OrderStep OrdersStore::confirm(std::int64_t member_id, std::int64_t order_id,
                               const std::string& txid, const TaskScenario& fallback,
                               const CommissionRates& rates, std::int64_t now) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return step_error(OrderError::failed);
    auto order = find_order(db, order_id, member_id);
    if (!order) return step_error(OrderError::not_found);
    if (order->status != "pending") return step_error(OrderError::wrong_status);
    if (order->scenario.mode.empty()) order->scenario = fallback;
    order->txid = txid;
    order->polls_done = 0;
    bool written = false;
    if (order->scenario.mode == "done") {
        written = complete(db, *order, "pending", rates, now);
    } else {
        order->status = order->scenario.mode == "review" ? "review" : "checking";
        order->chk_msg = order->status == "checking" ? kVerifyingText : "";
        written = write_state(db, *order, "pending");
    }
    if (!written || !tx.commit()) return step_error(OrderError::failed);
    return {OrderError::none, *order};
}

OrderStep OrdersStore::poll(std::int64_t member_id, std::int64_t order_id,
                            const CommissionRates& rates, std::int64_t now) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return step_error(OrderError::failed);
    auto order = find_order(db, order_id, member_id);
    if (!order) return step_error(OrderError::not_found);
    if (order->status != "checking") return {OrderError::none, *order};
    if (!advance_check(db, *order, rates, now) || !tx.commit())
        return step_error(OrderError::failed);
    return {OrderError::none, *order};
}

OrderStep OrdersStore::cancel(std::int64_t member_id, std::int64_t order_id,
                              const std::string& reason) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return step_error(OrderError::failed);
    auto order = find_order(db, order_id, member_id);
    if (!order) return step_error(OrderError::not_found);
    if (order->status != "pending") return step_error(OrderError::wrong_status);
    order->status = "cancelled";
    order->reason = reason;
    if (!write_state(db, *order, "pending") || !tx.commit()) return step_error(OrderError::failed);
    return {OrderError::none, *order};
}

OrderStep OrdersStore::resolve_review(std::int64_t order_id, bool approve,
                                      const std::string& reason, const CommissionRates& rates,
                                      std::int64_t now) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return step_error(OrderError::failed);
    auto order = find_order(db, order_id, 0);
    if (!order) return step_error(OrderError::not_found);
    if (order->status != "review") return step_error(OrderError::wrong_status);
    bool written = false;
    if (approve) {
        written = complete(db, *order, "review", rates, now);
    } else {
        order->status = "rejected";
        order->reason = reason;
        written = write_state(db, *order, "review");
    }
    if (!written || !tx.commit()) return step_error(OrderError::failed);
    return {OrderError::none, *order};
}

bool OrdersStore::set_scenario(std::int64_t order_id, const TaskScenario& s) {
    const Held db = connection_.hold();
    Transaction tx(db);
    Statement exists(db, "SELECT 1 FROM orders WHERE id = ?1");
    exists.bind(1, order_id);
    if (!tx.ok() || !exists.next()) return false;
    Statement q(db, "INSERT INTO order_scenarios (order_id, mode, polls, outcome, fail_msg) "
                    "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (order_id) DO UPDATE SET mode = "
                    "excluded.mode, polls = excluded.polls, outcome = excluded.outcome, "
                    "fail_msg = excluded.fail_msg");
    q.bind(1, order_id).bind(2, s.mode).bind(3, std::int64_t{s.polls}).bind(4, s.outcome);
    q.bind(5, s.msg);
    return q.run() && tx.commit();
}

DailyLimits OrdersStore::limits(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(db, "SELECT tasks, amount FROM order_settings WHERE member_id = ?1");
    q.bind(1, member_id);
    if (!q.next()) return {};
    return {q.integer(0), q.integer(1)};
}

bool OrdersStore::set_limits(std::int64_t member_id, const DailyLimits& limits) {
    const Held db = connection_.hold();
    Statement q(db, "INSERT INTO order_settings (member_id, tasks, amount, waiting) VALUES (?1, "
                    "?2, ?3, 0) ON CONFLICT(member_id) DO UPDATE SET tasks = excluded.tasks, "
                    "amount = excluded.amount");
    q.bind(1, member_id).bind(2, limits.tasks).bind(3, limits.amount);
    return changes_one_row(db, q);
}

std::vector<SellOrder> OrdersStore::sells(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(db, std::string(kSellColumns) + "WHERE member_id = ?1 ORDER BY t DESC, id DESC");
    q.bind(1, member_id);
    std::vector<SellOrder> list;
    while (q.next())
        list.push_back(read_sell(q));
    return list;
}

Micros OrdersStore::sell_waiting(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(db, "SELECT waiting FROM order_settings WHERE member_id = ?1");
    q.bind(1, member_id);
    return q.next() ? q.integer(0) : 0;
}

bool OrdersStore::replace_sells(std::int64_t member_id, Micros waiting,
                                const std::vector<SellOrder>& sells) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return false;
    Statement clear(db, "DELETE FROM sells WHERE member_id = ?1");
    if (!clear.bind(1, member_id).run()) return false;
    for (const SellOrder& s : sells) {
        Statement add(db, "INSERT INTO sells (member_id, method, amount, status, reason, txid, "
                          "detail, chk_msg, wallet, t) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                          "?9, ?10)");
        add.bind(1, member_id).bind(2, s.method).bind(3, s.amount).bind(4, s.status);
        add.bind(5, s.reason).bind(6, s.txid).bind(7, s.detail).bind(8, s.chk_msg);
        add.bind(9, s.wallet_json).bind(10, s.time);
        if (!add.run()) return false;
    }
    const DailyLimits defaults;
    Statement keep(db, "INSERT INTO order_settings (member_id, tasks, amount, waiting) VALUES "
                       "(?1, ?2, ?3, ?4) ON CONFLICT(member_id) DO UPDATE SET waiting = "
                       "excluded.waiting");
    keep.bind(1, member_id).bind(2, defaults.tasks).bind(3, defaults.amount).bind(4, waiting);
    return keep.run() && tx.commit();
}

} // namespace zarnel::devserver
