#include "actions.h"
#include "crypto.h"
#include "totp.h"

#include <cctype>

namespace zarnel::devserver {

namespace {

// The member of the request's session token, if it is live and the account not blocked.
std::optional<Member> signed_in_member(ActionContext& ctx) {
    if (ctx.envelope.token.empty()) return std::nullopt;
    const auto member_id = ctx.db.sessions.member_of(sha256_hex(ctx.envelope.token), ctx.now);
    if (!member_id) return std::nullopt;
    auto member = ctx.db.members.by_id(*member_id);
    if (!member || blocked_error(*member)) return std::nullopt;
    return member;
}

std::string wait_text(std::int64_t seconds) {
    if (seconds == 1) return "1 second";
    if (seconds < 120) return std::to_string(seconds) + " seconds";
    return std::to_string((seconds + 59) / 60) + " minutes";
}

std::string lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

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

json run_action(const Action& action, ActionContext& ctx, const json& fields) {
    if (action.session == Session::required) {
        ctx.member = signed_in_member(ctx);
        if (!ctx.member) return error_reply(kAuthError);
    }
    return action.handler(ctx, fields);
}

std::optional<std::string> blocked_error(const Member& member) {
    if (member.banned) return "This account has been banned";
    if (member.frozen) return "This account is blocked. Contact support to reopen it";
    return std::nullopt;
}

void note_sighting(ActionContext& ctx, std::int64_t member_id) {
    if (!ctx.ip.empty())
        ctx.db.sessions.record_sighting(member_id, ctx.ip, ctx.envelope.device, ctx.now);
}

std::optional<std::string> open_session(ActionContext& ctx, std::int64_t member_id) {
    const std::string token = new_session_token();
    if (token.empty() || !ctx.db.sessions.open(member_id, sha256_hex(token), ctx.envelope.device,
                                               ctx.now, ctx.now + kSessionLifetimeSeconds))
        return std::nullopt;
    note_sighting(ctx, member_id);
    return token;
}

std::optional<std::string> Attempts::refusal() const {
    const std::int64_t wait = ctx_.lockouts.wait(account_, ctx_.ip, ctx_.now);
    if (wait <= 0) return std::nullopt;
    return "Too many wrong attempts. Try again in " + wait_text(wait);
}

std::optional<std::string> Attempts::check(const std::string& secret, const std::string& hash,
                                           const char* wrong_text) const {
    if (auto waiting = refusal()) return waiting;
    if (verify_password(secret, hash)) return std::nullopt;
    wrong();
    return wrong_text;
}

void Attempts::wrong() const {
    ctx_.lockouts.failed(account_, ctx_.ip, ctx_.now);
}

void Attempts::right() const {
    ctx_.lockouts.succeeded(account_);
}

Attempts attempts_of(ActionContext& ctx, const Member& member) {
    return Attempts(ctx, "member " + std::to_string(member.id));
}

// Guesses at e-mails that no member has are counted too, so that a lock-out does not tell
// which addresses belong to members.
Attempts attempts_of_unknown(ActionContext& ctx, const std::string& email) {
    return Attempts(ctx, "e-mail " + lowered(email));
}

std::optional<std::string> code_error(ActionContext& ctx, const Member& member,
                                      const std::string& code, const Attempts& attempts) {
    if (auto waiting = attempts.refusal()) return waiting;
    // A code of another form cannot be right: it tells a guesser nothing and is not counted.
    if (!looks_like_code(code)) return kWrongCode;
    const auto step = totp_matching_step(member.totp_secret, code, ctx.now);
    if (!step) {
        attempts.wrong();
        return kWrongCode;
    }
    if (!ctx.db.members.use_totp_step(member.id, *step))
        return "This code was used already. Enter the next one";
    return std::nullopt;
}

} // namespace zarnel::devserver
