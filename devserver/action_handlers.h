// The handlers of the action table, by area. Each takes the request's fields (the envelope is in
// the context); the ones the table marks as needing a session find the member in `ctx.me()`.
#pragma once

#include "actions.h"

namespace zarnel::devserver {

// Account (actions_account.cpp)
json action_pub(ActionContext& ctx, const json& fields);
json action_register(ActionContext& ctx, const json& fields);
json action_login(ActionContext& ctx, const json& fields);
json action_me(ActionContext& ctx, const json& fields);
json action_logout(ActionContext& ctx, const json& fields);

// Notices (actions_push.cpp)
json action_push_reg(ActionContext& ctx, const json& fields);
json action_push_unreg(ActionContext& ctx, const json& fields);
json action_notif_new(ActionContext& ctx, const json& fields);
json action_announce_seen(ActionContext& ctx, const json& fields);

// Referral attribution (actions_referral.cpp)
json action_ref_claim(ActionContext& ctx, const json& fields);

// Wallets (actions_wallet.cpp)
json action_wallet_add(ActionContext& ctx, const json& fields);
json action_wallet_del(ActionContext& ctx, const json& fields);
json action_wallet_default(ActionContext& ctx, const json& fields);

// Ledger (actions_ledger.cpp)
json action_ledger(ActionContext& ctx, const json& fields);

// Orders (actions_tasks.cpp)
json action_tasks(ActionContext& ctx, const json& fields);
json action_task_take(ActionContext& ctx, const json& fields);
json action_task_status(ActionContext& ctx, const json& fields);
json action_task_confirm(ActionContext& ctx, const json& fields);
json action_task_cancel(ActionContext& ctx, const json& fields);
json action_orders(ActionContext& ctx, const json& fields);

// Profile (actions_profile.cpp)
json action_avatar_set(ActionContext& ctx, const json& fields);
json action_profile_update(ActionContext& ctx, const json& fields);

// Secrets (actions_secrets.cpp)
json action_set_pin(ActionContext& ctx, const json& fields);
json action_change_password(ActionContext& ctx, const json& fields);
json action_account_freeze(ActionContext& ctx, const json& fields);

// Authenticator codes (actions_totp.cpp)
json action_totp_setup(ActionContext& ctx, const json& fields);
json action_totp_enable(ActionContext& ctx, const json& fields);
json action_totp_disable(ActionContext& ctx, const json& fields);

// Devices (actions_devices.cpp)
json action_logout_all(ActionContext& ctx, const json& fields);
json action_admin_devices(ActionContext& ctx, const json& fields);

// Team and missions (actions_team.cpp)
json action_team(ActionContext& ctx, const json& fields);
json action_team_list(ActionContext& ctx, const json& fields);
json action_set_referrer(ActionContext& ctx, const json& fields);
json action_missions(ActionContext& ctx, const json& fields);
json action_mission_claim(ActionContext& ctx, const json& fields);

// Support (actions_support.cpp)
json action_tickets(ActionContext& ctx, const json& fields);
json action_ticket_create(ActionContext& ctx, const json& fields);
json action_ticket_view(ActionContext& ctx, const json& fields);
json action_ticket_reply(ActionContext& ctx, const json& fields);
json action_notifs(ActionContext& ctx, const json& fields);

} // namespace zarnel::devserver
