// Server actions: one handler per `a=` name, grouped by area into tables.
#pragma once

#include "db.h"
#include "scenario.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace zarnel::devserver {

// The four fields every request carries, as texts (anything else reads as "").
struct Envelope {
    std::string token;    // _t
    std::string language; // _l
    std::string version;  // _v
    std::string device;   // _d
};

struct ActionContext {
    Db& db;
    Scenario& scenario;
    const std::string& site_url;
    std::int64_t now = 0; // Unix seconds when the request arrived
    std::string ip;       // the address it came from; "" when not known
};

using ActionHandler = json (*)(ActionContext&, const json& fields, const Envelope&);
using ActionTable = std::map<std::string, ActionHandler>;

inline constexpr std::int64_t kSessionLifetimeSeconds = 30 * 24 * 3600;
inline constexpr const char* kAuthError = "auth";

json ok_reply(json fields = json::object());
json error_reply(const std::string& message);

// The member of the request's session token, if it is live and the account not blocked.
std::optional<Member> signed_in_member(ActionContext& ctx, const Envelope& envelope);
// Starts a session; the token is returned to the member and only its hash is kept. The request's
// address is recorded as a sighting of the member.
std::optional<std::string> open_session(ActionContext& ctx, std::int64_t member_id,
                                        const std::string& device);
// Records that the member used the app from the request's address.
void note_sighting(ActionContext& ctx, std::int64_t member_id, const std::string& device);
// The error that signing in to a blocked account gets; nullopt for an account in use.
std::optional<std::string> blocked_error(const Member& member);

void add_account_actions(ActionTable& table);
void add_push_actions(ActionTable& table);
void add_referral_actions(ActionTable& table);
void add_wallet_actions(ActionTable& table);
void add_ledger_actions(ActionTable& table);
void add_task_actions(ActionTable& table);
void add_profile_actions(ActionTable& table);
void add_secret_actions(ActionTable& table);
void add_totp_actions(ActionTable& table);
void add_device_actions(ActionTable& table);
void add_team_actions(ActionTable& table);
void add_support_actions(ActionTable& table);

ActionTable all_actions();

} // namespace zarnel::devserver
