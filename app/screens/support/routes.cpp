#include "screens/support/routes.h"

#include "screens/support/help.h"
#include "screens/support/support.h"
#include "shell/navigator.h"

#include <QJsonValue>

namespace zarnel {

void add_support_routes(const ScreenParts& parts) {
    Navigator& nav = parts.nav;
    auto* support = new Support(parts, &nav);
    nav.add(QStringLiteral("support"), [support](const QJsonValue&) { support->support_ui(); });
    nav.add(QStringLiteral("tickets"), [support](const QJsonValue&) { support->tickets_ui(); });
    nav.add(QStringLiteral("tnew"), [support](const QJsonValue&) { support->tnew_ui(); });
    // A ticket's thread; its id as received, or as text when reopened at launch.
    nav.add(QStringLiteral("tv"), [support](const QJsonValue& id) { support->thread_page(id); });
    nav.add_restorer(QStringLiteral("tv"), [support](QString id) { return support->reopen(id); });
    add_help_routes(parts);
}

} // namespace zarnel
