// Test control interface under /control/, registered only with --control.
#pragma once

#include "services.h"

namespace httplib {
class Server;
}

namespace zarnel::devserver {

void add_control_routes(httplib::Server& server, Services& services);

} // namespace zarnel::devserver
