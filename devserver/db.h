// The server's persistent state in one SQLite file, kept by one store per area. The stores share
// one connection (sql.h): what one of them writes in a transaction, the others see at once.
#pragma once

#include "ledger_db.h"
#include "members_db.h"
#include "notices_db.h"
#include "orders_db.h"
#include "sessions_db.h"
#include "sql.h"
#include "support_db.h"
#include "team_db.h"
#include "wallets_db.h"

#include <string>

namespace zarnel::devserver {

class Db {
    Connection connection_; // first: the stores below are built on it

public:
    Db() = default;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Opens (or creates) the file, private to the user, and brings its schema up to date.
    bool open(const std::string& path, std::string& error);
    int schema_version();

    MembersStore members{connection_};
    SessionsStore sessions{connection_};
    WalletsStore wallets{connection_};
    LedgerStore ledger{connection_};
    OrdersStore orders{connection_};
    TeamStore team{connection_};
    SupportStore support{connection_};
    NoticesStore notices{connection_};
};

} // namespace zarnel::devserver
