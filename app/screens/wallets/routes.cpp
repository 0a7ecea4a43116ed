#include "screens/wallets/routes.h"

#include "screens/wallets/wallets.h"
#include "shell/navigator.h"

namespace zarnel {

void add_wallet_routes(const ScreenParts& parts) {
    auto* wallets = new Wallets(parts, &parts.nav);
    parts.nav.add(QStringLiteral("wallets"), [wallets](const QJsonValue&) { wallets->wallets(); });
    parts.nav.add(QStringLiteral("addw"), [wallets](const QJsonValue&) { wallets->add_wallet(); });
}

} // namespace zarnel
