// Signing in and out, registration, and the member's records.
#include "accounts.h"
#include "actions.h"
#include "config.h"
#include "crypto.h"
#include "member_json.h"
#include "rules.h"
#include "totp.h"

namespace zarnel::devserver {

namespace {

constexpr const char* kWrongLogin = "Wrong e-mail or password";
constexpr const char* kBonusLedgerType = "adjust";

// Checked against when the e-mail is unknown, so both failures take the same time.
const std::string& dummy_password_hash() {
    static const std::string hash = hash_password("not a real password");
    return hash;
}

json session_reply(ActionContext& ctx, std::int64_t member_id, const Envelope& envelope,
                   json extra = json::object()) {
    const auto token = open_session(ctx, member_id, envelope.device);
    if (!token) return error_reply("Could not start a session, please try again");
    extra["token"] = *token;
    return ok_reply(std::move(extra));
}

std::optional<std::string> registration_error(ActionContext& ctx, const std::string& email,
                                              const std::string& password) {
    if (!looks_like_email(email)) return "Please enter a valid e-mail address";
    if (!acceptable_password(password)) return kPasswordRule;
    if (ctx.db.member_by_email(email)) return "This e-mail is already registered";
    return std::nullopt;
}

json action_pub(ActionContext& ctx, const json&, const Envelope&) {
    return ok_reply({{"cfg", public_config(ctx.scenario)}});
}

json action_register(ActionContext& ctx, const json& fields, const Envelope& envelope) {
    const std::string email = trimmed(text_field(fields, "email"));
    const std::string password = text_field(fields, "password");
    const std::string invite = trimmed(text_field(fields, "invite"));
    if (const auto error = registration_error(ctx, email, password)) return error_reply(*error);
    std::int64_t referrer_id = 0;
    if (!invite.empty()) {
        const auto referrer = ctx.db.member_by_invite(invite);
        if (!referrer) return error_reply("Invalid invite code");
        referrer_id = referrer->id;
    }
    NewMember member{
        email, hash_password(password), unused_invite_code(ctx.db), "", false, referrer_id, false,
        ctx.ip};
    if (member.password_hash.empty() || member.invite.empty())
        return error_reply("Registration failed, please try again");
    const auto id = ctx.db.create_member(member);
    if (!id) return error_reply("This e-mail is already registered");
    const double bonus = signup_bonus(public_config(ctx.scenario));
    if (bonus > 0)
        ctx.db.credit(*id, {to_micros(bonus), kBonusLedgerType, 0, ctx.now, "signup bonus"});
    return session_reply(ctx, *id, envelope, {{"bonus", bonus}});
}

json action_login(ActionContext& ctx, const json& fields, const Envelope& envelope) {
    const std::string password = text_field(fields, "password");
    const auto member = ctx.db.member_by_email(trimmed(text_field(fields, "email")));
    if (!member) {
        verify_password(password, dummy_password_hash());
        return error_reply(kWrongLogin);
    }
    if (!verify_password(password, member->password_hash)) return error_reply(kWrongLogin);
    // Only after the password, so a blocked account is not told apart from a wrong guess.
    if (const auto blocked = blocked_error(*member)) return error_reply(*blocked);
    if (member->totp_on) {
        const std::string code = trimmed(text_field(fields, "code"));
        if (code.empty()) return error_reply("2fa");
        if (!totp_verify(member->totp_secret, code, ctx.now))
            return error_reply("Wrong authenticator code");
    }
    return session_reply(ctx, member->id, envelope);
}

json action_me(ActionContext& ctx, const json&, const Envelope& envelope) {
    const auto member = signed_in_member(ctx, envelope);
    if (!member) return error_reply(kAuthError);
    // Opening the app is when an address is seen most often.
    note_sighting(ctx, member->id, envelope.device);
    return ok_reply({{"user", user_record(ctx.db, *member, ctx.site_url)},
                     {"cfg", member_config(ctx.scenario, member_entries(ctx.db, *member))},
                     {"stats", stats_record(ctx.db, *member, ctx.now)}});
}

json action_logout(ActionContext& ctx, const json&, const Envelope& envelope) {
    if (!signed_in_member(ctx, envelope)) return error_reply(kAuthError);
    ctx.db.delete_session(sha256_hex(envelope.token));
    return ok_reply();
}

} // namespace

void add_account_actions(ActionTable& table) {
    table["pub"] = action_pub;
    table["register"] = action_register;
    table["login"] = action_login;
    table["me"] = action_me;
    table["logout"] = action_logout;
}

} // namespace zarnel::devserver
