#include "migrations.h"

#include <iterator>

namespace zarnel::devserver {

namespace {

struct Step {
    int version;
    const char* sql;
};

// Append only: a step that has shipped is never changed, since folders have taken it already.
constexpr Step kSteps[] = {
    {1, R"sql(
CREATE TABLE members (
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
    created INTEGER NOT NULL
);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    member_id INTEGER NOT NULL REFERENCES members(id),
    device TEXT NOT NULL DEFAULT '',
    created INTEGER NOT NULL,
    expires INTEGER NOT NULL
);
CREATE INDEX sessions_member ON sessions(member_id);
CREATE TABLE ledger (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL REFERENCES members(id),
    amount INTEGER NOT NULL,
    type TEXT NOT NULL,
    profit INTEGER NOT NULL DEFAULT 0,
    t INTEGER NOT NULL,
    note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ledger_member_t ON ledger(member_id, t);
CREATE TABLE push_tokens (
    member_id INTEGER NOT NULL REFERENCES members(id),
    token TEXT NOT NULL,
    created INTEGER NOT NULL,
    PRIMARY KEY (member_id, token)
);
CREATE TABLE wallets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL REFERENCES members(id),
    type TEXT NOT NULL,
    name TEXT NOT NULL,
    address TEXT NOT NULL
);
)sql"},
    // Buy orders from the open pool, sell orders and the daily limits.
    {2, R"sql(
CREATE TABLE orders (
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
CREATE INDEX orders_member ON orders(member_id, taken_at);
CREATE INDEX orders_status ON orders(status);
CREATE TABLE sells (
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
CREATE INDEX sells_member ON sells(member_id, t);
CREATE TABLE order_settings (
    member_id INTEGER PRIMARY KEY REFERENCES members(id),
    tasks INTEGER NOT NULL,
    amount INTEGER NOT NULL,
    waiting INTEGER NOT NULL DEFAULT 0
);
)sql"},
    // Security settings, blocking, and the addresses members were seen on.
    {3, R"sql(
ALTER TABLE members ADD COLUMN totp_pending TEXT NOT NULL DEFAULT '';
ALTER TABLE members ADD COLUMN frozen INTEGER NOT NULL DEFAULT 0;
ALTER TABLE members ADD COLUMN banned INTEGER NOT NULL DEFAULT 0;
ALTER TABLE members ADD COLUMN reg_ip TEXT NOT NULL DEFAULT '';
CREATE TABLE sightings (
    member_id INTEGER NOT NULL REFERENCES members(id),
    ip TEXT NOT NULL,
    first_seen INTEGER NOT NULL,
    last_seen INTEGER NOT NULL,
    times INTEGER NOT NULL DEFAULT 1,
    device TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (member_id, ip)
);
CREATE INDEX sightings_ip ON sightings(ip, last_seen);
)sql"},
    // The referral team and missions.
    {4, R"sql(
CREATE INDEX members_referrer ON members(referrer_id);
CREATE TABLE missions (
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
CREATE INDEX missions_member ON missions(member_id);
CREATE TABLE mission_claims (
    mission_id INTEGER PRIMARY KEY REFERENCES missions(id),
    member_id INTEGER NOT NULL REFERENCES members(id),
    t INTEGER NOT NULL
);
)sql"},
    // Complaints with their threads, and the notification inbox.
    {5, R"sql(
CREATE TABLE tickets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL REFERENCES members(id),
    subject TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'open',
    created INTEGER NOT NULL,
    updated INTEGER NOT NULL
);
CREATE INDEX tickets_member ON tickets(member_id, updated);
CREATE TABLE ticket_messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ticket_id INTEGER NOT NULL REFERENCES tickets(id),
    from_support INTEGER NOT NULL,
    text TEXT NOT NULL,
    t INTEGER NOT NULL
);
CREATE INDEX ticket_messages_ticket ON ticket_messages(ticket_id, id);
CREATE TABLE notifications (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    member_id INTEGER NOT NULL REFERENCES members(id),
    title TEXT NOT NULL,
    body TEXT NOT NULL,
    t INTEGER NOT NULL,
    is_read INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX notifications_member ON notifications(member_id, is_read);
)sql"},
    // The announcement and its showings. Folders at step 5 made after the announcement came may
    // have these tables already.
    {6, R"sql(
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
)sql"},
    // What a confirmed order does is a test scenario, not part of the order: its own table.
    {7, R"sql(
CREATE TABLE order_scenarios (
    order_id INTEGER PRIMARY KEY REFERENCES orders(id),
    mode TEXT NOT NULL,
    polls INTEGER NOT NULL DEFAULT 0,
    outcome TEXT NOT NULL DEFAULT '',
    fail_msg TEXT NOT NULL DEFAULT '',
    polls_done INTEGER NOT NULL DEFAULT 0
);
INSERT INTO order_scenarios (order_id, mode, polls, outcome, fail_msg, polls_done)
    SELECT id, mode, polls, outcome, fail_msg, polls_done FROM orders WHERE mode <> '';
ALTER TABLE orders DROP COLUMN mode;
ALTER TABLE orders DROP COLUMN polls;
ALTER TABLE orders DROP COLUMN outcome;
ALTER TABLE orders DROP COLUMN fail_msg;
ALTER TABLE orders DROP COLUMN polls_done;
)sql"},
    // The time step of the last authenticator code accepted, so that it is not accepted again.
    {8, R"sql(
ALTER TABLE members ADD COLUMN totp_last_step INTEGER NOT NULL DEFAULT 0;
)sql"},
    // The newest message of a thread that its member has seen.
    {9, R"sql(
ALTER TABLE tickets ADD COLUMN read_upto INTEGER NOT NULL DEFAULT 0;
)sql"},
};

bool take_step(const Held& db, const Step& step, std::string& error) {
    Transaction tx(db);
    const std::string record = "PRAGMA user_version = " + std::to_string(step.version);
    if (tx.ok() && db.exec(step.sql) && db.exec(record.c_str()) && tx.commit()) return true;
    error = "schema step " + std::to_string(step.version) + ": " + db.last_error();
    return false;
}

} // namespace

int latest_schema_version() {
    return std::prev(std::end(kSteps))->version;
}

int schema_version(const Held& db) {
    Statement q(db, "PRAGMA user_version");
    return q.next() ? static_cast<int>(q.integer(0)) : -1;
}

bool bring_up_to_date(const Held& db, std::string& error) {
    const int at = schema_version(db);
    if (at < 0) {
        error = "cannot read the schema version: " + db.last_error();
        return false;
    }
    if (at > latest_schema_version()) {
        error = "the state folder was made by a newer server (schema " + std::to_string(at) + ")";
        return false;
    }
    for (const Step& step : kSteps)
        if (step.version > at && !take_step(db, step, error)) return false;
    return true;
}

} // namespace zarnel::devserver
