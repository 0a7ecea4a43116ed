// What reaches the member outside the pages: the push tokens of the member's devices, the
// notifications that arrived while the app is open, and the showings of the announcement.
#include "action_handlers.h"

#include <cmath>

namespace zarnel::devserver {

namespace {

constexpr std::size_t kMaxPushToken = 4096;
// A poll hands over at most this many of the newest arrivals.
constexpr std::size_t kMaxNewNotifications = 20;
// Notification numbers and announcement versions stay well inside what a double holds exactly.
constexpr double kLargestNumber = 9007199254740991.0;

std::optional<std::string> push_token(const json& fields) {
    std::string token = text_field(fields, "token");
    if (token.empty() || token.size() > kMaxPushToken) return std::nullopt;
    return token;
}

// A whole number in `key`, from -kLargestNumber to kLargestNumber; nullopt for anything else.
std::optional<std::int64_t> whole_field(const json& fields, const char* key) {
    const auto it = fields.find(key);
    if (it == fields.end() || !it->is_number()) return std::nullopt;
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        const std::int64_t n = it->get<std::int64_t>();
        if (std::fabs(static_cast<double>(n)) > kLargestNumber) return std::nullopt;
        return n;
    }
    const double d = it->get<double>();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > kLargestNumber)
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

} // namespace

json action_push_reg(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const auto token = push_token(fields);
    if (!token) return error_reply("A push token is required");
    if (!ctx.db.notices.add_push_token(member.id, *token, ctx.now))
        return error_reply("Could not save the push token");
    return ok_reply();
}

json action_push_unreg(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const auto token = push_token(fields);
    if (!token) return error_reply("A push token is required");
    ctx.db.notices.remove_push_token(member.id, *token);
    return ok_reply();
}

// The member's notifications numbered above `since` (-1: none known yet), the highest number
// and the unread count. Nothing is marked read: only the inbox does that.
json action_notif_new(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const auto since = whole_field(fields, "since");
    if (!since || *since < -1) return error_reply("\"since\" must be a whole number of -1 or more");
    const auto arrived = ctx.db.notices.after(member.id, *since, kMaxNewNotifications);
    if (!arrived) return error_reply("The notifications could not be loaded, please try again");
    json list = json::array();
    for (const Notification& n : *arrived)
        list.push_back({{"id", n.id}, {"title", n.title}, {"body", n.body}, {"t", n.t}});
    return ok_reply({{"new", std::move(list)},
                     {"max", ctx.db.notices.last(member.id)},
                     {"unread", ctx.db.notices.unread(member.id)}});
}

// One showing of announcement version `v` to the member: one fewer left for them.
json action_announce_seen(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const auto v = whole_field(fields, "v");
    if (!v) return error_reply("\"v\" must be the announcement's version, a whole number");
    if (!ctx.db.notices.note_announcement_seen(member.id, *v))
        return error_reply("That announcement is not on offer");
    return ok_reply();
}

} // namespace zarnel::devserver
