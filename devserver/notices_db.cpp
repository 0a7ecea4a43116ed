#include "notices_db.h"

#include <algorithm>
#include <limits>

namespace zarnel::devserver {

namespace {

std::vector<Notification> read_notifications(Statement& q) {
    std::vector<Notification> list;
    while (q.next())
        list.push_back({q.integer(0), q.text(1), q.text(2), q.integer(3), q.integer(4) != 0});
    return list;
}

} // namespace

bool notify_within(const Held& db, std::int64_t member_id, const Notification& n) {
    Statement insert(db, "INSERT INTO notifications (member_id, title, body, t, is_read) "
                         "VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.bind(1, member_id).bind(2, n.title).bind(3, n.body).bind(4, n.t);
    insert.bind(5, std::int64_t{n.read});
    return insert.run();
}

std::optional<std::int64_t> NoticesStore::add(std::int64_t member_id, const Notification& n) {
    const Held db = connection_.hold();
    if (!notify_within(db, member_id, n)) return std::nullopt;
    return db.last_insert_id();
}

std::optional<std::vector<Notification>> NoticesStore::read_all(std::int64_t member_id) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return std::nullopt;
    Statement q(db, "SELECT id, title, body, t, is_read FROM notifications WHERE member_id = ?1 "
                    "ORDER BY id DESC");
    q.bind(1, member_id);
    std::vector<Notification> list = read_notifications(q);
    if (!list.empty()) {
        Statement mark(db,
                       "UPDATE notifications SET is_read = 1 WHERE member_id = ?1 AND is_read = 0");
        mark.bind(1, member_id);
        if (!mark.run()) return std::nullopt;
    }
    if (!tx.commit()) return std::nullopt;
    return list;
}

std::int64_t NoticesStore::unread(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(db, "SELECT COUNT(*) FROM notifications WHERE member_id = ?1 AND is_read = 0");
    q.bind(1, member_id);
    return q.next() ? q.integer(0) : 0;
}

bool NoticesStore::any(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(db, "SELECT EXISTS (SELECT 1 FROM notifications WHERE member_id = ?1)");
    q.bind(1, member_id);
    return q.next() && q.integer(0) != 0;
}

std::optional<std::vector<Notification>>
NoticesStore::after(std::int64_t member_id, std::int64_t since, std::size_t limit) {
    const Held db = connection_.hold();
    // The newest ones first, so that the limit keeps those; turned round below.
    Statement q(db, "SELECT id, title, body, t, is_read FROM notifications "
                    "WHERE member_id = ?1 AND id > ?2 ORDER BY id DESC LIMIT ?3");
    const auto most = static_cast<std::int64_t>(
        std::min<std::size_t>(limit, std::numeric_limits<std::int64_t>::max()));
    q.bind(1, member_id).bind(2, since).bind(3, most);
    if (!q.valid()) return std::nullopt;
    std::vector<Notification> list = read_notifications(q);
    std::reverse(list.begin(), list.end());
    return list;
}

std::int64_t NoticesStore::last(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(db, "SELECT COALESCE(MAX(id), 0) FROM notifications WHERE member_id = ?1");
    q.bind(1, member_id);
    return q.next() ? q.integer(0) : 0;
}

std::optional<std::int64_t> NoticesStore::set_announcement(Announcement a) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return std::nullopt;
    if (a.v <= 0) {
        Statement last(db, "SELECT COALESCE(MAX(v), 0) FROM announcement");
        if (!last.next()) return std::nullopt;
        a.v = last.integer(0) + 1;
    }
    Statement put(db, "INSERT OR REPLACE INTO announcement "
                      "(only_one, v, image, title, text, btn, shows) "
                      "VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6)");
    put.bind(1, a.v).bind(2, a.image).bind(3, a.title).bind(4, a.text).bind(5, a.btn);
    put.bind(6, a.shows);
    if (!put.run() || !tx.commit()) return std::nullopt;
    return a.v;
}

bool NoticesStore::clear_announcement() {
    const Held db = connection_.hold();
    // The row stays with no showings left, so the next one still gets a higher version.
    Statement clear(db, "UPDATE announcement SET shows = 0");
    return clear.run();
}

std::optional<Announcement> NoticesStore::announcement() {
    const Held db = connection_.hold();
    Statement q(db, "SELECT v, image, title, text, btn, shows FROM announcement "
                    "WHERE only_one = 1 AND shows > 0");
    if (!q.next()) return std::nullopt;
    return Announcement{q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4), q.integer(5)};
}

std::int64_t NoticesStore::announcement_seen(std::int64_t member_id, std::int64_t v) {
    const Held db = connection_.hold();
    Statement q(db, "SELECT seen FROM announcement_seen WHERE member_id = ?1 AND v = ?2");
    q.bind(1, member_id).bind(2, v);
    return q.next() ? q.integer(0) : 0;
}

bool NoticesStore::note_announcement_seen(std::int64_t member_id, std::int64_t v) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return false;
    // Only while that version is the one on offer, so a stale report cannot count
    // against a newer announcement.
    Statement current(db, "SELECT 1 FROM announcement WHERE only_one = 1 AND v = ?1");
    current.bind(1, v);
    if (!current.next()) return false;
    Statement count(db, "INSERT INTO announcement_seen (member_id, v, seen) VALUES (?1, ?2, 1) "
                        "ON CONFLICT (member_id, v) DO UPDATE SET seen = seen + 1");
    count.bind(1, member_id).bind(2, v);
    return count.run() && tx.commit();
}

bool NoticesStore::add_push_token(std::int64_t member_id, const std::string& token,
                                  std::int64_t now) {
    const Held db = connection_.hold();
    Statement q(db, "INSERT OR IGNORE INTO push_tokens (member_id, token, created) "
                    "VALUES (?1, ?2, ?3)");
    q.bind(1, member_id).bind(2, token).bind(3, now);
    return q.run();
}

bool NoticesStore::remove_push_token(std::int64_t member_id, const std::string& token) {
    const Held db = connection_.hold();
    Statement q(db, "DELETE FROM push_tokens WHERE member_id = ?1 AND token = ?2");
    q.bind(1, member_id).bind(2, token);
    return q.run();
}

std::vector<std::string> NoticesStore::push_tokens(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(db, "SELECT token FROM push_tokens WHERE member_id = ?1 ORDER BY created, token");
    q.bind(1, member_id);
    std::vector<std::string> tokens;
    while (q.next())
        tokens.push_back(q.text(0));
    return tokens;
}

} // namespace zarnel::devserver
