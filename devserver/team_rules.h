// The team's rules as the member configuration sets them: the commission rates of the two
// levels and the dollars of completed buys after which a referral counts as active.
#pragma once

#include "money.h"
#include "orders.h"
#include "scenario.h"

namespace zarnel::devserver {

// Defaults 5 % and 2 % and 100 dollars; `cfg` `team_rates` (`l1`, `l2`, percent from 0 to 100)
// and `team_min_active` override them.
struct TeamRules {
    CommissionRates rates;
    Micros min_active = to_micros(100);
};

TeamRules team_rules(const Scenario& scenario);

} // namespace zarnel::devserver
