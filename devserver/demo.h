// Demo members for trying the app by hand.
#pragma once

#include "db.h"

#include <string>
#include <vector>

namespace zarnel::devserver {

struct DemoAccount {
    std::string email;
    std::string password;
    std::string totp_secret; // base32; empty without authenticator codes
    std::string pin;         // transaction PIN; empty without one
};

const std::vector<DemoAccount>& demo_accounts();
// Creates whichever demo members are missing; existing ones are left as they are.
bool seed_demo(Db& db, std::int64_t now, std::string& error);

} // namespace zarnel::devserver
