/*
 * Stores sign-in sessions and address sightings in SQLite, and builds the report of accounts that
 * share an address. A public method holds the connection from its first statement to its return,
 * and the helpers above the class's methods take that same hold as an argument. Sessions are found
 * by token hash and live until the expiry time they were opened with. Sightings keep one row for
 * each pair of member and address, which repeated visits update. The clock is never read here:
 * callers pass `now`, so their times and the stored ones must be in the same unit.
 */
#include "sessions_db.h"

namespace zarnel::devserver {

namespace {

// Shared by open() and replace_all(), which must bind the five values in this order: hash, member,
// device, created, expires.
constexpr const char* kInsertSession =
    "INSERT INTO sessions (token_hash, member_id, device, created, expires) "
    "VALUES (?1, ?2, ?3, ?4, ?5)";

// A member has one sighting row per address, hence DISTINCT: a member seen on three addresses adds
// 1 to `tracked`, not 3. Without a result row the report keeps its zeros.
void read_counts(const Held& db, AddressReport& report) {
    Statement counts(db, "SELECT (SELECT COUNT(DISTINCT member_id) FROM sightings), "
                         "(SELECT COUNT(*) FROM members)");
    if (!counts.next()) return;
    report.tracked = counts.integer(0);
    report.total = counts.integer(1);
}

// The indexes follow the SELECT list in read_group(), so a column added or moved there must be
// changed here too. `wallets` stays empty until read_group() fills it.
SeenAccount read_seen_account(const Statement& row) {
    SeenAccount a;
    a.id = row.integer(0);
    a.email = row.text(1);
    a.balance = row.integer(2);
    a.banned = row.integer(3) != 0;
    a.frozen = row.integer(4) != 0;
    a.created = row.integer(5);
    a.reg_ip = row.text(6);
    a.times_here = row.integer(7);
    a.ref_email = row.text(8);
    a.orders_done = row.integer(9);
    a.last_ip = row.text(10);
    a.last_seen = row.integer(11);
    a.device = row.text(12);
    return a;
}

// The total is counted on its own because the list below is cut off at `max_accounts`.
void read_group(const Held& db, AddressGroup& group, std::size_t max_accounts) {
    Statement count(db, "SELECT COUNT(*) FROM sightings WHERE ip = ?1");
    count.bind(1, group.ip);
    if (count.next()) group.count = count.integer(0);
    // `s` is the member's sighting on this address, and `l` the same member's latest one on any
    // address. The subquery breaks ties on `last_seen` by ip, so `l` adds one row per member and
    // nobody is listed twice. The LEFT JOIN keeps members without a referrer, whose email then
    // reads as empty.
    Statement accounts(
        db, "SELECT m.id, m.email, m.balance, m.banned, m.frozen, m.created, m.reg_ip, "
            "s.times, COALESCE(r.email, ''), "
            "(SELECT COUNT(*) FROM orders o WHERE o.member_id = m.id AND o.status = 'done'), "
            "l.ip, l.last_seen, l.device "
            "FROM sightings s JOIN members m ON m.id = s.member_id "
            "LEFT JOIN members r ON r.id = m.referrer_id "
            "JOIN sightings l ON l.member_id = m.id AND l.ip = (SELECT ip FROM sightings "
            "WHERE member_id = m.id ORDER BY last_seen DESC, ip LIMIT 1) "
            "WHERE s.ip = ?1 ORDER BY s.last_seen DESC, m.id LIMIT ?2");
    accounts.bind(1, group.ip).bind(2, static_cast<std::int64_t>(max_accounts));
    while (accounts.next())
        group.accounts.push_back(read_seen_account(accounts));
    // Uses the hold already taken, with one lookup per listed account, so `max_accounts` bounds
    // this work as well.
    for (SeenAccount& a : group.accounts)
        a.wallets = wallets_of(db, a.id);
}

} // namespace

bool SessionsStore::open(std::int64_t member_id, const std::string& token_hash,
                         const std::string& device, std::int64_t now, std::int64_t expires) {
    const Held db = connection_.hold();
    Statement q(db, kInsertSession);
    q.bind(1, token_hash).bind(2, member_id).bind(3, device).bind(4, now).bind(5, expires);
    return q.run();
}

std::optional<std::int64_t> SessionsStore::member_of(const std::string& token_hash,
                                                     std::int64_t now) {
    const Held db = connection_.hold();
    Statement q(db, "SELECT member_id, expires FROM sessions WHERE token_hash = ?1");
    q.bind(1, token_hash);
    if (!q.next()) return std::nullopt;
    // A session ends at its expiry second itself: with `expires` 1000 it is live at 999 and gone
    // at 1000.
    if (q.integer(1) > now) return q.integer(0);
    Statement drop(db, "DELETE FROM sessions WHERE token_hash = ?1");
    drop.bind(1, token_hash).run();
    return std::nullopt;
}

// The result tells whether the statement ran, not whether such a session existed; replace_all()
// asks changes() for that.
bool SessionsStore::end(const std::string& token_hash) {
    const Held db = connection_.hold();
    Statement q(db, "DELETE FROM sessions WHERE token_hash = ?1");
    q.bind(1, token_hash);
    return q.run();
}

bool SessionsStore::end_all(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(db, "DELETE FROM sessions WHERE member_id = ?1");
    q.bind(1, member_id);
    return q.run();
}

// Counts stored rows without looking at `expires`, so an expired session counts until something
// deletes it.
std::int64_t SessionsStore::count(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(db, "SELECT COUNT(*) FROM sessions WHERE member_id = ?1");
    q.bind(1, member_id);
    return q.next() ? q.integer(0) : 0;
}

SessionSwap SessionsStore::replace_all(std::int64_t member_id, const std::string& old_hash,
                                       const std::string& new_hash, const std::string& device,
                                       std::int64_t now, std::int64_t expires) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return SessionSwap::failed;
    // Deleting the old session is also the check that it is valid: a hash that is unknown, expired
    // or another member's matches no row. Two swaps of the same hash therefore cannot both
    // succeed.
    Statement mine(db, "DELETE FROM sessions WHERE token_hash = ?1 AND member_id = ?2 "
                       "AND expires > ?3");
    mine.bind(1, old_hash).bind(2, member_id).bind(3, now);
    if (!mine.run()) return SessionSwap::failed;
    // Must come before the next statement runs, as changes() speaks of the latest one.
    if (db.changes() != 1) return SessionSwap::stale;
    // Has to run before the insert, or it would delete the new session as well.
    Statement others(db, "DELETE FROM sessions WHERE member_id = ?1");
    others.bind(1, member_id);
    Statement open(db, kInsertSession);
    open.bind(1, new_hash).bind(2, member_id).bind(3, device).bind(4, now).bind(5, expires);
    // The chain stops at the first failure, so the commit is reached only when both statements
    // ran.
    if (others.run() && open.run() && tx.commit()) return SessionSwap::done;
    return SessionSwap::failed;
}

bool SessionsStore::record_sighting(std::int64_t member_id, const std::string& ip,
                                    const std::string& device, std::int64_t now,
                                    std::int64_t times) {
    if (ip.empty() || times < 1) return false;
    const Held db = connection_.hold();
    // On a repeat visit the times only widen the known span. A row with first 100, last 200 and 3
    // times, given `now` 150 and 1 time, keeps 100 and 200 and goes to 4 times. The device text is
    // replaced even then. Note that ?5 stands before ?4 in the list.
    Statement q(db, "INSERT INTO sightings (member_id, ip, first_seen, last_seen, times, device) "
                    "VALUES (?1, ?2, ?3, ?3, ?5, ?4) ON CONFLICT (member_id, ip) DO UPDATE SET "
                    "last_seen = MAX(last_seen, excluded.last_seen), "
                    "first_seen = MIN(first_seen, excluded.first_seen), "
                    "times = times + excluded.times, device = excluded.device");
    q.bind(1, member_id).bind(2, ip).bind(3, now).bind(4, device).bind(5, times);
    return q.run();
}

AddressReport SessionsStore::address_report(std::int64_t member_id, std::size_t max_groups,
                                            std::size_t max_accounts) {
    const Held db = connection_.hold();
    AddressReport report;
    // One read transaction, so the counts and the lists agree.
    Transaction tx(db, Transaction::Kind::read);
    read_counts(db, report);
    Statement mine(db, "SELECT ip FROM sightings WHERE member_id = ?1 "
                       "ORDER BY last_seen DESC, ip LIMIT ?2");
    mine.bind(1, member_id).bind(2, static_cast<std::int64_t>(max_groups));
    while (mine.next())
        report.groups.push_back({mine.text(0), 0, {}});
    for (AddressGroup& group : report.groups)
        read_group(db, group, max_accounts);
    tx.commit();
    return report;
}

} // namespace zarnel::devserver
