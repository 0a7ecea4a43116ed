/*
 * Keeps a member's balance and its history in step, and reads that history back as a list or as
 * totals. Each store method holds the connection for its whole run; the free function works under
 * a hold its caller already has.
 */
#include "ledger_db.h"

namespace zarnel::devserver {

// Opens no transaction itself: on false the caller must not commit, as the entry may already be
// inserted.
bool credit_within(const Held& db, std::int64_t member_id, const LedgerEntry& e) {
    Statement entry(db, "INSERT INTO ledger (member_id, amount, type, profit, t, note) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    entry.bind(1, member_id).bind(2, e.amount).bind(3, e.type).bind(4, e.profit).bind(5, e.t);
    entry.bind(6, e.note);
    Statement balance(db, "UPDATE members SET balance = balance + ?2 WHERE id = ?1");
    balance.bind(1, member_id).bind(2, e.amount);
    return entry.run() && changes_one_row(db, balance);
}

bool LedgerStore::credit(std::int64_t member_id, const LedgerEntry& e) {
    const Held db = connection_.hold();
    Transaction tx(db);
    // The chain stops at the first failure, so commit is reached only after both writes succeeded.
    return tx.ok() && credit_within(db, member_id, e) && tx.commit();
}

std::vector<LedgerEntry> LedgerStore::entries(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(db, "SELECT amount, type, profit, t, note FROM ledger WHERE member_id = ?1 "
                    "ORDER BY t DESC, id DESC");
    q.bind(1, member_id);
    std::vector<LedgerEntry> list;
    while (q.next())
        list.push_back({q.integer(0), q.text(1), q.integer(2), q.integer(3), q.text(4)});
    return list;
}

DayStats LedgerStore::stats_since(std::int64_t member_id, std::int64_t since) {
    const Held db = connection_.hold();
    // The comparison yields 1 or 0, so its sum counts tasks, while profit is summed over every
    // type. COALESCE turns the NULL sum of no rows into 0.
    Statement q(db, "SELECT COALESCE(SUM(type = 'task'), 0), COALESCE(SUM(profit), 0) "
                    "FROM ledger WHERE member_id = ?1 AND t >= ?2");
    q.bind(1, member_id).bind(2, since);
    if (!q.next()) return {};
    return {q.integer(0), q.integer(1)};
}

} // namespace zarnel::devserver
