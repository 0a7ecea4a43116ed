// What every request handler shares.
#pragma once

#include "actions.h"
#include "connections.h"
#include "db.h"
#include "link.h"
#include "lockouts.h"
#include "scenario.h"
#include "site_files.h"

#include <atomic>
#include <string>

namespace zarnel::devserver {

struct Services {
    Db db;
    Scenario scenario;
    SiteFiles site;
    Lockouts lockouts;
    Link link;
    Connections connections;
    std::string site_url;
    bool log_secrets = false; // the control log shows passwords, codes and tokens as sent
    std::atomic<bool> stopping{false};
};

} // namespace zarnel::devserver
