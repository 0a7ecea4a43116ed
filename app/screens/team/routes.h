#pragma once
#include "screens/parts.h"

namespace zarnel {

// The team area: the team page, its members, the business card and the referrer form.
void add_team_routes(const ScreenParts& parts);

} // namespace zarnel
