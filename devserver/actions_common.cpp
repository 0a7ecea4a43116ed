#include "actions.h"
#include "crypto.h"

namespace zarnel::devserver {

json ok_reply(json fields) {
    json reply = {{"ok", true}};
    if (fields.is_object())
        for (auto& [key, value] : fields.items())
            reply[key] = std::move(value);
    return reply;
}

json error_reply(const std::string& message) {
    return {{"ok", false}, {"error", message}};
}

std::optional<Member> signed_in_member(ActionContext& ctx, const Envelope& envelope) {
    if (envelope.token.empty()) return std::nullopt;
    const auto member_id = ctx.db.session_member(sha256_hex(envelope.token), ctx.now);
    if (!member_id) return std::nullopt;
    return ctx.db.member_by_id(*member_id);
}

std::optional<std::string> open_session(ActionContext& ctx, std::int64_t member_id,
                                        const std::string& device) {
    const std::string token = new_session_token();
    if (token.empty() || !ctx.db.create_session(member_id, sha256_hex(token), device, ctx.now,
                                                ctx.now + kSessionLifetimeSeconds))
        return std::nullopt;
    return token;
}

ActionTable all_actions() {
    ActionTable table;
    add_account_actions(table);
    add_push_actions(table);
    add_referral_actions(table);
    add_wallet_actions(table);
    add_ledger_actions(table);
    add_task_actions(table);
    return table;
}

} // namespace zarnel::devserver
