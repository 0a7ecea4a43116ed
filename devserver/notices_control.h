// The operator's side of what reaches members outside the pages, for tests and the demo:
// publishing an announcement, sending a member a notification, and the `push` configuration.
#pragma once

#include "db.h"
#include "json_util.h"

#include <optional>
#include <string>

namespace httplib {
class Server;
}

namespace zarnel::devserver {

struct Services;

// Reads a /control/announce body: `title`, `text`, `image`, `btn` (texts), `left` (showings
// per member, default 1) and `v` (0 or absent: one past the last version).
std::optional<Announcement> parse_announcement(const json& body, std::string& error);

// Reads a /control/push body into the `push` record: `live`, `fcm`, `ask` (true or false) and
// `sec` (a number); absent fields take the defaults live true, sec 60, fcm false, ask false.
std::optional<json> parse_push(const json& body, std::string& error);

// POST /control/announce (publishes; {"clear": true} withdraws), /control/notify (a notification
// for the member `email`, answering its `id`) and /control/push (the `push` record of the public
// and the members' configuration).
void add_notice_control_routes(httplib::Server& server, Services& services);

} // namespace zarnel::devserver
