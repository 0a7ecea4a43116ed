#pragma once
#include "screens/parts.h"

namespace zarnel {

// The orders area: home, the marketplace, the order in progress, the order
// history and the ledger. Its screens live as long as the navigator.
void add_order_routes(const ScreenParts& parts);

} // namespace zarnel
