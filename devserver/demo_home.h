// What the demo member's home page shows: a ledger of every entry type, the
// banners of the brand (pictures written into the site files) and a notice.
#pragma once

#include "db.h"
#include "scenario.h"

#include <cstdint>
#include <string>

namespace zarnel::devserver {

// Entries of every type over the last days, netting to zero so the demo
// balance stays as configured.
bool add_demo_ledger(Db& db, std::int64_t member_id, std::int64_t now);
// Writes the banner pictures under <state>/www/img/ and sets the demo's
// banners and notice as the starting configuration overrides.
bool apply_demo_brand(Scenario& scenario, const std::string& state_dir, std::string& error);

} // namespace zarnel::devserver
