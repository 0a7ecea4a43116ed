// The demo member's support side: complaints in every state, notifications read and unread, and
// the questions, articles and support contact of its configuration.
#pragma once

#include "db.h"
#include "scenario.h"

#include <cstdint>
#include <string>

namespace zarnel::devserver {

// Adds the complaints unless the member has some, and the notifications unless it has some.
bool seed_demo_support(Db& db, std::int64_t demo_id, std::int64_t now, std::string& error);
// Sets `faq`, `articles`, `support` and `support_text` as starting configuration overrides.
bool apply_demo_help(Scenario& scenario, std::string& error);

} // namespace zarnel::devserver
