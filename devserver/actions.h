// Server actions: one handler per `a=` name, listed once in the action table (actions.cpp) with
// whether it needs a session and which of its fields are secrets.
#pragma once

#include "db.h"
#include "lockouts.h"
#include "scenario.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
    Lockouts& lockouts;
    const std::string& site_url;
    std::int64_t now = 0; // Unix seconds when the request arrived
    std::string ip;       // the address it came from; "" when not known
    Envelope envelope;
    // The member of the session, for the actions that need one (checked before their handler).
    std::optional<Member> member;

    const Member& me() const { return *member; }
};

using ActionHandler = json (*)(ActionContext&, const json& fields);

enum class Session { none, required };

struct Action {
    std::string_view name;
    ActionHandler handler;
    Session session;
    // Fields that carry a password, PIN, code or token: the control log never shows them.
    std::array<std::string_view, 2> secrets{};
};

// The action named `name`; nullptr for an unknown one.
const Action* find_action(std::string_view name);

// The reply to a request for `action` after its envelope was read; the session check of the
// action table comes first.
json run_action(const Action& action, ActionContext& ctx, const json& fields);

inline constexpr std::int64_t kSessionLifetimeSeconds = 30 * 24 * 3600;
inline constexpr const char* kAuthError = "auth";

json ok_reply(json fields = json::object());
json error_reply(const std::string& message);

// Starts a session; the token is returned to the member and only its hash is kept. The request's
// address is recorded as a sighting of the member.
std::optional<std::string> open_session(ActionContext& ctx, std::int64_t member_id);
// Records that the member used the app from the request's address.
void note_sighting(ActionContext& ctx, std::int64_t member_id);
// The error that signing in to a blocked account gets; nullopt for an account in use.
std::optional<std::string> blocked_error(const Member& member);

// The tries at one account's password, PIN or codes from the request's address, under the
// lock-out: ask refusal() before checking, and report the outcome of the check.
class Attempts {
public:
    Attempts(ActionContext& ctx, std::string account) : ctx_(ctx), account_(std::move(account)) {}

    // The error while the account or the address must wait; nullopt when it may try.
    std::optional<std::string> refusal() const;
    // Checks `secret` against its stored hash: nullopt when right, else the error to answer
    // (the lock-out's, or `wrong_text` once the failure is counted).
    std::optional<std::string> check(const std::string& secret, const std::string& hash,
                                     const char* wrong_text) const;
    void wrong() const;
    // Every secret the action asked for was right.
    void right() const;

private:
    ActionContext& ctx_;
    std::string account_;
};

// The tries of the signed-in member, or of the account `email` names at sign-in.
Attempts attempts_of(ActionContext& ctx, const Member& member);
Attempts attempts_of_unknown(ActionContext& ctx, const std::string& email);

inline constexpr const char* kWrongCode = "Wrong authenticator code";

// The error for a six-digit code of the member's active secret, counting a wrong one against
// `attempts`; nullopt when it is right, and then its time step counts as used, so that the same
// code is refused for the rest of its window.
std::optional<std::string> code_error(ActionContext& ctx, const Member& member,
                                      const std::string& code, const Attempts& attempts);

} // namespace zarnel::devserver
