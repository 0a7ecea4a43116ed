// The member records of a `me` reply.
#pragma once

#include "db.h"
#include "json_util.h"

#include <string>

namespace zarnel::devserver {

json user_record(Db& db, const Member& member, const std::string& site_url);
// Today's figures, "today" being the UTC day that holds `now`.
json stats_record(Db& db, const Member& member, std::int64_t now);
// The member's own entries of the configuration: the announcement on offer (`announce`, with the
// showings `left` for this member), when there is one.
json member_entries(Db& db, const Member& member);

} // namespace zarnel::devserver
