// Creating members outside registration: for the control interface and the demo data.
#pragma once

#include "db.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zarnel::devserver {

struct AccountRequest {
    std::string email;
    std::string password;
    bool totp = false;
    std::string totp_secret; // used when `totp` is set; a new one is made when empty
    double balance = 0;
    std::int64_t referrer_id = 0;
    bool admin = false;
    std::string reg_ip; // the address it registered from, when known
};

struct AccountResult {
    std::optional<std::int64_t> id; // nullopt on failure, with `error`
    std::string totp_secret;
    std::string error;
};

// A fresh invite code of 8 characters A-Z0-9 that no member has; empty when none was found.
std::string unused_invite_code(Db& db);

AccountResult create_account(Db& db, const AccountRequest& request, std::int64_t now);

} // namespace zarnel::devserver
