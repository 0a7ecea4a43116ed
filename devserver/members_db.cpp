#include "members_db.h"

namespace zarnel::devserver {

namespace {

constexpr const char* kMemberColumns =
    "SELECT id, email, password_hash, totp_secret, totp_on, balance, invite, "
    "COALESCE(referrer_id, 0), avatar, avatar_id, phone, telegram, pin_hash, is_admin, "
    "default_wallet, created, totp_pending, frozen, banned, reg_ip FROM members WHERE ";

Member read_member(const Statement& row) {
    Member m;
    m.id = row.integer(0);
    m.email = row.text(1);
    m.password_hash = row.text(2);
    m.totp_secret = row.text(3);
    m.totp_on = row.integer(4) != 0;
    m.balance = row.integer(5);
    m.invite = row.text(6);
    m.referrer_id = row.integer(7);
    m.avatar = row.text(8);
    m.avatar_id = row.text(9);
    m.phone = row.text(10);
    m.telegram = row.text(11);
    m.pin_hash = row.text(12);
    m.is_admin = row.integer(13) != 0;
    m.default_wallet = row.integer(14);
    m.created = row.integer(15);
    m.totp_pending = row.text(16);
    m.frozen = row.integer(17) != 0;
    m.banned = row.integer(18) != 0;
    m.reg_ip = row.text(19);
    return m;
}

} // namespace

template <class Value>
std::optional<Member> MembersStore::member_where(const char* where, const Value& value) {
    const Held db = connection_.hold();
    Statement q(db, std::string(kMemberColumns) + where);
    q.bind(1, value);
    if (!q.next()) return std::nullopt;
    return read_member(q);
}

std::optional<Member> MembersStore::by_id(std::int64_t id) {
    return member_where("id = ?1", id);
}

std::optional<Member> MembersStore::by_email(const std::string& email) {
    return member_where("email = ?1", email);
}

std::optional<Member> MembersStore::by_invite(const std::string& invite) {
    return member_where("invite = ?1", invite);
}

bool MembersStore::invite_taken(const std::string& invite) {
    return by_invite(invite).has_value();
}

std::optional<std::int64_t> MembersStore::create(const NewMember& m) {
    const Held db = connection_.hold();
    Statement insert(db, "INSERT INTO members (email, password_hash, invite, totp_secret, "
                         "totp_on, referrer_id, is_admin, reg_ip, created) VALUES (?1, ?2, ?3, "
                         "?4, ?5, NULLIF(?6, 0), ?7, ?8, strftime('%s', 'now'))");
    insert.bind(1, m.email).bind(2, m.password_hash).bind(3, m.invite).bind(4, m.totp_secret);
    insert.bind(5, std::int64_t{m.totp_on}).bind(6, m.referrer_id);
    insert.bind(7, std::int64_t{m.is_admin}).bind(8, m.reg_ip);
    if (!insert.run()) return std::nullopt;
    return db.last_insert_id();
}

bool MembersStore::set_avatar(std::int64_t member_id, const std::string& avatar_id,
                              const std::string& url) {
    const Held db = connection_.hold();
    Statement q(db, "UPDATE members SET avatar_id = ?2, avatar = ?3 WHERE id = ?1");
    q.bind(1, member_id).bind(2, avatar_id).bind(3, url);
    return changes_one_row(db, q);
}

bool MembersStore::set_contact(std::int64_t member_id, Contact field, const std::string& value) {
    const Held db = connection_.hold();
    Statement q(db, field == Contact::phone ? "UPDATE members SET phone = ?2 WHERE id = ?1"
                                            : "UPDATE members SET telegram = ?2 WHERE id = ?1");
    q.bind(1, member_id).bind(2, value);
    return changes_one_row(db, q);
}

bool MembersStore::set_pin_hash(std::int64_t member_id, const std::string& pin_hash) {
    const Held db = connection_.hold();
    Statement q(db, "UPDATE members SET pin_hash = ?2 WHERE id = ?1");
    q.bind(1, member_id).bind(2, pin_hash);
    return changes_one_row(db, q);
}

bool MembersStore::replace_pin_hash(std::int64_t member_id, const std::string& expected,
                                    const std::string& pin_hash) {
    const Held db = connection_.hold();
    Statement q(db, "UPDATE members SET pin_hash = ?3 WHERE id = ?1 AND pin_hash = ?2");
    q.bind(1, member_id).bind(2, expected).bind(3, pin_hash);
    return changes_one_row(db, q);
}

bool MembersStore::replace_password_hash(std::int64_t member_id, const std::string& expected,
                                         const std::string& password_hash) {
    const Held db = connection_.hold();
    Statement q(db, "UPDATE members SET password_hash = ?3 WHERE id = ?1 AND password_hash = ?2");
    q.bind(1, member_id).bind(2, expected).bind(3, password_hash);
    return changes_one_row(db, q);
}

bool MembersStore::freeze(std::int64_t member_id) {
    const Held db = connection_.hold();
    Transaction tx(db);
    Statement freeze(db, "UPDATE members SET frozen = 1 WHERE id = ?1");
    freeze.bind(1, member_id);
    Statement sessions(db, "DELETE FROM sessions WHERE member_id = ?1");
    sessions.bind(1, member_id);
    Statement push(db, "DELETE FROM push_tokens WHERE member_id = ?1");
    push.bind(1, member_id);
    return tx.ok() && changes_one_row(db, freeze) && sessions.run() && push.run() && tx.commit();
}

bool MembersStore::set_banned(std::int64_t member_id, bool banned) {
    const Held db = connection_.hold();
    Statement q(db, "UPDATE members SET banned = ?2 WHERE id = ?1");
    q.bind(1, member_id).bind(2, std::int64_t{banned});
    return changes_one_row(db, q);
}

bool MembersStore::set_admin(std::int64_t member_id, bool admin) {
    const Held db = connection_.hold();
    Statement q(db, "UPDATE members SET is_admin = ?2 WHERE id = ?1");
    q.bind(1, member_id).bind(2, std::int64_t{admin});
    return changes_one_row(db, q);
}

bool MembersStore::set_totp_pending(std::int64_t member_id, const std::string& secret) {
    const Held db = connection_.hold();
    Statement q(db, "UPDATE members SET totp_pending = ?2 WHERE id = ?1 AND totp_on = 0");
    q.bind(1, member_id).bind(2, secret);
    return changes_one_row(db, q);
}

bool MembersStore::enable_totp(std::int64_t member_id, const std::string& pending,
                               std::int64_t step) {
    const Held db = connection_.hold();
    Statement q(db, "UPDATE members SET totp_secret = totp_pending, totp_pending = '', "
                    "totp_on = 1, totp_last_step = ?3 WHERE id = ?1 AND totp_on = 0 AND "
                    "totp_pending = ?2 AND totp_pending != ''");
    q.bind(1, member_id).bind(2, pending).bind(3, step);
    return changes_one_row(db, q);
}

bool MembersStore::disable_totp(std::int64_t member_id, const std::string& secret) {
    const Held db = connection_.hold();
    Statement q(db, "UPDATE members SET totp_on = 0, totp_secret = '', totp_pending = '', "
                    "totp_last_step = 0 WHERE id = ?1 AND totp_on = 1 AND totp_secret = ?2");
    q.bind(1, member_id).bind(2, secret);
    return changes_one_row(db, q);
}

bool MembersStore::use_totp_step(std::int64_t member_id, std::int64_t step) {
    const Held db = connection_.hold();
    Statement q(db, "UPDATE members SET totp_last_step = ?2 WHERE id = ?1 AND totp_last_step < ?2");
    q.bind(1, member_id).bind(2, step);
    return changes_one_row(db, q);
}

bool MembersStore::forget_totp_steps(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(db, "UPDATE members SET totp_last_step = 0 WHERE id = ?1");
    q.bind(1, member_id);
    return changes_one_row(db, q);
}

} // namespace zarnel::devserver
