// Accounts: the member records with their profile and security settings.
#pragma once

#include "money.h"
#include "sql.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zarnel::devserver {

struct Member {
    std::int64_t id = 0;
    std::string email;
    std::string password_hash;
    std::string totp_secret;  // the secret codes are checked against while totp_on
    std::string totp_pending; // made by totp_setup, waiting for totp_enable
    bool totp_on = false;
    Micros balance = 0;
    std::string invite;
    std::int64_t referrer_id = 0; // 0: none
    std::string avatar;
    std::string avatar_id;
    std::string phone;
    std::string telegram;
    std::string pin_hash;
    bool is_admin = false;
    bool frozen = false;             // blocked by the member (account_freeze)
    bool banned = false;             // blocked by the operator
    std::string reg_ip;              // the address it registered from; "" when not known
    std::int64_t default_wallet = 0; // 0: none
    std::int64_t created = 0;
};

struct NewMember {
    std::string email;
    std::string password_hash;
    std::string invite;
    std::string totp_secret;
    bool totp_on = false;
    std::int64_t referrer_id = 0;
    bool is_admin = false;
    std::string reg_ip;
};

enum class Contact { phone, telegram };

// Each change is one statement or one transaction; the compare-and-set ones change nothing
// (false) when the stored value is no longer `expected`, so of two racing changes only one lands.
class MembersStore {
public:
    explicit MembersStore(Connection& connection) : connection_(connection) {}

    std::optional<Member> by_id(std::int64_t id);
    std::optional<Member> by_email(const std::string& email);
    std::optional<Member> by_invite(const std::string& invite);
    bool invite_taken(const std::string& invite);
    // The new id, or nullopt when the e-mail or invite code is taken or the write fails.
    std::optional<std::int64_t> create(const NewMember& member);

    bool set_avatar(std::int64_t member_id, const std::string& avatar_id, const std::string& url);
    bool set_contact(std::int64_t member_id, Contact field, const std::string& value);
    bool set_pin_hash(std::int64_t member_id, const std::string& pin_hash);
    bool replace_pin_hash(std::int64_t member_id, const std::string& expected,
                          const std::string& pin_hash);
    bool replace_password_hash(std::int64_t member_id, const std::string& expected,
                               const std::string& password_hash);
    // Blocks the account and ends its sessions and push registrations, all or nothing.
    bool freeze(std::int64_t member_id);
    bool set_banned(std::int64_t member_id, bool banned);
    bool set_admin(std::int64_t member_id, bool admin);

    // A new pending secret, for a member whose codes are off.
    bool set_totp_pending(std::int64_t member_id, const std::string& secret);
    // The pending secret becomes the active one and codes are on, if it is still `pending`;
    // `step` (the time step of the code that confirmed it) counts as used.
    bool enable_totp(std::int64_t member_id, const std::string& pending, std::int64_t step);
    // Codes off and every secret dropped, if `secret` is still the active one.
    bool disable_totp(std::int64_t member_id, const std::string& secret);
    // Records that a code of time step `step` was accepted; false when that step or a later one
    // was accepted already, so a code counts once (and of two racing uses, once).
    bool use_totp_step(std::int64_t member_id, std::int64_t step);
    // Forgets which step was used last: the next code of any step within the window counts.
    bool forget_totp_steps(std::int64_t member_id);

private:
    template <class Value>
    std::optional<Member> member_where(const char* where, const Value& value);

    Connection& connection_;
};

} // namespace zarnel::devserver
