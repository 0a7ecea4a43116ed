/*
 * Builds the team rules from the scenario's member configuration, starting from the TeamRules
 * defaults and replacing only values that lie in range.
 */
#include "team_rules.h"

#include "config.h"

namespace zarnel::devserver {

namespace {

double percent_or(const json& object, const char* key, double fallback) {
    // The -1 lies outside the accepted range and so selects the fallback, as 150 would; 0 is a
    // valid rate.
    const double value = number_field(object, key, -1);
    return value >= 0 && value <= 100 ? value : fallback;
}

} // namespace

TeamRules team_rules(const Scenario& scenario) {
    const json config = member_config(scenario);
    TeamRules rules;
    if (const auto rates = config.find("team_rates"); rates != config.end()) {
        rules.rates.l1 = percent_or(*rates, "l1", rules.rates.l1);
        rules.rates.l2 = percent_or(*rates, "l2", rules.rates.l2);
    }
    if (const double min = number_field(config, "team_min_active", -1); min >= 0)
        rules.min_active = to_micros(min);
    return rules;
}

} // namespace zarnel::devserver
