#include "db.h"

#include "private_files.h"
#include "sql.h"

namespace zarnel::devserver {

namespace {

constexpr const char* kSchema = R"sql(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS members (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    totp_secret TEXT NOT NULL DEFAULT '',
    totp_on INTEGER NOT NULL DEFAULT 0,
    balance INTEGER NOT NULL DEFAULT 0,
    invite TEXT NOT NULL UNIQUE COLLATE NOCASE,
    referrer_id INTEGER REFERENCES members(id),
    avatar TEXT NOT NULL DEFAULT '',
    avatar_id TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    telegram TEXT NOT NULL DEFAULT '',
    pin_hash TEXT NOT NULL DEFAULT '',
    is_admin INTEGER NOT NULL DEFAULT 0,
    default_wallet INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL,
    totp_pending TEXT NOT NULL DEFAULT '',
    frozen INTEGER NOT NULL DEFAULT 0,
    banned INTEGER NOT NULL DEFAULT 0,
    reg_ip TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS sessions (
    token_hash TEXT PRIMARY KEY,
    member_id INTEGER NOT NULL REFERENCES members(id),
    device TEXT NOT NULL DEFAULT '',
    created INTEGER NOT NULL,
    expires INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_member ON sessions(member_id);
CREATE TABLE IF NOT EXISTS ledger (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL REFERENCES members(id),
    amount INTEGER NOT NULL,
    type TEXT NOT NULL,
    profit INTEGER NOT NULL DEFAULT 0,
    t INTEGER NOT NULL,
    note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ledger_member_t ON ledger(member_id, t);
CREATE TABLE IF NOT EXISTS push_tokens (
    member_id INTEGER NOT NULL REFERENCES members(id),
    token TEXT NOT NULL,
    created INTEGER NOT NULL,
    PRIMARY KEY (member_id, token)
);
CREATE TABLE IF NOT EXISTS wallets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL REFERENCES members(id),
    type TEXT NOT NULL,
    name TEXT NOT NULL,
    address TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS orders (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER REFERENCES members(id),
    method TEXT NOT NULL,
    amount INTEGER NOT NULL,
    reward INTEGER NOT NULL,
    status TEXT NOT NULL,
    address TEXT NOT NULL DEFAULT '',
    minutes INTEGER NOT NULL DEFAULT 30,
    taken_at INTEGER NOT NULL DEFAULT 0,
    txid TEXT NOT NULL DEFAULT '',
    reason TEXT NOT NULL DEFAULT '',
    detail TEXT NOT NULL DEFAULT '',
    chk_msg TEXT NOT NULL DEFAULT '',
    mode TEXT NOT NULL DEFAULT '',
    polls INTEGER NOT NULL DEFAULT 0,
    outcome TEXT NOT NULL DEFAULT '',
    fail_msg TEXT NOT NULL DEFAULT '',
    polls_done INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS orders_member ON orders(member_id, taken_at);
CREATE INDEX IF NOT EXISTS orders_status ON orders(status);
CREATE TABLE IF NOT EXISTS sells (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL REFERENCES members(id),
    method TEXT NOT NULL,
    amount INTEGER NOT NULL,
    status TEXT NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    txid TEXT NOT NULL DEFAULT '',
    detail TEXT NOT NULL DEFAULT '',
    chk_msg TEXT NOT NULL DEFAULT '',
    wallet TEXT NOT NULL DEFAULT '',
    t INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sells_member ON sells(member_id, t);
CREATE TABLE IF NOT EXISTS order_settings (
    member_id INTEGER PRIMARY KEY REFERENCES members(id),
    tasks INTEGER NOT NULL,
    amount INTEGER NOT NULL,
    waiting INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS sightings (
    member_id INTEGER NOT NULL REFERENCES members(id),
    ip TEXT NOT NULL,
    first_seen INTEGER NOT NULL,
    last_seen INTEGER NOT NULL,
    times INTEGER NOT NULL DEFAULT 1,
    device TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (member_id, ip)
);
CREATE INDEX IF NOT EXISTS sightings_ip ON sightings(ip, last_seen);
CREATE INDEX IF NOT EXISTS members_referrer ON members(referrer_id);
CREATE TABLE IF NOT EXISTS missions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL REFERENCES members(id),
    title TEXT NOT NULL,
    descr TEXT NOT NULL DEFAULT '',
    type TEXT NOT NULL,
    target INTEGER NOT NULL,
    reward INTEGER NOT NULL,
    starts INTEGER NOT NULL DEFAULT 0,
    expires INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS missions_member ON missions(member_id);
CREATE TABLE IF NOT EXISTS mission_claims (
    mission_id INTEGER PRIMARY KEY REFERENCES missions(id),
    member_id INTEGER NOT NULL REFERENCES members(id),
    t INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS tickets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL REFERENCES members(id),
    subject TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'open',
    created INTEGER NOT NULL,
    updated INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS tickets_member ON tickets(member_id, updated);
CREATE TABLE IF NOT EXISTS ticket_messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ticket_id INTEGER NOT NULL REFERENCES tickets(id),
    from_support INTEGER NOT NULL,
    text TEXT NOT NULL,
    t INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS ticket_messages_ticket ON ticket_messages(ticket_id, id);
CREATE TABLE IF NOT EXISTS notifications (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL REFERENCES members(id),
    title TEXT NOT NULL,
    body TEXT NOT NULL,
    t INTEGER NOT NULL,
    is_read INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS notifications_member ON notifications(member_id, is_read);
CREATE TABLE IF NOT EXISTS announcement (
    only_one INTEGER PRIMARY KEY CHECK (only_one = 1),
    v INTEGER NOT NULL,
    image TEXT NOT NULL,
    title TEXT NOT NULL,
    text TEXT NOT NULL,
    btn TEXT NOT NULL,
    shows INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS announcement_seen (
    member_id INTEGER NOT NULL REFERENCES members(id),
    v INTEGER NOT NULL,
    seen INTEGER NOT NULL,
    PRIMARY KEY (member_id, v)
);
)sql";

// Columns added to tables after state folders already existed: added where missing.
struct AddedColumn {
    const char* table;
    const char* name;
    const char* definition;
};

constexpr AddedColumn kAddedColumns[] = {
    {"members", "totp_pending", "TEXT NOT NULL DEFAULT ''"},
    {"members", "frozen", "INTEGER NOT NULL DEFAULT 0"},
    {"members", "banned", "INTEGER NOT NULL DEFAULT 0"},
    {"members", "reg_ip", "TEXT NOT NULL DEFAULT ''"},
};

constexpr const char* kSchemaVersion = "PRAGMA user_version = 5;";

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

Db::~Db() {
    sqlite3_close(db_);
}

bool Db::open(const std::string& path, std::string& error) {
    std::lock_guard lock(mutex_);
    // Made private before SQLite opens it: SQLite creates the -wal, -shm and -journal files with
    // the mode of the database file.
    if (!ensure_private_file(path)) {
        error = "cannot create " + path + " with mode 0600";
        return false;
    }
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        error = db_ ? sqlite3_errmsg(db_) : "cannot open the database";
        return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    if (!exec("PRAGMA journal_mode = WAL;") || !exec(kSchema) || !add_missing_columns() ||
        !exec(kSchemaVersion)) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool Db::exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Db::add_missing_columns() {
    for (const AddedColumn& column : kAddedColumns) {
        Statement q(db_, (std::string("SELECT COUNT(*) FROM pragma_table_info('") + column.table +
                          "') WHERE name = ?1")
                             .c_str());
        q.bind(1, std::string(column.name));
        if (!q.next()) return false;
        if (q.integer(0) > 0) continue;
        const std::string alter = std::string("ALTER TABLE ") + column.table + " ADD COLUMN " +
                                  column.name + " " + column.definition;
        if (!exec(alter.c_str())) return false;
    }
    return true;
}

template <class Value>
std::optional<Member> Db::member_where(const char* where, const Value& value) {
    std::lock_guard lock(mutex_);
    Statement q(db_, (std::string(kMemberColumns) + where).c_str());
    q.bind(1, value);
    if (!q.next()) return std::nullopt;
    return read_member(q);
}

std::optional<Member> Db::member_by_id(std::int64_t id) {
    return member_where("id = ?1", id);
}

std::optional<Member> Db::member_by_email(const std::string& email) {
    return member_where("email = ?1", email);
}

std::optional<Member> Db::member_by_invite(const std::string& invite) {
    return member_where("invite = ?1", invite);
}

bool Db::invite_taken(const std::string& invite) {
    return member_by_invite(invite).has_value();
}

std::optional<std::int64_t> Db::create_member(const NewMember& m) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT INTO members (email, password_hash, invite, totp_secret, "
                          "totp_on, referrer_id, is_admin, reg_ip, created) VALUES (?1, ?2, ?3, "
                          "?4, ?5, NULLIF(?6, 0), ?7, ?8, strftime('%s', 'now'))");
    insert.bind(1, m.email).bind(2, m.password_hash).bind(3, m.invite).bind(4, m.totp_secret);
    insert.bind(5, std::int64_t{m.totp_on}).bind(6, m.referrer_id);
    insert.bind(7, std::int64_t{m.is_admin}).bind(8, m.reg_ip);
    if (!insert.run()) return std::nullopt;
    return sqlite3_last_insert_rowid(db_);
}

bool Db::credit(std::int64_t member_id, const LedgerEntry& e) {
    std::lock_guard lock(mutex_);
    if (!exec("BEGIN IMMEDIATE")) return false;
    Statement entry(db_, "INSERT INTO ledger (member_id, amount, type, profit, t, note) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    entry.bind(1, member_id).bind(2, e.amount).bind(3, e.type).bind(4, e.profit).bind(5, e.t);
    entry.bind(6, e.note);
    Statement balance(db_, "UPDATE members SET balance = balance + ?2 WHERE id = ?1");
    balance.bind(1, member_id).bind(2, e.amount);
    if (entry.run() && balance.run() && sqlite3_changes(db_) == 1 && exec("COMMIT")) return true;
    exec("ROLLBACK");
    return false;
}

std::vector<LedgerEntry> Db::ledger(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT amount, type, profit, t, note FROM ledger WHERE member_id = ?1 "
                     "ORDER BY t DESC, id DESC");
    q.bind(1, member_id);
    std::vector<LedgerEntry> entries;
    while (q.next())
        entries.push_back({q.integer(0), q.text(1), q.integer(2), q.integer(3), q.text(4)});
    return entries;
}

DayStats Db::stats_since(std::int64_t member_id, std::int64_t since) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT COALESCE(SUM(type = 'task'), 0), COALESCE(SUM(profit), 0) "
                     "FROM ledger WHERE member_id = ?1 AND t >= ?2");
    q.bind(1, member_id).bind(2, since);
    if (!q.next()) return {};
    return {q.integer(0), q.integer(1)};
}

bool Db::create_session(std::int64_t member_id, const std::string& token_hash,
                        const std::string& device, std::int64_t now, std::int64_t expires) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "INSERT INTO sessions (token_hash, member_id, device, created, expires) "
                     "VALUES (?1, ?2, ?3, ?4, ?5)");
    q.bind(1, token_hash).bind(2, member_id).bind(3, device).bind(4, now).bind(5, expires);
    return q.run();
}

std::optional<std::int64_t> Db::session_member(const std::string& token_hash, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT member_id, expires FROM sessions WHERE token_hash = ?1");
    q.bind(1, token_hash);
    if (!q.next()) return std::nullopt;
    if (q.integer(1) > now) return q.integer(0);
    Statement drop(db_, "DELETE FROM sessions WHERE token_hash = ?1");
    drop.bind(1, token_hash).run();
    return std::nullopt;
}

bool Db::delete_session(const std::string& token_hash) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "DELETE FROM sessions WHERE token_hash = ?1");
    q.bind(1, token_hash);
    return q.run();
}

bool Db::delete_member_sessions(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "DELETE FROM sessions WHERE member_id = ?1");
    q.bind(1, member_id);
    return q.run();
}

std::int64_t Db::session_count(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT COUNT(*) FROM sessions WHERE member_id = ?1");
    q.bind(1, member_id);
    return q.next() ? q.integer(0) : 0;
}

bool Db::add_push_token(std::int64_t member_id, const std::string& token, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "INSERT OR IGNORE INTO push_tokens (member_id, token, created) "
                     "VALUES (?1, ?2, ?3)");
    q.bind(1, member_id).bind(2, token).bind(3, now);
    return q.run();
}

bool Db::remove_push_token(std::int64_t member_id, const std::string& token) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "DELETE FROM push_tokens WHERE member_id = ?1 AND token = ?2");
    q.bind(1, member_id).bind(2, token);
    return q.run();
}

std::vector<std::string> Db::push_tokens(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT token FROM push_tokens WHERE member_id = ?1 ORDER BY created, token");
    q.bind(1, member_id);
    std::vector<std::string> tokens;
    while (q.next())
        tokens.push_back(q.text(0));
    return tokens;
}

std::optional<std::int64_t> Db::insert_wallet(std::int64_t member_id, const Wallet& w) {
    Statement insert(
        db_, "INSERT INTO wallets (member_id, type, name, address) VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, member_id).bind(2, w.type).bind(3, w.name).bind(4, w.address);
    if (!insert.run()) return std::nullopt;
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    Statement first(db_,
                    "UPDATE members SET default_wallet = ?2 WHERE id = ?1 AND default_wallet = 0");
    first.bind(1, member_id).bind(2, id);
    if (!first.run()) return std::nullopt;
    return id;
}

std::optional<std::int64_t> Db::add_wallet(std::int64_t member_id, const Wallet& w) {
    std::lock_guard lock(mutex_);
    if (!exec("BEGIN IMMEDIATE")) return std::nullopt;
    const auto id = insert_wallet(member_id, w);
    if (id && exec("COMMIT")) return id;
    exec("ROLLBACK");
    return std::nullopt;
}

FirstWallet Db::add_first_wallet(std::int64_t member_id, const Wallet& w,
                                 const std::string& pin_hash) {
    std::lock_guard lock(mutex_);
    if (!exec("BEGIN IMMEDIATE")) return FirstWallet::failed;
    Statement pin(db_, "UPDATE members SET pin_hash = ?2 WHERE id = ?1 AND pin_hash = ''");
    pin.bind(1, member_id).bind(2, pin_hash);
    const bool updated = pin.run();
    const bool pin_set = updated && sqlite3_changes(db_) == 1;
    if (pin_set && insert_wallet(member_id, w) && exec("COMMIT")) return FirstWallet::added;
    exec("ROLLBACK");
    return updated && !pin_set ? FirstWallet::pin_taken : FirstWallet::failed;
}

std::vector<Wallet> Db::wallets(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_,
                "SELECT id, type, name, address FROM wallets WHERE member_id = ?1 ORDER BY id");
    q.bind(1, member_id);
    std::vector<Wallet> list;
    while (q.next())
        list.push_back({q.integer(0), q.text(1), q.text(2), q.text(3)});
    return list;
}

bool Db::set_default_wallet(std::int64_t member_id, std::int64_t wallet_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "UPDATE members SET default_wallet = ?2 WHERE id = ?1 AND EXISTS "
                     "(SELECT 1 FROM wallets WHERE id = ?2 AND member_id = ?1)");
    q.bind(1, member_id).bind(2, wallet_id);
    return q.run() && sqlite3_changes(db_) == 1;
}

bool Db::delete_wallet(std::int64_t member_id, std::int64_t wallet_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "DELETE FROM wallets WHERE id = ?2 AND member_id = ?1");
    q.bind(1, member_id).bind(2, wallet_id);
    if (!q.run() || sqlite3_changes(db_) != 1) return false;
    Statement clear(db_,
                    "UPDATE members SET default_wallet = 0 WHERE id = ?1 AND default_wallet = ?2");
    clear.bind(1, member_id).bind(2, wallet_id);
    return clear.run();
}

bool Db::set_pin_hash(std::int64_t member_id, const std::string& pin_hash) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "UPDATE members SET pin_hash = ?2 WHERE id = ?1");
    q.bind(1, member_id).bind(2, pin_hash);
    return q.run() && sqlite3_changes(db_) == 1;
}

} // namespace zarnel::devserver
