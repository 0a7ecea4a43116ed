// The member's profile and security settings, and the addresses requests came from.
#include "db.h"
#include "sql.h"

namespace zarnel::devserver {

namespace {

// Runs an UPDATE of one member row; true when it changed that row.
bool update_one(sqlite3* db, Statement& q) {
    return q.run() && sqlite3_changes(db) == 1;
}

} // namespace

bool Db::set_avatar(std::int64_t member_id, const std::string& avatar_id, const std::string& url) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "UPDATE members SET avatar_id = ?2, avatar = ?3 WHERE id = ?1");
    q.bind(1, member_id).bind(2, avatar_id).bind(3, url);
    return update_one(db_, q);
}

bool Db::set_contact(std::int64_t member_id, Contact field, const std::string& value) {
    std::lock_guard lock(mutex_);
    Statement q(db_, field == Contact::phone ? "UPDATE members SET phone = ?2 WHERE id = ?1"
                                             : "UPDATE members SET telegram = ?2 WHERE id = ?1");
    q.bind(1, member_id).bind(2, value);
    return update_one(db_, q);
}

bool Db::replace_pin_hash(std::int64_t member_id, const std::string& expected,
                          const std::string& pin_hash) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "UPDATE members SET pin_hash = ?3 WHERE id = ?1 AND pin_hash = ?2");
    q.bind(1, member_id).bind(2, expected).bind(3, pin_hash);
    return update_one(db_, q);
}

bool Db::replace_password_hash(std::int64_t member_id, const std::string& expected,
                               const std::string& password_hash) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "UPDATE members SET password_hash = ?3 WHERE id = ?1 AND password_hash = ?2");
    q.bind(1, member_id).bind(2, expected).bind(3, password_hash);
    return update_one(db_, q);
}

bool Db::freeze_member(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    if (!exec("BEGIN IMMEDIATE")) return false;
    Statement freeze(db_, "UPDATE members SET frozen = 1 WHERE id = ?1");
    freeze.bind(1, member_id);
    Statement sessions(db_, "DELETE FROM sessions WHERE member_id = ?1");
    sessions.bind(1, member_id);
    Statement push(db_, "DELETE FROM push_tokens WHERE member_id = ?1");
    push.bind(1, member_id);
    if (update_one(db_, freeze) && sessions.run() && push.run() && exec("COMMIT")) return true;
    exec("ROLLBACK");
    return false;
}

bool Db::set_banned(std::int64_t member_id, bool banned) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "UPDATE members SET banned = ?2 WHERE id = ?1");
    q.bind(1, member_id).bind(2, std::int64_t{banned});
    return update_one(db_, q);
}

bool Db::set_admin(std::int64_t member_id, bool admin) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "UPDATE members SET is_admin = ?2 WHERE id = ?1");
    q.bind(1, member_id).bind(2, std::int64_t{admin});
    return update_one(db_, q);
}

bool Db::set_totp_pending(std::int64_t member_id, const std::string& secret) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "UPDATE members SET totp_pending = ?2 WHERE id = ?1 AND totp_on = 0");
    q.bind(1, member_id).bind(2, secret);
    return update_one(db_, q);
}

bool Db::enable_totp(std::int64_t member_id, const std::string& pending) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "UPDATE members SET totp_secret = totp_pending, totp_pending = '', "
                     "totp_on = 1 WHERE id = ?1 AND totp_on = 0 AND totp_pending = ?2 "
                     "AND totp_pending != ''");
    q.bind(1, member_id).bind(2, pending);
    return update_one(db_, q);
}

bool Db::disable_totp(std::int64_t member_id, const std::string& secret) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "UPDATE members SET totp_on = 0, totp_secret = '', totp_pending = '' "
                     "WHERE id = ?1 AND totp_on = 1 AND totp_secret = ?2");
    q.bind(1, member_id).bind(2, secret);
    return update_one(db_, q);
}

SessionSwap Db::replace_sessions(std::int64_t member_id, const std::string& old_hash,
                                 const std::string& new_hash, const std::string& device,
                                 std::int64_t now, std::int64_t expires) {
    std::lock_guard lock(mutex_);
    if (!exec("BEGIN IMMEDIATE")) return SessionSwap::failed;
    Statement mine(db_, "DELETE FROM sessions WHERE token_hash = ?1 AND member_id = ?2 "
                        "AND expires > ?3");
    mine.bind(1, old_hash).bind(2, member_id).bind(3, now);
    const bool ran = mine.run();
    const bool had_it = ran && sqlite3_changes(db_) == 1;
    Statement others(db_, "DELETE FROM sessions WHERE member_id = ?1");
    others.bind(1, member_id);
    Statement open(db_, "INSERT INTO sessions (token_hash, member_id, device, created, expires) "
                        "VALUES (?1, ?2, ?3, ?4, ?5)");
    open.bind(1, new_hash).bind(2, member_id).bind(3, device).bind(4, now).bind(5, expires);
    if (had_it && others.run() && open.run() && exec("COMMIT")) return SessionSwap::done;
    exec("ROLLBACK");
    return ran && !had_it ? SessionSwap::stale : SessionSwap::failed;
}

bool Db::record_sighting(std::int64_t member_id, const std::string& ip, const std::string& device,
                         std::int64_t now, std::int64_t times) {
    if (ip.empty() || times < 1) return false;
    std::lock_guard lock(mutex_);
    Statement q(db_, "INSERT INTO sightings (member_id, ip, first_seen, last_seen, times, device) "
                     "VALUES (?1, ?2, ?3, ?3, ?5, ?4) ON CONFLICT (member_id, ip) DO UPDATE SET "
                     "last_seen = MAX(last_seen, excluded.last_seen), "
                     "first_seen = MIN(first_seen, excluded.first_seen), "
                     "times = times + excluded.times, device = excluded.device");
    q.bind(1, member_id).bind(2, ip).bind(3, now).bind(4, device).bind(5, times);
    return q.run();
}

AddressReport Db::address_report(std::int64_t member_id, std::size_t max_groups,
                                 std::size_t max_accounts) {
    std::lock_guard lock(mutex_);
    AddressReport report;
    // One read transaction, so the counts and the lists agree.
    exec("BEGIN");
    Statement counts(db_, "SELECT (SELECT COUNT(DISTINCT member_id) FROM sightings), "
                          "(SELECT COUNT(*) FROM members)");
    if (counts.next()) {
        report.tracked = counts.integer(0);
        report.total = counts.integer(1);
    }
    Statement mine(db_, "SELECT ip FROM sightings WHERE member_id = ?1 "
                        "ORDER BY last_seen DESC, ip LIMIT ?2");
    mine.bind(1, member_id).bind(2, static_cast<std::int64_t>(max_groups));
    while (mine.next())
        report.groups.push_back({mine.text(0), 0, {}});
    for (AddressGroup& group : report.groups) {
        Statement count(db_, "SELECT COUNT(*) FROM sightings WHERE ip = ?1");
        count.bind(1, group.ip);
        if (count.next()) group.count = count.integer(0);
        Statement accounts(
            db_, "SELECT m.id, m.email, m.balance, m.banned, m.frozen, m.created, m.reg_ip, "
                 "s.times, COALESCE(r.email, ''), "
                 "(SELECT COUNT(*) FROM orders o WHERE o.member_id = m.id AND o.status = 'done'), "
                 "l.ip, l.last_seen, l.device "
                 "FROM sightings s JOIN members m ON m.id = s.member_id "
                 "LEFT JOIN members r ON r.id = m.referrer_id "
                 "JOIN sightings l ON l.member_id = m.id AND l.ip = (SELECT ip FROM sightings "
                 "WHERE member_id = m.id ORDER BY last_seen DESC, ip LIMIT 1) "
                 "WHERE s.ip = ?1 ORDER BY s.last_seen DESC, m.id LIMIT ?2");
        accounts.bind(1, group.ip).bind(2, static_cast<std::int64_t>(max_accounts));
        while (accounts.next()) {
            SeenAccount a;
            a.id = accounts.integer(0);
            a.email = accounts.text(1);
            a.balance = accounts.integer(2);
            a.banned = accounts.integer(3) != 0;
            a.frozen = accounts.integer(4) != 0;
            a.created = accounts.integer(5);
            a.reg_ip = accounts.text(6);
            a.times_here = accounts.integer(7);
            a.ref_email = accounts.text(8);
            a.orders_done = accounts.integer(9);
            a.last_ip = accounts.text(10);
            a.last_seen = accounts.integer(11);
            a.device = accounts.text(12);
            group.accounts.push_back(std::move(a));
        }
        for (SeenAccount& a : group.accounts) {
            Statement wallets(db_, "SELECT id, type, name, address FROM wallets "
                                   "WHERE member_id = ?1 ORDER BY id");
            wallets.bind(1, a.id);
            while (wallets.next())
                a.wallets.push_back(
                    {wallets.integer(0), wallets.text(1), wallets.text(2), wallets.text(3)});
        }
    }
    exec("COMMIT");
    return report;
}

} // namespace zarnel::devserver
