// The member records of a `me` reply.
#pragma once

#include "db.h"
#include "json_util.h"

#include <string>

namespace zarnel::devserver {

json user_record(Db& db, const Member& member, const std::string& site_url);
// Today's figures, "today" being the UTC day that holds `now`.
json stats_record(Db& db, const Member& member, std::int64_t now);

} // namespace zarnel::devserver
