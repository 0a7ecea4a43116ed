// What reaches members outside the pages: the notifications that arrived after a known number,
// and the operator's announcement with the count of showings per member.
#include "db.h"
#include "sql.h"

#include <algorithm>
#include <limits>

namespace zarnel::devserver {

std::optional<std::vector<Notification>>
Db::notifications_after(std::int64_t member_id, std::int64_t since, std::size_t limit) {
    std::lock_guard lock(mutex_);
    // The newest ones first, so that the limit keeps those; turned round below.
    Statement q(db_, "SELECT id, title, body, t, is_read FROM notifications "
                     "WHERE member_id = ?1 AND id > ?2 ORDER BY id DESC LIMIT ?3");
    const auto most = static_cast<std::int64_t>(
        std::min<std::size_t>(limit, std::numeric_limits<std::int64_t>::max()));
    q.bind(1, member_id).bind(2, since).bind(3, most);
    if (!q.valid()) return std::nullopt;
    std::vector<Notification> list;
    while (q.next())
        list.push_back({q.integer(0), q.text(1), q.text(2), q.integer(3), q.integer(4) != 0});
    std::reverse(list.begin(), list.end());
    return list;
}

std::int64_t Db::last_notification(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT COALESCE(MAX(id), 0) FROM notifications WHERE member_id = ?1");
    q.bind(1, member_id);
    return q.next() ? q.integer(0) : 0;
}

std::optional<std::int64_t> Db::set_announcement(Announcement a) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.ok()) return std::nullopt;
    if (a.v <= 0) {
        Statement last(db_, "SELECT COALESCE(MAX(v), 0) FROM announcement");
        if (!last.next()) return std::nullopt;
        a.v = last.integer(0) + 1;
    }
    Statement put(db_, "INSERT OR REPLACE INTO announcement "
                       "(only_one, v, image, title, text, btn, shows) "
                       "VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6)");
    put.bind(1, a.v).bind(2, a.image).bind(3, a.title).bind(4, a.text).bind(5, a.btn);
    put.bind(6, a.shows);
    if (!put.run() || !tx.commit()) return std::nullopt;
    return a.v;
}

bool Db::clear_announcement() {
    std::lock_guard lock(mutex_);
    // The row stays with no showings left, so the next one still gets a higher version.
    Statement clear(db_, "UPDATE announcement SET shows = 0");
    return clear.run();
}

std::optional<Announcement> Db::announcement() {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT v, image, title, text, btn, shows FROM announcement "
                     "WHERE only_one = 1 AND shows > 0");
    if (!q.next()) return std::nullopt;
    return Announcement{q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4), q.integer(5)};
}

std::int64_t Db::announcement_seen(std::int64_t member_id, std::int64_t v) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT seen FROM announcement_seen WHERE member_id = ?1 AND v = ?2");
    q.bind(1, member_id).bind(2, v);
    return q.next() ? q.integer(0) : 0;
}

bool Db::note_announcement_seen(std::int64_t member_id, std::int64_t v) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.ok()) return false;
    // Only while that version is the one on offer, so a stale report cannot count
    // against a newer announcement.
    Statement current(db_, "SELECT 1 FROM announcement WHERE only_one = 1 AND v = ?1");
    current.bind(1, v);
    if (!current.next()) return false;
    Statement count(db_, "INSERT INTO announcement_seen (member_id, v, seen) VALUES (?1, ?2, 1) "
                         "ON CONFLICT (member_id, v) DO UPDATE SET seen = seen + 1");
    count.bind(1, member_id).bind(2, v);
    return count.run() && tx.commit();
}

} // namespace zarnel::devserver
