// Support tickets and the notification inbox.
#include "action_handlers.h"
#include "bounded_list.h"

#include <algorithm>
#include <ranges>
#include <string_view>

namespace zarnel::devserver {

namespace {

constexpr std::size_t kMaxSubjectChars = 120;
constexpr std::size_t kMaxMessageChars = 4000;
constexpr const char* kNoTicket = "Complaint not found";
// Enough for a member with a real problem; a flood of complaints buries the ones support must
// read, and grows the member's own lists without end.
constexpr HourlyLimit kComplaintsPerHour{10};
constexpr HourlyLimit kRepliesPerHour{30};

// Characters as the member counts them: code points, so Bengali or Chinese text is not held to
// a third of the limit of Latin text. Bodies are valid UTF-8 by the time they are parsed.
std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

struct TextRule {
    const char* key;
    const char* name; // as the errors call it
    std::size_t max_chars;
    const char* empty;
};

constexpr TextRule kSubject = {"subject", "subject", kMaxSubjectChars, "Enter a subject"};
constexpr TextRule kMessage = {"message", "message", kMaxMessageChars, "Enter your message"};

// The text as sent (kept exactly, white space included), or the error for it.
std::optional<std::string> checked_text(const json& fields, const TextRule& rule,
                                        std::string& error) {
    const auto it = fields.find(rule.key);
    if (it != fields.end() && !it->is_string()) {
        error = std::string("The ") + rule.name + " must be text";
        return std::nullopt;
    }
    std::string text = text_field(fields, rule.key);
    if (trimmed(text).empty()) {
        error = rule.empty;
    } else if (char_count(text) > rule.max_chars) {
        error = std::string("The ") + rule.name + " can be at most " +
                std::to_string(rule.max_chars) + " characters";
    } else {
        return text;
    }
    return std::nullopt;
}

// The ticket named by "id" (a number or its text); 0 with `error` set when there is none.
std::int64_t ticket_id(const json& fields, std::string& error) {
    if (!fields.contains("id")) {
        error = "Choose a complaint";
        return 0;
    }
    const std::int64_t id = id_field(fields);
    if (id <= 0) error = "The complaint id must be a whole number";
    return id;
}

json summary_json(const TicketSummary& t) {
    return {
        {"id", t.id},     {"subject", t.subject}, {"status", t.status},
        {"last", t.last}, {"updated", t.updated}, {"from_admin", t.new_reply},
    };
}

json message_json(const TicketMessage& m) {
    return {{"from", m.from_support ? "admin" : "user"}, {"text", m.text}, {"t", m.t}};
}

// The thread's newest messages that fit the list's budget, oldest first.
json messages_json(const std::vector<TicketMessage>& messages) {
    json list = newest_that_fit(std::views::reverse(messages), message_json);
    std::reverse(list.begin(), list.end());
    return list;
}

json notification_json(const Notification& n) {
    return {{"id", n.id}, {"title", n.title}, {"body", n.body}, {"t", n.t}, {"read", n.read}};
}

} // namespace

json action_tickets(ActionContext& ctx, const json&) {
    return ok_reply(
        {{"tickets", newest_that_fit(ctx.db.support.of_member(ctx.me().id), summary_json)}});
}

json action_ticket_create(ActionContext& ctx, const json& fields) {
    std::string error;
    const auto subject = checked_text(fields, kSubject, error);
    if (!subject) return error_reply(error);
    const auto message = checked_text(fields, kMessage, error);
    if (!message) return error_reply(error);
    const NewTicket ticket =
        ctx.db.support.create(ctx.me().id, *subject, *message, ctx.now, kComplaintsPerHour);
    if (ticket.result == TicketChange::too_many)
        return error_reply("You have sent many complaints this hour. Please wait before sending "
                           "another, or add to an open one");
    if (ticket.result != TicketChange::done)
        return error_reply("The complaint could not be sent, please try again");
    return ok_reply({{"id", ticket.id}});
}

json action_ticket_view(ActionContext& ctx, const json& fields) {
    std::string error;
    const std::int64_t id = ticket_id(fields, error);
    if (id <= 0) return error_reply(error);
    const auto ticket = ctx.db.support.open(ctx.me().id, id);
    if (!ticket) return error_reply(kNoTicket);
    return ok_reply({{"ticket",
                      {{"id", ticket->id},
                       {"subject", ticket->subject},
                       {"status", ticket->status},
                       {"updated", ticket->updated},
                       {"msgs", messages_json(ticket->messages)}}}});
}

json action_ticket_reply(ActionContext& ctx, const json& fields) {
    std::string error;
    const std::int64_t id = ticket_id(fields, error);
    if (id <= 0) return error_reply(error);
    const auto message = checked_text(fields, kMessage, error);
    if (!message) return error_reply(error);
    switch (ctx.db.support.reply(ctx.me().id, id, *message, ctx.now, kRepliesPerHour)) {
    case TicketChange::done:
        return ok_reply();
    case TicketChange::not_found:
        return error_reply(kNoTicket);
    case TicketChange::closed:
        return error_reply("This complaint is closed. Submit a new complaint instead");
    case TicketChange::too_many:
        return error_reply("You have sent many replies this hour. Please wait for support's "
                           "answer before writing again");
    case TicketChange::failed:
        break;
    }
    return error_reply("The reply could not be sent, please try again");
}

json action_notifs(ActionContext& ctx, const json&) {
    const auto list = ctx.db.notices.read_all(ctx.me().id);
    if (!list) return error_reply("The notifications could not be loaded, please try again");
    return ok_reply({{"notifs", newest_that_fit(*list, notification_json)}});
}

} // namespace zarnel::devserver
