// The demo's profile side: avatar pictures (site files) on offer, an administrator, and accounts
// that share addresses with it for the devices page.
#pragma once

#include "db.h"
#include "scenario.h"

#include <cstdint>
#include <string>

namespace zarnel::devserver {

inline constexpr int kDemoAvatars = 6;

// Writes <state>/www/img/demo_avatar1..6.png and offers them as the configuration's `avatars`
// (ids "1".."6") through the starting overrides.
bool apply_demo_avatars(Scenario& scenario, const std::string& state_dir, std::string& error);

// Creates the administrator (with the first avatar) and two more accounts, one frozen and one
// banned, and records the addresses they and the demo members were seen on, unless the
// administrator exists already. `demo_id` and `secure_id` are the two demo members.
bool seed_demo_people(Db& db, std::int64_t demo_id, std::int64_t secure_id, std::int64_t now,
                      std::string& error);

} // namespace zarnel::devserver
