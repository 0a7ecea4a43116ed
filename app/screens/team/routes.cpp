#include "screens/team/routes.h"

#include "screens/team/invite.h"
#include "screens/team/missions.h"
#include "screens/team/team.h"
#include "shell/navigator.h"

namespace zarnel {

void add_team_routes(const ScreenParts& parts) {
    auto* team = new Team(parts, &parts.nav);
    parts.nav.add(nav::routes::team, [team] { team->team(); });
    parts.nav.add(nav::routes::members, [team] { team->members_ui(); });
    auto* invite = new InviteScreens(parts, &parts.nav);
    parts.nav.add(nav::routes::bizcard, [invite] { invite->bizcard_ui(); });
    parts.nav.add(nav::routes::referrer, [invite] { invite->referrer_ui(); });
    parts.nav.add(nav::routes::missions,
                  [m = new Missions(parts, &parts.nav)] { m->missions_ui(); });
}

} // namespace zarnel
