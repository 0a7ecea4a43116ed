// The configuration records the server hands out: the public one (`pub`) and the member's
// (`me` cfg), each with the scenario's overrides applied.
#pragma once

#include "scenario.h"

namespace zarnel::devserver {

json public_config(const Scenario& scenario);
// `own`: the member's own entries (such as `announce`), which the scenario's overrides still
// replace.
json member_config(const Scenario& scenario, const json& own = json::object());
// The bonus a new member is credited with; 0 when the configuration holds no usable number.
double signup_bonus(const json& public_config);

} // namespace zarnel::devserver
