-- A state folder's database: the schema and a few rows of every table, as a server of schema version 3 left them.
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
INSERT INTO members (id, email, password_hash, invite, phone, balance, created)
    VALUES (1, 'old@zarnel.test', 'x', 'OLDCODE1', '01712345678', 12500000, 1700000000);
INSERT INTO members (id, email, password_hash, invite, referrer_id, created)
    VALUES (2, 'invited@zarnel.test', 'x', 'OLDCODE2', 1, 1700000100);
INSERT INTO ledger (member_id, amount, type, t) VALUES (1, 12500000, 'adjust', 1700000000);
INSERT INTO wallets (id, member_id, type, name, address) VALUES (1, 1, 'bkash', 'Mine', '01712345678');
UPDATE members SET default_wallet = 1 WHERE id = 1;
INSERT INTO sessions (token_hash, member_id, created, expires)
    VALUES ('hash-of-a-token', 1, 1700000000, 1900000000);
INSERT INTO orders (id, member_id, method, amount, reward, status, taken_at, txid, chk_msg,
                    mode, polls, outcome, fail_msg, polls_done)
    VALUES (7, 2, 'bkash', 60000000, 1200000, 'checking', 1700000500, 'BK12345678',
            'Waiting for confirmations (1/3)', 'checking', 3, 'failed', 'Not on the chain', 1);
INSERT INTO orders (id, method, amount, reward, status) VALUES (8, 'nagad', 20000000, 400000, 'open');
INSERT INTO members (id, email, password_hash, invite, frozen, reg_ip, created)
    VALUES (3, 'frozen@zarnel.test', 'x', 'OLDCODE3', 1, '192.0.2.9', 1700000200);
INSERT INTO sightings (member_id, ip, first_seen, last_seen, times, device)
    VALUES (3, '192.0.2.9', 1700000200, 1700000300, 2, 'Old phone');
PRAGMA user_version = 3;
