// Authenticator codes: a new secret (pending until a code from it is entered), switching codes
// on with such a code, and off with the password and a code.
#include "action_handlers.h"
#include "config.h"
#include "crypto.h"
#include "json_util.h"
#include "totp.h"

namespace zarnel::devserver {

namespace {

constexpr const char* kDefaultIssuer = "Zarnel";

// Percent-encoding of everything but RFC 3986's unreserved characters (and those in `keep`).
std::string percent_encoded(std::string_view text, std::string_view keep = {}) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           keep.find(c) != std::string_view::npos;
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 0x0f]);
        }
    }
    return out;
}

// The brand's display name, which authenticator apps show above the code.
std::string issuer_of(const Scenario& scenario) {
    const json config = public_config(scenario);
    const auto brand = config.find("brand");
    const std::string name =
        brand != config.end() ? trimmed(text_field(*brand, "app_name")) : std::string();
    return name.empty() ? kDefaultIssuer : name;
}

// Google Authenticator's key URI format: otpauth://totp/ISSUER:ACCOUNT?secret=...&issuer=...
std::string enrolment_uri(const std::string& issuer, const std::string& email,
                          const std::string& secret) {
    return "otpauth://totp/" + percent_encoded(issuer) + ":" + percent_encoded(email, "@") +
           "?secret=" + secret + "&issuer=" + percent_encoded(issuer) +
           "&algorithm=SHA1&digits=" + std::to_string(kTotpDigits) +
           "&period=" + std::to_string(kTotpStepSeconds);
}

} // namespace

json action_totp_setup(ActionContext& ctx, const json&) {
    const Member& member = ctx.me();
    if (member.totp_on) return error_reply("Authenticator codes are already on");
    // 160 random bits from OpenSSL's generator; a secret made earlier and never confirmed is
    // replaced.
    const std::string secret = new_totp_secret();
    if (secret.empty() || !ctx.db.members.set_totp_pending(member.id, secret))
        return error_reply("Could not make a secret key, please try again");
    return ok_reply({{"secret", secret},
                     {"uri", enrolment_uri(issuer_of(ctx.scenario), member.email, secret)}});
}

json action_totp_enable(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    if (member.totp_on) return error_reply("Authenticator codes are already on");
    if (member.totp_pending.empty()) return error_reply("Generate a secret key first");
    const std::string code = trimmed(text_field(fields, "code"));
    if (code.empty()) return error_reply("Enter the 6-digit code");
    const Attempts attempts = attempts_of(ctx, member);
    if (const auto refusal = attempts.refusal()) return error_reply(*refusal);
    const auto step = totp_matching_step(member.totp_pending, code, ctx.now);
    if (!step) {
        if (looks_like_code(code)) attempts.wrong();
        return error_reply(kWrongCode);
    }
    attempts.right();
    // Only the secret this code was checked against: a newer totp_setup meanwhile wins.
    if (!ctx.db.members.enable_totp(member.id, member.totp_pending, *step))
        return error_reply("The secret key was replaced meanwhile; enter a code for the new one");
    return ok_reply();
}

json action_totp_disable(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    if (!member.totp_on) return error_reply("Authenticator codes are not on");
    const std::string password = text_field(fields, "password");
    if (password.empty()) return error_reply("Enter your password");
    const Attempts attempts = attempts_of(ctx, member);
    if (const auto error = attempts.check(password, member.password_hash, "Wrong password"))
        return error_reply(*error);
    const std::string code = trimmed(text_field(fields, "code"));
    if (code.empty()) return error_reply("Enter the 6-digit code");
    if (const auto error = code_error(ctx, member, code, attempts)) return error_reply(*error);
    attempts.right();
    if (!ctx.db.members.disable_totp(member.id, member.totp_secret))
        return error_reply("Could not switch codes off, please try again");
    return ok_reply();
}

} // namespace zarnel::devserver
