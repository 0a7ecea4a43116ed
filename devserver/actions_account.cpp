// Signing in and out, registration, and the member's records.
#include "accounts.h"
#include "action_handlers.h"
#include "config.h"
#include "crypto.h"
#include "member_json.h"
#include "rules.h"

namespace zarnel::devserver {

namespace {

constexpr const char* kWrongLogin = "Wrong e-mail or password";
constexpr const char* kBonusLedgerType = "adjust";

// Checked against when the e-mail is unknown, so both failures take the same time.
const std::string& dummy_password_hash() {
    static const std::string hash = hash_password("not a real password");
    return hash;
}

json session_reply(ActionContext& ctx, std::int64_t member_id, json extra = json::object()) {
    const auto token = open_session(ctx, member_id);
    if (!token) return error_reply("Could not start a session, please try again");
    extra["token"] = *token;
    return ok_reply(std::move(extra));
}

std::optional<std::string> registration_error(ActionContext& ctx, const std::string& email,
                                              const std::string& password) {
    if (!looks_like_email(email)) return "Please enter a valid e-mail address";
    if (!acceptable_password(password)) return kPasswordRule;
    if (ctx.db.members.by_email(email)) return "This e-mail is already registered";
    return std::nullopt;
}

// A sign-in to an e-mail no member has: refused like a wrong password, in the same time, and
// counted towards the same lock-out.
json unknown_login(ActionContext& ctx, const std::string& email, const std::string& password) {
    const Attempts attempts = attempts_of_unknown(ctx, email);
    if (const auto refusal = attempts.refusal()) return error_reply(*refusal);
    verify_password(password, dummy_password_hash());
    attempts.wrong();
    return error_reply(kWrongLogin);
}

} // namespace

json action_pub(ActionContext& ctx, const json&) {
    return ok_reply({{"cfg", public_config(ctx.scenario)}});
}

json action_register(ActionContext& ctx, const json& fields) {
    const std::string email = trimmed(text_field(fields, "email"));
    const std::string password = text_field(fields, "password");
    const std::string invite = trimmed(text_field(fields, "invite"));
    if (const auto error = registration_error(ctx, email, password)) return error_reply(*error);
    std::int64_t referrer_id = 0;
    if (!invite.empty()) {
        const auto referrer = ctx.db.members.by_invite(invite);
        if (!referrer) return error_reply("Invalid invite code");
        referrer_id = referrer->id;
    }
    NewMember member{
        email, hash_password(password), unused_invite_code(ctx.db), "", false, referrer_id, false,
        ctx.ip};
    if (member.password_hash.empty() || member.invite.empty())
        return error_reply("Registration failed, please try again");
    const auto id = ctx.db.members.create(member);
    if (!id) return error_reply("This e-mail is already registered");
    const double bonus = signup_bonus(public_config(ctx.scenario));
    if (bonus > 0)
        ctx.db.ledger.credit(*id, {to_micros(bonus), kBonusLedgerType, 0, ctx.now, "signup bonus"});
    return session_reply(ctx, *id, {{"bonus", bonus}});
}

json action_login(ActionContext& ctx, const json& fields) {
    const std::string email = trimmed(text_field(fields, "email"));
    const std::string password = text_field(fields, "password");
    const auto member = ctx.db.members.by_email(email);
    if (!member) return unknown_login(ctx, email, password);
    const Attempts attempts = attempts_of(ctx, *member);
    if (const auto error = attempts.check(password, member->password_hash, kWrongLogin))
        return error_reply(*error);
    // Only after the password, so a blocked account is not told apart from a wrong guess.
    if (const auto blocked = blocked_error(*member)) return error_reply(*blocked);
    if (member->totp_on) {
        const std::string code = trimmed(text_field(fields, "code"));
        if (code.empty()) return error_reply("2fa");
        if (const auto error = code_error(ctx, *member, code, attempts)) return error_reply(*error);
    }
    attempts.right();
    return session_reply(ctx, member->id);
}

json action_me(ActionContext& ctx, const json&) {
    const Member& member = ctx.me();
    // Opening the app is when an address is seen most often.
    note_sighting(ctx, member.id);
    return ok_reply({{"user", user_record(ctx.db, member, ctx.site_url)},
                     {"cfg", member_config(ctx.scenario, member_entries(ctx.db, member))},
                     {"stats", stats_record(ctx.db, member, ctx.now)}});
}

json action_logout(ActionContext& ctx, const json&) {
    ctx.db.sessions.end(sha256_hex(ctx.envelope.token));
    return ok_reply();
}

} // namespace zarnel::devserver
