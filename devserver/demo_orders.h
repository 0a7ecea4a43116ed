// The demo member's orders: the open pool, one order awaiting payment, a history with every
// status and sell orders paying into the demo wallets.
#pragma once

#include "db.h"

#include <cstdint>

namespace zarnel::devserver {

// Adds the demo orders when the member has none yet (safe to repeat). The completed orders'
// ledger entries are balanced by the sale of their proceeds, so the balance stays as it was.
bool add_demo_orders(Db& db, std::int64_t member_id, std::int64_t now);

} // namespace zarnel::devserver
