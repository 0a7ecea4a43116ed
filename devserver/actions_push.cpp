// Push tokens of the member's devices.
#include "actions.h"

namespace zarnel::devserver {

namespace {

constexpr std::size_t kMaxPushToken = 4096;

std::optional<std::string> push_token(const json& fields) {
    std::string token = text_field(fields, "token");
    if (token.empty() || token.size() > kMaxPushToken) return std::nullopt;
    return token;
}

json action_push_reg(ActionContext& ctx, const json& fields, const Envelope& envelope) {
    const auto member = signed_in_member(ctx, envelope);
    if (!member) return error_reply(kAuthError);
    const auto token = push_token(fields);
    if (!token) return error_reply("A push token is required");
    if (!ctx.db.add_push_token(member->id, *token, ctx.now))
        return error_reply("Could not save the push token");
    return ok_reply();
}

json action_push_unreg(ActionContext& ctx, const json& fields, const Envelope& envelope) {
    const auto member = signed_in_member(ctx, envelope);
    if (!member) return error_reply(kAuthError);
    const auto token = push_token(fields);
    if (!token) return error_reply("A push token is required");
    ctx.db.remove_push_token(member->id, *token);
    return ok_reply();
}

} // namespace

void add_push_actions(ActionTable& table) {
    table["push_reg"] = action_push_reg;
    table["push_unreg"] = action_push_unreg;
}

} // namespace zarnel::devserver
