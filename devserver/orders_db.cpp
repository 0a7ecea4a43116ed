// Storage of buy and sell orders. Each step reads the order, decides and writes it back inside
// one transaction under the connection's mutex, and the write is conditional on the status it
// read: a second take, poll or approval finds the order moved on and changes nothing.
#include "db.h"
#include "sql.h"

namespace zarnel::devserver {

namespace {

constexpr const char* kOrderColumns =
    "SELECT id, COALESCE(member_id, 0), method, amount, reward, status, address, minutes, "
    "taken_at, txid, reason, detail, chk_msg, mode, polls, outcome, fail_msg, polls_done "
    "FROM orders ";
constexpr const char* kSellColumns =
    "SELECT id, method, amount, status, reason, txid, detail, chk_msg, wallet, t FROM sells ";

constexpr const char* kVerifyingText = "Verifying on the blockchain";
constexpr const char* kCheckFailedText = "Transaction not found on the blockchain";
constexpr const char* kTaskLedgerType = "task";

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

// `member_id` 0: whoever holds it.
std::optional<BuyOrder> find_order(sqlite3* db, std::int64_t order_id, std::int64_t member_id) {
    Statement q(db, (std::string(kOrderColumns) +
                     "WHERE id = ?1 AND (?2 = 0 OR member_id = ?2) AND status <> 'open'")
                        .c_str());
    q.bind(1, order_id).bind(2, member_id);
    if (!q.next()) return std::nullopt;
    return read_order(q);
}

std::optional<BuyOrder> find_open_order(sqlite3* db, std::int64_t order_id) {
    Statement q(db, (std::string(kOrderColumns) + "WHERE id = ?1 AND status = 'open'").c_str());
    q.bind(1, order_id);
    if (!q.next()) return std::nullopt;
    return read_order(q);
}

DayUsage usage_locked(sqlite3* db, std::int64_t member_id, std::int64_t since) {
    Statement q(db, "SELECT COUNT(*), COALESCE(SUM(amount), 0) FROM orders WHERE member_id = ?1 "
                    "AND taken_at >= ?2 AND status <> 'cancelled'");
    q.bind(1, member_id).bind(2, since);
    if (!q.next()) return {};
    return {q.integer(0), q.integer(1)};
}

// Only unpaid orders count: the cap stops a member from holding orders back
// from others, and a paid one waiting for its check holds nothing back.
std::int64_t count_unpaid(sqlite3* db, std::int64_t member_id) {
    Statement q(db, "SELECT COUNT(*) FROM orders WHERE member_id = ?1 AND status = 'pending'");
    q.bind(1, member_id);
    return q.next() ? q.integer(0) : 0;
}

// Writes the order's changing fields, only while it still has the status it was read with.
bool write_state(sqlite3* db, const BuyOrder& o, const std::string& expected_status) {
    Statement q(db, "UPDATE orders SET member_id = NULLIF(?2, 0), status = ?3, taken_at = ?4, "
                    "txid = ?5, reason = ?6, chk_msg = ?7, mode = ?8, polls = ?9, outcome = ?10, "
                    "fail_msg = ?11, polls_done = ?12 WHERE id = ?1 AND status = ?13");
    q.bind(1, o.id).bind(2, o.member_id).bind(3, o.status).bind(4, o.taken_at).bind(5, o.txid);
    q.bind(6, o.reason).bind(7, o.chk_msg).bind(8, o.scenario.mode);
    q.bind(9, std::int64_t{o.scenario.polls}).bind(10, o.scenario.outcome);
    q.bind(11, o.scenario.msg).bind(12, std::int64_t{o.polls_done}).bind(13, expected_status);
    return q.run() && sqlite3_changes(db) == 1;
}

// The amount and the reward go to the balance, with one ledger entry whose profit is the reward.
bool credit_completed(sqlite3* db, const BuyOrder& o, std::int64_t now) {
    Statement entry(db, "INSERT INTO ledger (member_id, amount, type, profit, t, note) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    entry.bind(1, o.member_id).bind(2, o.amount + o.reward).bind(3, std::string(kTaskLedgerType));
    entry.bind(4, o.reward).bind(5, now).bind(6, "order #" + std::to_string(o.id));
    Statement balance(db, "UPDATE members SET balance = balance + ?2 WHERE id = ?1");
    balance.bind(1, o.member_id).bind(2, o.amount + o.reward);
    return entry.run() && balance.run() && sqlite3_changes(db) == 1;
}

// Completes an order read with `expected_status`: written and credited, or neither.
bool complete(sqlite3* db, BuyOrder& o, const std::string& expected_status, std::int64_t now) {
    o.status = "done";
    o.chk_msg.clear();
    return write_state(db, o, expected_status) && credit_completed(db, o, now);
}

std::string confirmations_text(int done, int needed) {
    return "Waiting for confirmations (" + std::to_string(done) + "/" + std::to_string(needed) +
           ")";
}

// Counts one poll of a checking order and ends it after its scenario's number of polls.
bool advance_check(sqlite3* db, BuyOrder& o, std::int64_t now) {
    ++o.polls_done;
    if (o.polls_done < o.scenario.polls) {
        o.chk_msg = confirmations_text(o.polls_done, o.scenario.polls);
        return write_state(db, o, "checking");
    }
    if (o.scenario.outcome != "failed") return complete(db, o, "checking", now);
    o.status = "failed";
    o.chk_msg = o.scenario.msg.empty() ? kCheckFailedText : o.scenario.msg;
    o.reason = o.chk_msg;
    return write_state(db, o, "checking");
}

OrderStep step_error(OrderError error) {
    return {error, {}};
}

} // namespace

std::int64_t Db::next_order_id() {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT MAX((SELECT COALESCE(MAX(id), 0) FROM orders), COALESCE((SELECT seq "
                     "FROM sqlite_sequence WHERE name = 'orders'), 0)) + 1");
    return q.next() ? q.integer(0) : 1;
}

std::optional<std::int64_t> Db::insert_order(const BuyOrder& o) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "INSERT INTO orders (id, member_id, method, amount, reward, status, address, "
                     "minutes, taken_at, txid, reason, detail, chk_msg, mode, polls, outcome, "
                     "fail_msg, polls_done) VALUES (NULLIF(?1, 0), NULLIF(?2, 0), ?3, ?4, ?5, ?6, "
                     "?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)");
    q.bind(1, o.id).bind(2, o.member_id).bind(3, o.method).bind(4, o.amount).bind(5, o.reward);
    q.bind(6, o.status).bind(7, o.address).bind(8, std::int64_t{o.minutes}).bind(9, o.taken_at);
    q.bind(10, o.txid).bind(11, o.reason).bind(12, o.detail).bind(13, o.chk_msg);
    q.bind(14, o.scenario.mode).bind(15, std::int64_t{o.scenario.polls});
    q.bind(16, o.scenario.outcome).bind(17, o.scenario.msg).bind(18, std::int64_t{o.polls_done});
    if (!q.run()) return std::nullopt;
    return sqlite3_last_insert_rowid(db_);
}

std::vector<BuyOrder> Db::open_orders() {
    std::lock_guard lock(mutex_);
    Statement q(db_,
                (std::string(kOrderColumns) + "WHERE status = 'open' ORDER BY amount, id").c_str());
    std::vector<BuyOrder> list;
    while (q.next())
        list.push_back(read_order(q));
    return list;
}

std::optional<BuyOrder> Db::order_by_id(std::int64_t order_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, (std::string(kOrderColumns) + "WHERE id = ?1").c_str());
    q.bind(1, order_id);
    if (!q.next()) return std::nullopt;
    return read_order(q);
}

std::vector<BuyOrder> Db::member_orders(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, (std::string(kOrderColumns) + "WHERE member_id = ?1 AND status <> 'open' "
                                                   "ORDER BY taken_at DESC, id DESC")
                         .c_str());
    q.bind(1, member_id);
    std::vector<BuyOrder> list;
    while (q.next())
        list.push_back(read_order(q));
    return list;
}

DayUsage Db::usage_since(std::int64_t member_id, std::int64_t since) {
    std::lock_guard lock(mutex_);
    return usage_locked(db_, member_id, since);
}

TakeResult Db::take_order(std::int64_t member_id, std::int64_t order_id, const TakeRules& rules) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.ok()) return TakeResult::failed;
    auto order = find_open_order(db_, order_id);
    if (!order) return TakeResult::gone;
    const DayUsage used = usage_locked(db_, member_id, rules.day_start);
    if (rules.limits.tasks > 0 && used.tasks >= rules.limits.tasks) return TakeResult::count_limit;
    if (rules.limits.amount > 0 && used.amount + order->amount > rules.limits.amount)
        return TakeResult::amount_limit;
    if (count_unpaid(db_, member_id) >= rules.max_in_progress)
        return TakeResult::too_many_in_progress;
    order->member_id = member_id;
    order->status = "pending";
    order->taken_at = rules.now;
    if (order->scenario.mode.empty()) order->scenario = rules.scenario;
    if (!write_state(db_, *order, "open") || !tx.commit()) return TakeResult::failed;
    return TakeResult::taken;
}

OrderStep Db::confirm_order(std::int64_t member_id, std::int64_t order_id, const std::string& txid,
                            const TaskScenario& fallback, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.ok()) return step_error(OrderError::failed);
    auto order = find_order(db_, order_id, member_id);
    if (!order) return step_error(OrderError::not_found);
    if (order->status != "pending") return step_error(OrderError::wrong_status);
    if (order->scenario.mode.empty()) order->scenario = fallback;
    order->txid = txid;
    order->polls_done = 0;
    bool written = false;
    if (order->scenario.mode == "done") {
        written = complete(db_, *order, "pending", now);
    } else {
        order->status = order->scenario.mode == "review" ? "review" : "checking";
        order->chk_msg = order->status == "checking" ? kVerifyingText : "";
        written = write_state(db_, *order, "pending");
    }
    if (!written || !tx.commit()) return step_error(OrderError::failed);
    return {OrderError::none, *order};
}

OrderStep Db::poll_order(std::int64_t member_id, std::int64_t order_id, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.ok()) return step_error(OrderError::failed);
    auto order = find_order(db_, order_id, member_id);
    if (!order) return step_error(OrderError::not_found);
    if (order->status != "checking") return {OrderError::none, *order};
    if (!advance_check(db_, *order, now) || !tx.commit()) return step_error(OrderError::failed);
    return {OrderError::none, *order};
}

OrderStep Db::cancel_order(std::int64_t member_id, std::int64_t order_id,
                           const std::string& reason) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.ok()) return step_error(OrderError::failed);
    auto order = find_order(db_, order_id, member_id);
    if (!order) return step_error(OrderError::not_found);
    if (order->status != "pending") return step_error(OrderError::wrong_status);
    order->status = "cancelled";
    order->reason = reason;
    if (!write_state(db_, *order, "pending") || !tx.commit()) return step_error(OrderError::failed);
    return {OrderError::none, *order};
}

OrderStep Db::resolve_review(std::int64_t order_id, bool approve, const std::string& reason,
                             std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.ok()) return step_error(OrderError::failed);
    auto order = find_order(db_, order_id, 0);
    if (!order) return step_error(OrderError::not_found);
    if (order->status != "review") return step_error(OrderError::wrong_status);
    bool written = false;
    if (approve) {
        written = complete(db_, *order, "review", now);
    } else {
        order->status = "rejected";
        order->reason = reason;
        written = write_state(db_, *order, "review");
    }
    if (!written || !tx.commit()) return step_error(OrderError::failed);
    return {OrderError::none, *order};
}

bool Db::set_order_scenario(std::int64_t order_id, const TaskScenario& s) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "UPDATE orders SET mode = ?2, polls = ?3, outcome = ?4, fail_msg = ?5 "
                     "WHERE id = ?1");
    q.bind(1, order_id).bind(2, s.mode).bind(3, std::int64_t{s.polls}).bind(4, s.outcome);
    q.bind(5, s.msg);
    return q.run() && sqlite3_changes(db_) == 1;
}

DailyLimits Db::daily_limits(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT tasks, amount FROM order_settings WHERE member_id = ?1");
    q.bind(1, member_id);
    if (!q.next()) return {};
    return {q.integer(0), q.integer(1)};
}

bool Db::set_daily_limits(std::int64_t member_id, const DailyLimits& limits) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "INSERT INTO order_settings (member_id, tasks, amount, waiting) VALUES (?1, "
                     "?2, ?3, 0) ON CONFLICT(member_id) DO UPDATE SET tasks = excluded.tasks, "
                     "amount = excluded.amount");
    q.bind(1, member_id).bind(2, limits.tasks).bind(3, limits.amount);
    return q.run() && sqlite3_changes(db_) == 1;
}

std::vector<SellOrder> Db::sell_orders(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    Statement q(
        db_, (std::string(kSellColumns) + "WHERE member_id = ?1 ORDER BY t DESC, id DESC").c_str());
    q.bind(1, member_id);
    std::vector<SellOrder> list;
    while (q.next())
        list.push_back(read_sell(q));
    return list;
}

Micros Db::sell_waiting(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT waiting FROM order_settings WHERE member_id = ?1");
    q.bind(1, member_id);
    return q.next() ? q.integer(0) : 0;
}

bool Db::replace_sells(std::int64_t member_id, Micros waiting,
                       const std::vector<SellOrder>& sells) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.ok()) return false;
    Statement clear(db_, "DELETE FROM sells WHERE member_id = ?1");
    if (!clear.bind(1, member_id).run()) return false;
    for (const SellOrder& s : sells) {
        Statement add(db_, "INSERT INTO sells (member_id, method, amount, status, reason, txid, "
                           "detail, chk_msg, wallet, t) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                           "?9, ?10)");
        add.bind(1, member_id).bind(2, s.method).bind(3, s.amount).bind(4, s.status);
        add.bind(5, s.reason).bind(6, s.txid).bind(7, s.detail).bind(8, s.chk_msg);
        add.bind(9, s.wallet_json).bind(10, s.time);
        if (!add.run()) return false;
    }
    const DailyLimits defaults;
    Statement keep(db_, "INSERT INTO order_settings (member_id, tasks, amount, waiting) VALUES "
                        "(?1, ?2, ?3, ?4) ON CONFLICT(member_id) DO UPDATE SET waiting = "
                        "excluded.waiting");
    keep.bind(1, member_id).bind(2, defaults.tasks).bind(3, defaults.amount).bind(4, waiting);
    return keep.run() && tx.commit();
}

} // namespace zarnel::devserver
