/*
 * Registers a member in the dev server's database: the request is checked, the password hash,
 * invite code and TOTP secret are prepared, and the member is stored before any opening balance is
 * credited. Failures come back as error text in the result, and those found before the store leave
 * the database unchanged.
 */
#include "accounts.h"

#include "crypto.h"
#include "rules.h"
#include "totp.h"

namespace zarnel::devserver {

namespace {

AccountResult failed(std::string error) {
    AccountResult result;
    result.error = std::move(error);
    return result;
}

} // namespace

// Makes at most 20 draws, skipping empty or taken codes; an empty return means none was found, and
// create_account then refuses the request.
std::string unused_invite_code(Db& db) {
    constexpr std::size_t kInviteLength = 8;
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string code = random_code(kInviteLength);
        if (!code.empty() && !db.members.invite_taken(code)) return code;
    }
    return {};
}

AccountResult create_account(Db& db, const AccountRequest& request, std::int64_t now) {
    if (!looks_like_email(request.email)) return failed("not an e-mail address");
    if (request.password.empty()) return failed("a password is required");
    if (db.members.by_email(request.email)) return failed("this e-mail is already registered");
    NewMember member;
    member.email = request.email;
    member.password_hash = hash_password(request.password);
    member.invite = unused_invite_code(db);
    member.totp_on = request.totp;
    // With TOTP off, a secret in the request is dropped; with it on, a supplied secret wins over a
    // new one.
    member.totp_secret = !request.totp                 ? std::string()
                         : request.totp_secret.empty() ? new_totp_secret()
                                                       : request.totp_secret;
    member.referrer_id = request.referrer_id;
    member.is_admin = request.admin;
    member.reg_ip = request.reg_ip;
    // An empty value here means a helper failed, so stop before the member is stored with it.
    if (member.password_hash.empty() || member.invite.empty() ||
        (request.totp && member.totp_secret.empty()))
        return failed("out of randomness");
    AccountResult result;
    result.id = db.members.create(member);
    if (!result.id) return failed("the account could not be stored");
    result.totp_secret = member.totp_secret;
    // The credit needs the id from the store; a zero balance leaves no ledger entry.
    if (request.balance != 0)
        db.ledger.credit(*result.id,
                         {to_micros(request.balance), "adjust", 0, now, "opening balance"});
    return result;
}

} // namespace zarnel::devserver
