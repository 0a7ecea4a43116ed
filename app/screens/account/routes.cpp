/*
 * Makes one object per group of account pages and gives the navigator a handler for each route,
 * which calls the method that shows that page. The objects are children of the navigator, so the
 * handlers can hold plain pointers to them.
 */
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
    // Auth's parts include the language object, so `lang` has to be built first.
    auto* auth = new Auth(AuthParts{parts, launch, invite, *lang}, &nav);
    // A language picked while signed out: the signed-out page in it.
    QObject::connect(lang, &LangChoice::picked_signed_out, &nav, &Navigator::redraw);
    nav.add(nav::routes::login, [auth] { auth->login_ui(); });
    nav.add(nav::routes::sign_up, [auth] { auth->register_ui(); });
    nav.add(nav::routes::login_2fa, [auth](const nav::SignIn& s) { auth->login_2fa(s); });
    nav.add(nav::routes::lang, [lang] { lang->lang_ui(); });
    auto* profile = new Profile(parts, launch, &nav);
    nav.add(nav::routes::profile, [profile] { profile->profile(); });
    nav.add(nav::routes::avatar, [profile] { profile->avatar_ui(); });
    nav.add(nav::routes::phone, [profile] { profile->phone_ui(); });
    nav.add(nav::routes::tg, [profile] { profile->tg_ui(); });
    add_security_routes(parts);
    // The opener below runs after this function has returned, so it captures the platform itself
    // and not `parts`, a reference that may be gone by then.
    Platform& platform = parts.platform;
    auto* totp = new TotpPage(
        parts,
        [&platform](const QUrl& u) { return links::open(platform, links::Place::Enrolment, u); },
        &nav);
    nav.add(nav::routes::totp, [totp] { totp->totp_ui(); });
}

} // namespace zarnel
