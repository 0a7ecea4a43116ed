// The member's secrets: the transaction PIN, the login password, and freezing the account with
// the password.
#include "action_handlers.h"
#include "crypto.h"
#include "json_util.h"
#include "rules.h"

namespace zarnel::devserver {

namespace {

constexpr const char* kChangedMeanwhile = "It was changed meanwhile, please try again";

} // namespace

json action_set_pin(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const std::string old_pin = text_field(fields, "old");
    const std::string new_pin = text_field(fields, "new");
    if (!member.pin_hash.empty()) {
        if (old_pin.empty()) return error_reply("Enter your current PIN");
        const Attempts attempts = attempts_of(ctx, member);
        if (const auto error = attempts.check(old_pin, member.pin_hash, "Wrong PIN"))
            return error_reply(*error);
        attempts.right();
    }
    if (!acceptable_pin(new_pin)) return error_reply(kPinRule);
    const std::string pin_hash = hash_password(new_pin);
    if (pin_hash.empty()) return error_reply("Could not save the PIN, please try again");
    // Set only over the PIN that was checked: a first PIN once, however many race for it.
    if (!ctx.db.members.replace_pin_hash(member.id, member.pin_hash, pin_hash))
        return error_reply(kChangedMeanwhile);
    return ok_reply();
}

json action_change_password(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const std::string old_password = text_field(fields, "old");
    const std::string new_password = text_field(fields, "new");
    if (old_password.empty()) return error_reply("Enter your current password");
    const Attempts attempts = attempts_of(ctx, member);
    if (const auto error =
            attempts.check(old_password, member.password_hash, "The current password is wrong"))
        return error_reply(*error);
    attempts.right();
    if (!acceptable_password(new_password)) return error_reply(kPasswordRule);
    if (new_password == old_password)
        return error_reply("The new password must differ from the current one");
    const std::string password_hash = hash_password(new_password);
    if (password_hash.empty())
        return error_reply("Could not change the password, please try again");
    // The sessions stay as they are: this device keeps its token.
    if (!ctx.db.members.replace_password_hash(member.id, member.password_hash, password_hash))
        return error_reply(kChangedMeanwhile);
    return ok_reply();
}

json action_account_freeze(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const std::string password = text_field(fields, "password");
    if (password.empty()) return error_reply("Enter your password");
    const Attempts attempts = attempts_of(ctx, member);
    if (const auto error = attempts.check(password, member.password_hash, "Wrong password"))
        return error_reply(*error);
    attempts.right();
    if (!ctx.db.members.freeze(member.id))
        return error_reply("Could not block the account, please try again");
    return ok_reply();
}

} // namespace zarnel::devserver
