// Support tickets with their threads, and the notification inbox.
#include "db.h"
#include "sql.h"

namespace zarnel::devserver {

namespace {

constexpr const char* kOpen = "open";
constexpr const char* kClosed = "closed";

bool insert_message(sqlite3* db, std::int64_t ticket_id, bool from_support, const std::string& text,
                    std::int64_t now) {
    Statement insert(db, "INSERT INTO ticket_messages (ticket_id, from_support, text, t) "
                         "VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, ticket_id).bind(2, std::int64_t{from_support}).bind(3, text).bind(4, now);
    Statement touch(db, "UPDATE tickets SET updated = MAX(updated, ?2) WHERE id = ?1");
    touch.bind(1, ticket_id).bind(2, now);
    return insert.run() && touch.run() && sqlite3_changes(db) == 1;
}

// The ticket's status while the caller's transaction holds; nullopt when there is no such ticket
// (or, with a member, when it is someone else's).
std::optional<std::string> status_of(sqlite3* db, std::int64_t ticket_id, std::int64_t member_id) {
    Statement q(db, "SELECT status FROM tickets WHERE id = ?1 AND (?2 = 0 OR member_id = ?2)");
    q.bind(1, ticket_id).bind(2, member_id);
    if (!q.next()) return std::nullopt;
    return q.text(0);
}

} // namespace

std::optional<std::int64_t> Db::create_ticket(std::int64_t member_id, const std::string& subject,
                                              const std::string& message, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.ok()) return std::nullopt;
    Statement insert(db_, "INSERT INTO tickets (member_id, subject, status, created, updated) "
                          "VALUES (?1, ?2, ?3, ?4, ?4)");
    insert.bind(1, member_id).bind(2, subject).bind(3, std::string(kOpen)).bind(4, now);
    if (!insert.run()) return std::nullopt;
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    if (!insert_message(db_, id, false, message, now) || !tx.commit()) return std::nullopt;
    return id;
}

std::vector<TicketSummary> Db::tickets(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT t.id, t.subject, t.status, t.updated, m.text, m.from_support "
                     "FROM tickets t JOIN ticket_messages m ON m.id = (SELECT MAX(id) FROM "
                     "ticket_messages WHERE ticket_id = t.id) WHERE t.member_id = ?1 "
                     "ORDER BY t.updated DESC, t.id DESC");
    q.bind(1, member_id);
    std::vector<TicketSummary> list;
    while (q.next())
        list.push_back(
            {q.integer(0), q.text(1), q.text(2), q.text(4), q.integer(3), q.integer(5) != 0});
    return list;
}

std::optional<Ticket> Db::ticket(std::int64_t member_id, std::int64_t ticket_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT id, subject, status, updated FROM tickets WHERE id = ?1 AND "
                     "member_id = ?2");
    q.bind(1, ticket_id).bind(2, member_id);
    if (!q.next()) return std::nullopt;
    Ticket ticket{q.integer(0), q.text(1), q.text(2), q.integer(3), {}};
    Statement messages(db_, "SELECT from_support, text, t FROM ticket_messages WHERE "
                            "ticket_id = ?1 ORDER BY id");
    messages.bind(1, ticket_id);
    while (messages.next())
        ticket.messages.push_back(
            {messages.integer(0) != 0, messages.text(1), messages.integer(2)});
    return ticket;
}

TicketChange Db::reply_ticket(std::int64_t member_id, std::int64_t ticket_id,
                              const std::string& text, std::int64_t now) {
    if (member_id <= 0) return TicketChange::not_found;
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.ok()) return TicketChange::failed;
    const auto status = status_of(db_, ticket_id, member_id);
    if (!status) return TicketChange::not_found;
    if (*status != kOpen) return TicketChange::closed;
    if (!insert_message(db_, ticket_id, false, text, now) || !tx.commit())
        return TicketChange::failed;
    return TicketChange::done;
}

TicketChange Db::support_ticket(std::int64_t ticket_id, const std::string& answer, bool close,
                                std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.ok()) return TicketChange::failed;
    const auto status = status_of(db_, ticket_id, 0);
    if (!status) return TicketChange::not_found;
    if (*status != kOpen) {
        if (answer.empty()) return TicketChange::done;
        return TicketChange::closed;
    }
    if (!answer.empty() && !insert_message(db_, ticket_id, true, answer, now))
        return TicketChange::failed;
    if (close) {
        Statement update(db_, "UPDATE tickets SET status = ?2, updated = MAX(updated, ?3) "
                              "WHERE id = ?1");
        update.bind(1, ticket_id).bind(2, std::string(kClosed)).bind(3, now);
        if (!update.run()) return TicketChange::failed;
    }
    return tx.commit() ? TicketChange::done : TicketChange::failed;
}

std::optional<std::int64_t> Db::add_notification(std::int64_t member_id, const Notification& n) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT INTO notifications (member_id, title, body, t, is_read) "
                          "VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.bind(1, member_id).bind(2, n.title).bind(3, n.body).bind(4, n.t);
    insert.bind(5, std::int64_t{n.read});
    if (!insert.run()) return std::nullopt;
    return sqlite3_last_insert_rowid(db_);
}

std::optional<std::vector<Notification>> Db::read_notifications(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.ok()) return std::nullopt;
    Statement q(db_, "SELECT id, title, body, t, is_read FROM notifications WHERE member_id = ?1 "
                     "ORDER BY id DESC");
    q.bind(1, member_id);
    std::vector<Notification> list;
    while (q.next())
        list.push_back({q.integer(0), q.text(1), q.text(2), q.integer(3), q.integer(4) != 0});
    if (!list.empty()) {
        Statement mark(db_,
                       "UPDATE notifications SET is_read = 1 WHERE member_id = ?1 AND is_read = 0");
        mark.bind(1, member_id);
        if (!mark.run()) return std::nullopt;
    }
    if (!tx.commit()) return std::nullopt;
    return list;
}

std::int64_t Db::unread_notifications(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT COUNT(*) FROM notifications WHERE member_id = ?1 AND is_read = 0");
    q.bind(1, member_id);
    return q.next() ? q.integer(0) : 0;
}

bool Db::has_notifications(std::int64_t member_id) {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT EXISTS (SELECT 1 FROM notifications WHERE member_id = ?1)");
    q.bind(1, member_id);
    return q.next() && q.integer(0) != 0;
}

} // namespace zarnel::devserver
