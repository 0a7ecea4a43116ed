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
};

using ActionHandler = json (*)(ActionContext&, const json& fields, const Envelope&);
using ActionTable = std::map<std::string, ActionHandler>;

inline constexpr std::int64_t kSessionLifetimeSeconds = 30 * 24 * 3600;
inline constexpr const char* kAuthError = "auth";

json ok_reply(json fields = json::object());
json error_reply(const std::string& message);

// The member of the request's session token, if it is live.
std::optional<Member> signed_in_member(ActionContext& ctx, const Envelope& envelope);
// Starts a session; the token is returned to the member and only its hash is kept.
std::optional<std::string> open_session(ActionContext& ctx, std::int64_t member_id,
                                        const std::string& device);

void add_account_actions(ActionTable& table);
void add_push_actions(ActionTable& table);
void add_referral_actions(ActionTable& table);
void add_wallet_actions(ActionTable& table);
void add_ledger_actions(ActionTable& table);
void add_task_actions(ActionTable& table);

ActionTable all_actions();

} // namespace zarnel::devserver
