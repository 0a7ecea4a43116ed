// The demo member's referral team (two levels, with completed orders that pay it commissions)
// and its missions, one in every state.
#pragma once

#include "db.h"

#include <cstdint>
#include <string>

namespace zarnel::devserver {

// Adds team members under `demo_id` (one of them under `secure_id`, itself invited by demo)
// unless they exist, and the demo member's missions unless it has some.
bool seed_demo_team(Db& db, std::int64_t demo_id, std::int64_t secure_id, std::int64_t now,
                    std::string& error);

} // namespace zarnel::devserver
