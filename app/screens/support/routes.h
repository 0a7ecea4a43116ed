#pragma once
#include "screens/parts.h"

namespace zarnel {

// The support area: tickets, their threads, and the help pages that sit beside them.
void add_support_routes(const ScreenParts& parts);

} // namespace zarnel
