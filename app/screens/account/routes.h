#pragma once
#include "screens/parts.h"

namespace zarnel {

class Invite;
class Launch;

// The account area: sign-in, registration (and the two-factor step between),
// and the language page.
void add_account_routes(const ScreenParts& parts, Launch& launch, Invite& invite);

} // namespace zarnel
