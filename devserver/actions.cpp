// The action table: every action the API answers, whether it needs a live session (checked here
// once, before its handler) and which of its fields the control log keeps out of sight.
#include "action_handlers.h"

#include <algorithm>
#include <iterator>

namespace zarnel::devserver {

namespace {

constexpr Session kAnyone = Session::none;
constexpr Session kMember = Session::required;

constexpr Action kActions[] = {
    {"pub", action_pub, kAnyone},
    {"register", action_register, kAnyone, {"password"}},
    {"login", action_login, kAnyone, {"password", "code"}},
    {"me", action_me, kMember},
    {"logout", action_logout, kMember},
    {"ref_claim", action_ref_claim, kAnyone},

    {"push_reg", action_push_reg, kMember, {"token"}},
    {"push_unreg", action_push_unreg, kMember, {"token"}},
    {"notif_new", action_notif_new, kMember},
    {"announce_seen", action_announce_seen, kMember},

    {"wallet_add", action_wallet_add, kMember, {"pin"}},
    {"wallet_del", action_wallet_del, kMember, {"pin"}},
    {"wallet_default", action_wallet_default, kMember},
    {"ledger", action_ledger, kMember},

    {"tasks", action_tasks, kMember},
    {"task_take", action_task_take, kMember},
    {"task_status", action_task_status, kMember},
    {"task_confirm", action_task_confirm, kMember},
    {"task_cancel", action_task_cancel, kMember},
    {"orders", action_orders, kMember},

    {"avatar_set", action_avatar_set, kMember},
    {"profile_update", action_profile_update, kMember},
    {"set_pin", action_set_pin, kMember, {"old", "new"}},
    {"change_password", action_change_password, kMember, {"old", "new"}},
    {"account_freeze", action_account_freeze, kMember, {"password"}},
    {"totp_setup", action_totp_setup, kMember},
    {"totp_enable", action_totp_enable, kMember, {"code"}},
    {"totp_disable", action_totp_disable, kMember, {"password", "code"}},
    {"logout_all", action_logout_all, kMember},
    {"admin_devices", action_admin_devices, kMember},

    {"team", action_team, kMember},
    {"team_list", action_team_list, kMember},
    {"set_referrer", action_set_referrer, kMember},
    {"missions", action_missions, kMember},
    {"mission_claim", action_mission_claim, kMember},

    {"tickets", action_tickets, kMember},
    {"ticket_create", action_ticket_create, kMember},
    {"ticket_view", action_ticket_view, kMember},
    {"ticket_reply", action_ticket_reply, kMember},
    {"notifs", action_notifs, kMember},
};

} // namespace

const Action* find_action(std::string_view name) {
    const auto it = std::find_if(std::begin(kActions), std::end(kActions),
                                 [name](const Action& a) { return a.name == name; });
    return it == std::end(kActions) ? nullptr : &*it;
}

} // namespace zarnel::devserver
