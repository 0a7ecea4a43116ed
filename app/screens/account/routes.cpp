#include "screens/account/routes.h"

#include "logic/links.h"
#include "platform/platform.h"
#include "screens/account/auth.h"
#include "screens/account/lang_choice.h"
#include "screens/account/profile.h"
#include "screens/account/security.h"
#include "screens/account/totp_page.h"
#include "shell/navigator.h"

#include <QUrl>

namespace zarnel {

void add_account_routes(const ScreenParts& parts, Launch& launch, Invite& invite) {
    Navigator& nav = parts.nav;
    auto* lang = new LangChoice(parts, &nav);
    auto* auth = new Auth(AuthParts{parts, launch, invite, *lang}, &nav);
    QObject::connect(lang, &LangChoice::picked_signed_out, auth, &Auth::rebuild_page);
    nav.add(QStringLiteral("login"), [auth](const QJsonValue&) { auth->login_ui(); });
    nav.add(QStringLiteral("register"), [auth](const QJsonValue&) { auth->register_ui(); });
    nav.add(QStringLiteral("lang"), [lang](const QJsonValue&) { lang->lang_ui(); });
    auto* profile = new Profile(parts, launch, &nav);
    nav.add(QStringLiteral("profile"), [profile](const QJsonValue&) { profile->profile(); });
    nav.add(QStringLiteral("avatar"), [profile](const QJsonValue&) { profile->avatar_ui(); });
    nav.add(QStringLiteral("phone"), [profile](const QJsonValue&) { profile->phone_ui(); });
    nav.add(QStringLiteral("tg"), [profile](const QJsonValue&) { profile->tg_ui(); });
    add_security_routes(parts);
    Platform& platform = parts.platform;
    auto* totp = new TotpPage(
        parts,
        [&platform](const QUrl& u) { return links::open(platform, links::Place::Enrolment, u); },
        &nav);
    nav.add(QStringLiteral("totp"), [totp](const QJsonValue&) { totp->totp_ui(); });
}

} // namespace zarnel
