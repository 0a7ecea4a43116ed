// Complaints (support tickets) with their threads. A member sees only their own; another
// member's ticket is not_found, the same as a missing one.
#pragma once

#include "sql.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarnel::devserver {

// A complaint as the member's list shows it: the latest message and who wrote it.
struct TicketSummary {
    std::int64_t id = 0;
    std::string subject;
    std::string status; // "open" or "closed"
    std::string last;
    std::int64_t updated = 0; // the latest message, or the closing
    // The latest message is support's and the member has not opened the thread since.
    bool new_reply = false;
};

struct TicketMessage {
    bool from_support = false;
    std::string text;
    std::int64_t t = 0;
};

struct Ticket {
    std::int64_t id = 0;
    std::string subject;
    std::string status;
    std::int64_t updated = 0;
    std::vector<TicketMessage> messages; // oldest first
};

enum class TicketChange { done, not_found, closed, too_many, failed };

// How many complaints, or replies, one member may send within an hour; 0: no limit.
struct HourlyLimit {
    std::int64_t per_hour = 0;
};

struct NewTicket {
    TicketChange result = TicketChange::failed;
    std::int64_t id = 0;
};

class SupportStore {
public:
    explicit SupportStore(Connection& connection) : connection_(connection) {}

    // The new ticket with its first message, both or neither; too_many when the member has
    // opened `limit` tickets within the hour before `now`.
    NewTicket create(std::int64_t member_id, const std::string& subject, const std::string& message,
                     std::int64_t now, HourlyLimit limit = {});
    // Latest activity first.
    std::vector<TicketSummary> of_member(std::int64_t member_id);
    // The thread, which its member has now seen: its new-reply mark is cleared.
    std::optional<Ticket> open(std::int64_t member_id, std::int64_t ticket_id);
    // The member's message on an open ticket; the status and the limit are checked in the same
    // transaction that writes, so a reply racing a close cannot land on the closed ticket.
    TicketChange reply(std::int64_t member_id, std::int64_t ticket_id, const std::string& text,
                       std::int64_t now, HourlyLimit limit = {});
    // Support's side: an answer (none when `answer` is empty) and/or closing, in one transaction.
    // An answer needs the ticket open; with `notify` it also leaves the member a notification.
    // Closing a closed ticket changes nothing and is done.
    TicketChange answer(std::int64_t ticket_id, const std::string& answer, bool close,
                        std::int64_t now, bool notify = true);

private:
    Connection& connection_;
};

} // namespace zarnel::devserver
