#include "screens/wallets/routes.h"

#include "screens/wallets/wallets.h"
#include "shell/navigator.h"

namespace zarnel {

void add_wallet_routes(const ScreenParts& parts) {
    auto* wallets = new Wallets(parts, &parts.nav);
    parts.nav.add(nav::routes::wallets, [wallets] { wallets->wallets(); });
    parts.nav.add(nav::routes::addw, [wallets] { wallets->add_wallet(); });
    parts.nav.add(nav::routes::wallet_del,
                  [wallets](const QJsonValue& id) { wallets->del_wallet(id); });
}

} // namespace zarnel
