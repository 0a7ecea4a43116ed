/*
 * Builds the configuration replies from fixed defaults with overrides laid on top. Each call
 * starts from fresh defaults, so a changed scenario shows in the next reply. For a member the
 * layers are member defaults, public configuration, the member's own entries and the scenario's
 * overrides, a later one winning.
 */
#include "config.h"

namespace zarnel::devserver {

namespace {

json base_public_config() {
    return {
        {"brand",
         {{"app_name", "Zarnel"},
          {"icons", json::object()},
          {"icon_mono", json::object()},
          {"banners", json::array()},
          {"rate_text", "$1"}}},
        {"push", {{"live", true}, {"sec", 60}, {"fcm", false}, {"ask", false}}},
        {"signup_bonus", 5},
    };
}

json base_member_config() {
    return {
        {"coin", "ZRC"},
        {"notice", ""},
        {"opt", {{"phone", true}, {"telegram", true}, {"totp", true}}},
        {"sounds", true},
        {"wallet_types",
         {{"bkash", true},
          {"nagad", true},
          {"binance", true},
          {"usdt_bep20", true},
          {"usdt_pol", true},
          {"usdt_trc20", true}}},
        {"avatars", json::array()},
        {"faq", json::array()},
        {"articles", json::array()},
        {"support", ""},
        {"support_text", ""},
    };
}

// Keys replace; a null value removes the key.
void apply_overrides(json& target, const json& overrides) {
    // Anything but an object, such as null, counts as no overrides.
    if (!overrides.is_object()) return;
    // Values are replaced whole, not merged: overriding `push` with {"sec": 5} leaves it without
    // `live`, `fcm` and `ask`.
    for (const auto& [key, value] : overrides.items()) {
        if (value.is_null())
            target.erase(key);
        else
            target[key] = value;
    }
}

} // namespace

json public_config(const Scenario& scenario) {
    json config = base_public_config();
    apply_overrides(config, scenario.pub_overrides());
    return config;
}

json member_config(const Scenario& scenario, const json& own) {
    json config = base_member_config();
    // Public overrides are already applied here, so they reach members too.
    json pub = public_config(scenario);
    // The app reads an update announcement only from a `pub` reply; keeping it out of the
    // member's configuration lets a test tell the two paths apart.
    pub.erase("update");
    for (auto& [key, value] : pub.items())
        config[key] = value;
    apply_overrides(config, own);
    apply_overrides(config, scenario.cfg_overrides());
    return config;
}

double signup_bonus(const json& config) {
    // A negative bonus counts as none: -3 gives 0.
    const double bonus = number_field(config, "signup_bonus", 0);
    return bonus > 0 ? bonus : 0;
}

} // namespace zarnel::devserver
