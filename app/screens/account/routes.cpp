#include "screens/account/routes.h"

#include "screens/account/auth.h"
#include "screens/account/lang_choice.h"
#include "shell/navigator.h"

namespace zarnel {

void add_account_routes(const ScreenParts& parts, Launch& launch, Invite& invite) {
    Navigator& nav = parts.nav;
    auto* lang = new LangChoice(parts, &nav);
    auto* auth = new Auth(AuthParts{parts, launch, invite, *lang}, &nav);
    QObject::connect(lang, &LangChoice::picked_signed_out, auth, &Auth::rebuild_page);
    nav.add(QStringLiteral("login"), [auth](const QJsonValue&) { auth->login_ui(); });
    nav.add(QStringLiteral("register"), [auth](const QJsonValue&) { auth->register_ui(); });
    nav.add(QStringLiteral("lang"), [lang](const QJsonValue&) { lang->lang_ui(); });
}

} // namespace zarnel
