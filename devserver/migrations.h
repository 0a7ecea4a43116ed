// The schema as numbered steps. A state folder records the last step it took (SQLite's
// user_version); opening it takes the steps after that one, each in its own transaction, so an
// older folder is brought up to date and a new one is built by the same steps from 0.
#pragma once

#include "sql.h"

#include <string>

namespace zarnel::devserver {

// The step a folder is at once it has been brought up to date.
int latest_schema_version();

// The step recorded in the open database; 0 for a new one.
int schema_version(const Held& db);

// Takes every step after the recorded one. False with `error` when a step fails, which leaves
// the folder at the step before it. A folder from a newer server is refused, not changed.
bool bring_up_to_date(const Held& db, std::string& error);

} // namespace zarnel::devserver
