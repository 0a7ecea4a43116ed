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
    auto member = ctx.db.member_by_id(*member_id);
    if (!member || blocked_error(*member)) return std::nullopt;
    return member;
}

std::optional<std::string> blocked_error(const Member& member) {
    if (member.banned) return "This account has been banned";
    if (member.frozen) return "This account is blocked. Contact support to reopen it";
    return std::nullopt;
}

void note_sighting(ActionContext& ctx, std::int64_t member_id, const std::string& device) {
    if (!ctx.ip.empty()) ctx.db.record_sighting(member_id, ctx.ip, device, ctx.now);
}

std::optional<std::string> open_session(ActionContext& ctx, std::int64_t member_id,
                                        const std::string& device) {
    const std::string token = new_session_token();
    if (token.empty() || !ctx.db.create_session(member_id, sha256_hex(token), device, ctx.now,
                                                ctx.now + kSessionLifetimeSeconds))
        return std::nullopt;
    note_sighting(ctx, member_id, device);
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
    add_profile_actions(table);
    add_secret_actions(table);
    add_totp_actions(table);
    add_device_actions(table);
    add_team_actions(table);
    add_support_actions(table);
    return table;
}

} // namespace zarnel::devserver
