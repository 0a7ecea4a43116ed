#include "screens/support/routes.h"

#include "logic/json.h"
#include "screens/support/help.h"
#include "screens/support/support.h"
#include "shell/navigator.h"

#include <QJsonValue>

namespace zarnel {

void add_support_routes(const ScreenParts& parts) {
    Navigator& nav = parts.nav;
    auto* support = new Support(parts, &nav);
    nav.add(nav::routes::support, [support] { support->support_ui(); });
    nav.add(nav::routes::tickets, [support] { support->tickets_ui(); });
    nav.add(nav::routes::tnew, [support] { support->tnew_ui(); });
    // A ticket's thread; its id as received, or as text when reopened at launch.
    nav.add(nav::routes::tv, [support](const QJsonValue& id) { support->thread_page(id); });
    nav.add_restorer<QJsonValue>(
        nav::routes::tv, [](const QJsonValue& id) { return json::id_text(id); },
        [support](QString id) { return support->reopen(id); });
    add_help_routes(parts);
}

} // namespace zarnel
