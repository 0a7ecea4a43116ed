#include "screens/team/routes.h"

#include "screens/team/invite.h"
#include "screens/team/missions.h"
#include "screens/team/team.h"
#include "shell/navigator.h"

namespace zarnel {

void add_team_routes(const ScreenParts& parts) {
    auto* team = new Team(parts, &parts.nav);
    parts.nav.add(QStringLiteral("team"), [team](const QJsonValue&) { team->team(); });
    parts.nav.add(QStringLiteral("members"), [team](const QJsonValue&) { team->members_ui(); });
    auto* invite = new InviteScreens(parts, &parts.nav);
    parts.nav.add(QStringLiteral("bizcard"), [invite](const QJsonValue&) { invite->bizcard_ui(); });
    parts.nav.add(QStringLiteral("referrer"),
                  [invite](const QJsonValue&) { invite->referrer_ui(); });
    parts.nav.add(QStringLiteral("missions"),
                  [m = new Missions(parts, &parts.nav)](const QJsonValue&) { m->missions_ui(); });
}

} // namespace zarnel
