/*
 * Keeps support tickets and their messages in two SQLite tables, with every store method first
 * taking the shared connection. The methods that write then open a transaction on it, so their
 * checks and writes see one state and an early return rolls everything back. The helpers work on
 * the connection their caller already holds and must not call hold() themselves, because the mutex
 * is not recursive and the thread would block on itself. New messages from either side go through
 * insert_message, which also moves the ticket's updated time that the member's list is sorted by.
 */
#include "support_db.h"

#include "notices_db.h"

namespace zarnel::devserver {

namespace {

constexpr const char* kOpen = "open";
constexpr const char* kClosed = "closed";
constexpr std::int64_t kHour = 3600;
// The key of the app's "New reply" text, so that the app shows it in the member's language.
constexpr const char* kAnswerTitle = "নতুন উত্তর";

bool insert_message(const Held& db, std::int64_t ticket_id, bool from_support,
                    const std::string& text, std::int64_t now) {
    Statement insert(db, "INSERT INTO ticket_messages (ticket_id, from_support, text, t) "
                         "VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, ticket_id).bind(2, std::int64_t{from_support}).bind(3, text).bind(4, now);
    // MAX keeps the time from running backwards: with updated at 500 and a `now` of 480 it stays
    // 500. The row still counts as changed then, so the check for one row holds.
    Statement touch(db, "UPDATE tickets SET updated = MAX(updated, ?2) WHERE id = ?1");
    touch.bind(1, ticket_id).bind(2, now);
    // A missing ticket changes no row and gives false, and the caller's rollback then removes the
    // message just inserted.
    return insert.run() && changes_one_row(db, touch);
}

struct TicketRow {
    std::int64_t member_id = 0;
    std::string subject;
    std::string status;
};

// The ticket while the caller's transaction holds; nullopt when there is no such ticket (or,
// with a member, when it is someone else's).
std::optional<TicketRow> ticket_row(const Held& db, std::int64_t ticket_id,
                                    std::int64_t member_id) {
    // A member_id of 0 switches the owner check off, which is how answer() reaches any ticket.
    Statement q(db, "SELECT member_id, subject, status FROM tickets WHERE id = ?1 AND "
                    "(?2 = 0 OR member_id = ?2)");
    q.bind(1, ticket_id).bind(2, member_id);
    if (!q.next()) return std::nullopt;
    return TicketRow{q.integer(0), q.text(1), q.text(2)};
}

// `count_since` must take the member as ?1 and the start of the window as ?2. The comparison there
// is strict: at 10000 only rows later than 6400 count. With a limit of 3, two such rows still
// allow another and three do not. A failed query refuses.
bool within_limit(const Held& db, const char* count_since, std::int64_t member_id, std::int64_t now,
                  HourlyLimit limit) {
    if (limit.per_hour <= 0) return true;
    Statement q(db, count_since);
    q.bind(1, member_id).bind(2, now - kHour);
    return q.next() && q.integer(0) < limit.per_hour;
}

constexpr const char* kTicketsSince =
    "SELECT COUNT(*) FROM tickets WHERE member_id = ?1 AND created > ?2";
// The message with the lowest id in each ticket is the complaint itself, written by create(), so
// it does not use up the reply limit. A ticket with member messages 10, 14 and 15 counts as two
// replies.
constexpr const char* kRepliesSince =
    "SELECT COUNT(*) FROM ticket_messages m JOIN tickets t ON t.id = m.ticket_id "
    "WHERE t.member_id = ?1 AND m.from_support = 0 AND m.t > ?2 AND m.id <> "
    "(SELECT MIN(id) FROM ticket_messages WHERE ticket_id = t.id)";

// Succeeds even when no row matches, so the caller must have found the ticket in the same
// transaction.
bool close_ticket(const Held& db, std::int64_t ticket_id, std::int64_t now) {
    Statement update(db,
                     "UPDATE tickets SET status = ?2, updated = MAX(updated, ?3) WHERE id = ?1");
    update.bind(1, ticket_id).bind(2, std::string(kClosed)).bind(3, now);
    return update.run();
}

} // namespace

NewTicket SupportStore::create(std::int64_t member_id, const std::string& subject,
                               const std::string& message, std::int64_t now, HourlyLimit limit) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return {};
    if (!within_limit(db, kTicketsSince, member_id, now, limit)) return {TicketChange::too_many};
    Statement insert(db, "INSERT INTO tickets (member_id, subject, status, created, updated) "
                         "VALUES (?1, ?2, ?3, ?4, ?4)");
    insert.bind(1, member_id).bind(2, subject).bind(3, std::string(kOpen)).bind(4, now);
    if (!insert.run()) return {};
    // Read before insert_message, whose own insert would replace the connection's last row id.
    const std::int64_t id = db.last_insert_id();
    if (!insert_message(db, id, false, message, now) || !tx.commit()) return {};
    return {TicketChange::done, id};
}

std::vector<TicketSummary> SupportStore::of_member(std::int64_t member_id) {
    const Held db = connection_.hold();
    // The join picks the message with the highest id. The mark is set only if support wrote it and
    // it lies past read_upto: support's message 12 with read_upto 9 is new, while a later reply by
    // the member clears the mark.
    Statement q(db, "SELECT t.id, t.subject, t.status, t.updated, m.text, "
                    "m.from_support AND m.id > t.read_upto FROM tickets t JOIN ticket_messages m "
                    "ON m.id = (SELECT MAX(id) FROM ticket_messages WHERE ticket_id = t.id) "
                    "WHERE t.member_id = ?1 ORDER BY t.updated DESC, t.id DESC");
    q.bind(1, member_id);
    std::vector<TicketSummary> list;
    while (q.next())
        list.push_back(
            {q.integer(0), q.text(1), q.text(2), q.text(4), q.integer(3), q.integer(5) != 0});
    return list;
}

std::optional<Ticket> SupportStore::open(std::int64_t member_id, std::int64_t ticket_id) {
    const Held db = connection_.hold();
    // A write transaction although the method mostly reads, because it also stores how far the
    // member has read.
    Transaction tx(db);
    Statement q(db, "SELECT id, subject, status, updated FROM tickets WHERE id = ?1 AND "
                    "member_id = ?2");
    q.bind(1, ticket_id).bind(2, member_id);
    if (!tx.ok() || !q.next()) return std::nullopt;
    Ticket ticket{q.integer(0), q.text(1), q.text(2), q.integer(3), {}};
    Statement messages(db, "SELECT from_support, text, t FROM ticket_messages WHERE "
                           "ticket_id = ?1 ORDER BY id");
    messages.bind(1, ticket_id);
    while (messages.next())
        ticket.messages.push_back(
            {messages.integer(0) != 0, messages.text(1), messages.integer(2)});
    // Runs in the transaction that read the messages, so no message missing from the returned
    // thread is marked as seen.
    Statement seen(db, "UPDATE tickets SET read_upto = (SELECT COALESCE(MAX(id), 0) FROM "
                       "ticket_messages WHERE ticket_id = ?1) WHERE id = ?1");
    seen.bind(1, ticket_id);
    if (!seen.run() || !tx.commit()) return std::nullopt;
    return ticket;
}

TicketChange SupportStore::reply(std::int64_t member_id, std::int64_t ticket_id,
                                 const std::string& text, std::int64_t now, HourlyLimit limit) {
    // Must come before ticket_row, where 0 would match every member's ticket.
    if (member_id <= 0) return TicketChange::not_found;
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return TicketChange::failed;
    const auto row = ticket_row(db, ticket_id, member_id);
    if (!row) return TicketChange::not_found;
    if (row->status != kOpen) return TicketChange::closed;
    if (!within_limit(db, kRepliesSince, member_id, now, limit)) return TicketChange::too_many;
    if (!insert_message(db, ticket_id, false, text, now) || !tx.commit())
        return TicketChange::failed;
    return TicketChange::done;
}

TicketChange SupportStore::answer(std::int64_t ticket_id, const std::string& answer, bool close,
                                  std::int64_t now, bool notify) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return TicketChange::failed;
    const auto row = ticket_row(db, ticket_id, 0);
    if (!row) return TicketChange::not_found;
    // With no answer text this is done whether or not `close` is set; with text nothing is written
    // and the caller learns that the ticket is closed.
    if (row->status != kOpen) return answer.empty() ? TicketChange::done : TicketChange::closed;
    if (!answer.empty()) {
        if (!insert_message(db, ticket_id, true, answer, now)) return TicketChange::failed;
        // Uses the same held connection, so a failed notification also drops the answer.
        if (notify && !notify_within(db, row->member_id, {0, kAnswerTitle, row->subject, now}))
            return TicketChange::failed;
    }
    if (close && !close_ticket(db, ticket_id, now)) return TicketChange::failed;
    return tx.commit() ? TicketChange::done : TicketChange::failed;
}

} // namespace zarnel::devserver
