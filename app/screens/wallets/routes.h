#pragma once
#include "screens/parts.h"

namespace zarnel {

// The wallets area: the list of payout wallets and the add form.
void add_wallet_routes(const ScreenParts& parts);

} // namespace zarnel
