/*
 * Serves the /control/ routes through which tests steer the development server: faults, accounts,
 * orders, missions, tickets and the simulated link. post() parses the body and passes it to a
 * handler, which checks the fields, changes the shared Services and returns the JSON reply.
 * Handlers hold no state of their own, so what they change is seen by whatever else uses the same
 * Services. Most look up the member by e-mail first and validate the whole input before storing
 * it, so a refused request leaves the stored data as it was.
 */
#include "control.h"

#include "accounts.h"
#include "intro_video.h"
#include "notices_control.h"
#include "request_body.h"
#include "team_rules.h"
#include "totp.h"
#include "update_package.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <httplib.h>

namespace zarnel::devserver {

namespace {

using ControlHandler = std::function<json(Services&, const json& body)>;

std::int64_t now_seconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// Errors go out with status 200 as well; the caller tells them from success by the JSON.
void send(httplib::Response& res, const json& reply) {
    res.status = 200;
    res.set_content(to_json_text(reply), "application/json");
}

// Every control POST takes a JSON object (an empty body counts as {}).
void post(httplib::Server& server, const char* path, Services& services, ControlHandler handler) {
    // The route keeps a reference to `services`, which must outlive the server, and its own copy
    // of the handler.
    post_with_limited_body(
        server, path, [&services, handler](const httplib::Request& req, httplib::Response& res) {
            const json body = req.body.empty() ? json::object() : parse_body(req.body);
            // Handlers can rely on getting an object, which their find() and value() calls need:
            // nlohmann's value() throws on other types.
            if (!body.is_object()) return send(res, error_reply("the body must be a JSON object"));
            send(res, handler(services, body));
        });
}

json set_fault(Services& s, const json& body) {
    std::string error;
    // On success this holds a pair whose two halves are what set_fault() takes; otherwise `error`
    // has the text for the reply.
    auto parsed = parse_fault(body, error);
    if (!parsed) return error_reply(error);
    s.scenario.set_fault(parsed->first, std::move(parsed->second));
    return ok_reply();
}

json clear_faults(Services& s, const json&) {
    s.scenario.clear_faults();
    return ok_reply();
}

json clear_log(Services& s, const json&) {
    s.scenario.clear_log();
    return ok_reply();
}

json set_state(Services& s, const json& body) {
    std::string error;
    if (!s.scenario.apply_state(body, error)) return error_reply(error);
    // Lockouts are kept outside the scenario, so a reset has to clear them separately. It happens
    // only after the state was accepted, so a refused request clears nothing.
    if (bool_field(body, "reset")) s.lockouts.clear();
    return ok_reply();
}

json clear_lockouts(Services& s, const json&) {
    s.lockouts.clear();
    return ok_reply();
}

json create(Services& s, const json& body) {
    AccountRequest request;
    // The e-mail is trimmed, but the password is taken exactly as sent, since spaces may belong to
    // it.
    request.email = trimmed(text_field(body, "email"));
    request.password = text_field(body, "password");
    request.totp = bool_field(body, "totp");
    request.balance = number_field(body, "balance");
    request.admin = bool_field(body, "admin");
    const AccountResult result = create_account(s.db, request, now_seconds());
    // A missing id means the account was refused, and `error` then says why.
    if (!result.id) return error_reply(result.error);
    return ok_reply({{"id", *result.id}, {"totp_secret", result.totp_secret}});
}

json totp_code(Services& s, const json& body) {
    const auto member = s.db.members.by_email(trimmed(text_field(body, "email")));
    if (!member) return error_reply("no such account");
    // The active secret, or else the one waiting for totp_enable.
    const std::string& secret =
        member->totp_secret.empty() ? member->totp_pending : member->totp_secret;
    // Reached with an empty text only when the account has neither an active nor a pending secret.
    if (secret.empty()) return error_reply("this account has no authenticator secret");
    // A test asking for a code stands for a fresh authenticator: the code it gets is accepted
    // even when this step's code was used already, so a test may sign in twice in 30 seconds.
    if (!s.db.members.forget_totp_steps(member->id))
        return error_reply("the used codes could not be forgotten");
    return ok_reply({{"code", totp_now_code(secret, now_seconds())}});
}

// Ends every session of the member through end_all(), so a test can see how a client copes with
// losing its session without waiting for it to run out.
json expire_sessions(Services& s, const json& body) {
    const auto member = s.db.members.by_email(trimmed(text_field(body, "email")));
    if (!member) return error_reply("no such account");
    if (!s.db.sessions.end_all(member->id)) return error_reply("the sessions could not be removed");
    return ok_reply();
}

// ---------------------------------------------------------------- orders

constexpr int kMaxPolls = 1000;
constexpr std::int64_t kLatestTime = 32503680000; // year 3000
constexpr const char* kNoOrder = "no such order";

// A whole number of at least 0 (clamped), `fallback` when absent; nullopt when mistyped.
std::optional<std::int64_t> count_field(const json& body, const char* key, std::int64_t fallback,
                                        std::int64_t max) {
    // With a `max` of 1000, 2.7 becomes 2, -5 becomes 0 and 5000 becomes 1000, while "7" and null
    // are mistyped. The fallback is returned unclamped, so a caller can pass -1 to recognise an
    // absent field.
    const auto it = body.find(key);
    if (it == body.end()) return fallback;
    // Tested before the conversion, because turning a NaN or infinity into an integer is
    // undefined.
    if (!it->is_number() || !std::isfinite(it->get<double>())) return std::nullopt;
    // Clamping happens in double, which holds the limits used here exactly, and comes before the
    // cast so that a huge number cannot overflow it.
    return static_cast<std::int64_t>(std::clamp(it->get<double>(), 0.0, double(max)));
}

// Dollars of at least 0, `fallback` when absent; nullopt when mistyped.
std::optional<Micros> money_field(const json& body, const char* key, Micros fallback) {
    // Unlike count_field(), a value out of range is refused rather than clamped: -1 gives nullopt,
    // not 0. The fallback is already in Micros and is returned without conversion or check.
    const auto it = body.find(key);
    if (it == body.end()) return fallback;
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 ||
        it->get<double>() > 1e12)
        return std::nullopt;
    return to_micros(it->get<double>());
}

// `mode` has no default and must be given; `outcome` falls back to done and `polls` to 2. The
// first problem found is the one reported.
std::optional<TaskScenario> parse_task_scenario(const json& body, std::string& error) {
    TaskScenario s;
    s.mode = text_field(body, "mode");
    s.outcome = body.contains("outcome") ? text_field(body, "outcome") : "done";
    s.msg = text_field(body, "msg");
    const auto polls = count_field(body, "polls", 2, kMaxPolls);
    if (s.mode != "done" && s.mode != "checking" && s.mode != "review") {
        error = "\"mode\" must be done, checking or review";
    } else if (s.outcome != "done" && s.outcome != "failed") {
        error = "\"outcome\" must be done or failed";
    } else if (!polls) {
        error = "\"polls\" must be a number";
    } else {
        // The cast cannot lose anything, as count_field() has limited the value to kMaxPolls.
        s.polls = static_cast<int>(*polls);
        return s;
    }
    return std::nullopt;
}

json add_sighting(Services& s, const json& body) {
    const auto member = s.db.members.by_email(trimmed(text_field(body, "email")));
    if (!member) return error_reply("no such account");
    const std::string ip = trimmed(text_field(body, "ip"));
    if (ip.empty()) return error_reply("\"ip\" is required");
    const auto t = count_field(body, "t", now_seconds(), kLatestTime);
    const auto times = count_field(body, "times", 1, 1'000'000);
    // count_field() raises negative numbers to 0, so testing for less than 1 refuses both 0 and
    // -3.
    if (!t || !times || *times < 1)
        return error_reply("\"t\" and \"times\" must be numbers (times at least 1)");
    if (!s.db.sessions.record_sighting(member->id, ip, text_field(body, "device"), *t, *times))
        return error_reply("the sighting could not be stored");
    return ok_reply();
}

json set_task(Services& s, const json& body) {
    std::string error;
    // Parsed before the id is looked at, so a faulty scenario changes neither the default nor an
    // order.
    const auto scenario = parse_task_scenario(body, error);
    if (!scenario) return error_reply(error);
    const auto id = body.find("id");
    // The id "*" sets the scenario's default instead of that of a single order.
    if (id != body.end() && id->is_string() && *id == "*") {
        s.scenario.set_task_default(*scenario);
        return ok_reply();
    }
    if (!s.db.orders.set_scenario(id_field(body), *scenario)) return error_reply(kNoOrder);
    return ok_reply();
}

json resolve_review(Services& s, const json& body) {
    const std::string decision = text_field(body, "decision");
    if (decision != "approve" && decision != "reject")
        return error_reply("\"decision\" must be approve or reject");
    std::string reason = trimmed(text_field(body, "reason"));
    // The standard text fills in when no reason came or it was blank. It is passed along with an
    // approval too.
    if (reason.empty()) reason = "The payment could not be verified";
    // The team rates are read from the scenario at the moment of the decision, so a rate changed
    // while the order waited applies to it.
    const OrderStep step = s.db.orders.resolve_review(id_field(body), decision == "approve", reason,
                                                      team_rules(s.scenario).rates, now_seconds());
    switch (step.error) {
    case OrderError::none:
        return ok_reply({{"status", step.order.status}});
    case OrderError::not_found:
        return error_reply(kNoOrder);
    case OrderError::wrong_status:
        return error_reply("the order is not in review");
    // Leaves the switch for the general error below.
    case OrderError::failed:
        break;
    }
    return error_reply("the order could not be updated");
}

json set_limits(Services& s, const json& body) {
    const auto member = s.db.members.by_email(trimmed(text_field(body, "email")));
    if (!member) return error_reply("no such account");
    // The current limits serve as fallbacks, so a request with just {"tasks": 5} keeps the amount
    // as it is.
    const DailyLimits current = s.db.orders.limits(member->id);
    const auto tasks = count_field(body, "tasks", current.tasks, 1'000'000);
    const auto amount = money_field(body, "amount", current.amount);
    if (!tasks || !amount)
        return error_reply("\"tasks\" and \"amount\" must be numbers of 0 or more");
    if (!s.db.orders.set_limits(member->id, {*tasks, *amount}))
        return error_reply("the limits could not be stored");
    return ok_reply();
}

// One sell from the list. A nullopt makes set_sells() refuse the whole list; an absent amount
// counts as 0 and an absent time as `now`.
std::optional<SellOrder> parse_sell(const json& item, std::int64_t now) {
    if (!item.is_object()) return std::nullopt;
    const auto amount = money_field(item, "amount", 0);
    if (!amount) return std::nullopt;
    SellOrder sell;
    sell.method = text_field(item, "method");
    sell.amount = *amount;
    // Assigned only when sent, so that SellOrder's own default status survives otherwise.
    if (item.contains("status")) sell.status = text_field(item, "status");
    sell.reason = text_field(item, "reason");
    sell.txid = text_field(item, "txid");
    sell.detail = text_field(item, "detail");
    sell.chk_msg = text_field(item, "chk_msg");
    // The wallet is kept as JSON text in whatever shape it was sent; its fields are not checked
    // here.
    if (const auto wallet = item.find("wallet"); wallet != item.end())
        sell.wallet_json = to_json_text(*wallet);
    const auto time = count_field(item, "time", now, kLatestTime);
    if (!time) return std::nullopt;
    sell.time = *time;
    return sell;
}

json set_sells(Services& s, const json& body) {
    const auto member = s.db.members.by_email(trimmed(text_field(body, "email")));
    if (!member) return error_reply("no such account");
    const auto waiting = money_field(body, "waiting", 0);
    if (!waiting) return error_reply("\"waiting\" must be a number of 0 or more");
    // With a JSON default, value() returns the entry whatever its type, so the check for a list
    // must follow. An absent entry gives an empty list.
    const json list = body.value("sells", json::array());
    if (!list.is_array()) return error_reply("\"sells\" must be a list");
    // The sells are collected first and stored in one call, so a bad entry late in the list cannot
    // leave the earlier ones stored.
    std::vector<SellOrder> sells;
    for (const json& item : list) {
        const auto sell = parse_sell(item, now_seconds());
        if (!sell)
            return error_reply("each sell must be an object with numbers for amount and time");
        sells.push_back(*sell);
    }
    if (!s.db.orders.replace_sells(member->id, *waiting, sells))
        return error_reply("the sells could not be stored");
    return ok_reply();
}

// Reads one mission. Title, type and target are required, while reward, starts and expires default
// to 0.
std::optional<Mission> parse_mission(const json& item) {
    if (!item.is_object()) return std::nullopt;
    Mission m;
    m.title = text_field(item, "title");
    m.desc = text_field(item, "desc");
    m.type = text_field(item, "type");
    const auto reward = money_field(item, "reward", 0);
    const auto starts = count_field(item, "starts", 0, kLatestTime);
    const auto expires = count_field(item, "expires", 0, kLatestTime);
    // The type decides the target's unit: an amount of money for "volume", a plain number
    // otherwise. The fallback of -1 marks an absent target, which the check below refuses, whereas
    // 0 passes. An unknown type also takes the second branch but is refused by its name.
    const auto target = m.type == "volume" ? money_field(item, "target", -1)
                                           : count_field(item, "target", -1, 1'000'000);
    if (m.title.empty() || (m.type != "count" && m.type != "volume") || !reward || !starts ||
        !expires || !target || *target < 0)
        return std::nullopt;
    m.target = *target;
    m.reward = *reward;
    m.starts = *starts;
    m.expires = *expires;
    return m;
}

json set_missions(Services& s, const json& body) {
    const auto member = s.db.members.by_email(trimmed(text_field(body, "email")));
    if (!member) return error_reply("no such account");
    const json list = body.value("missions", json::array());
    if (!list.is_array()) return error_reply("\"missions\" must be a list");
    // As with the sells, the full list is checked before any mission is replaced.
    std::vector<Mission> missions;
    for (const json& item : list) {
        const auto mission = parse_mission(item);
        if (!mission)
            return error_reply("each mission needs a title, type count or volume, a target and "
                               "numbers for reward, starts and expires");
        missions.push_back(*mission);
    }
    // The ids come back to the caller, who did not choose them.
    const auto ids = s.db.team.replace_missions(member->id, missions);
    if (!ids) return error_reply("the missions could not be stored");
    return ok_reply({{"ids", *ids}});
}

// Support's side of a ticket: `answer` adds its message, `close` closes it; both in one step.
json support_ticket(Services& s, const json& body) {
    // The types are checked on the raw fields, so that a mistyped value gets an error of its own
    // instead of being read through the field helpers.
    const auto answer_field = body.find("answer");
    if (answer_field != body.end() && !answer_field->is_string())
        return error_reply("\"answer\" must be text");
    const auto close_field = body.find("close");
    if (close_field != body.end() && !close_field->is_boolean())
        return error_reply("\"close\" must be true or false");
    const std::string answer = text_field(body, "answer");
    const bool close = bool_field(body, "close");
    // A blank answer counts as none, so it is acceptable only together with `close`.
    if (trimmed(answer).empty() && !close)
        return error_reply("give an \"answer\", \"close\": true, or both");
    const std::int64_t id = id_field(body);
    if (id <= 0) return error_reply("\"id\" must name a ticket");
    // Trimming serves just to detect a blank answer; a real one is passed on with its spaces and
    // line breaks. Text and closing go in one call, so they share one result.
    switch (s.db.support.answer(id, trimmed(answer).empty() ? "" : answer, close, now_seconds())) {
    case TicketChange::done:
        return ok_reply();
    case TicketChange::not_found:
        return error_reply("no such ticket");
    case TicketChange::closed:
        return error_reply("the ticket is closed");
    case TicketChange::too_many: // a limit of members' own messages, never of support's
    case TicketChange::failed:
        break;
    }
    return error_reply("the ticket could not be updated");
}

constexpr std::int64_t kLongestRoundTripMs = 60000;
// The shift is done on a 64-bit one because 2^40 does not fit a 32-bit int. A double holds it
// exactly, as the clamp in count_field() requires.
constexpr std::int64_t kHighestRate = std::int64_t{1} << 40;

// The slow link of benchmarks; an absent field keeps its value.
json set_link(Services& s, const json& body) {
    const auto rtt = count_field(body, "rtt_ms", s.link.rtt_ms(), kLongestRoundTripMs);
    const auto rate = count_field(body, "rate", s.link.rate(), kHighestRate);
    if (!rtt || !rate) return error_reply("\"rtt_ms\" and \"rate\" must be numbers");
    // Both values are set together, after both proved valid. The round trip is at most 60000, so
    // the cast to int is exact.
    s.link.set(static_cast<int>(*rtt), *rate);
    // The values are read back from the link, so the caller sees the effect of clamping: a request
    // for 90000 ms was passed on as 60000.
    return ok_reply({{"rtt_ms", s.link.rtt_ms()}, {"rate", s.link.rate()}});
}

constexpr std::int64_t kMostSeededTickets = 10000;

// The member's complaints made on support's side, past the member's hourly limit, for tests of
// long lists: `count` of them with the same subject and message, a second apart, the newest at
// `t` (default now).
json seed_tickets(Services& s, const json& body) {
    const auto member = s.db.members.by_email(trimmed(text_field(body, "email")));
    if (!member) return error_reply("no such account");
    const auto count = count_field(body, "count", 1, kMostSeededTickets);
    const std::string subject = text_field(body, "subject");
    const std::string message = text_field(body, "message");
    const auto newest = count_field(body, "t", now_seconds(), kLatestTime);
    // More than 10000 is not refused but lowered to 10000 by count_field(); 0 and negative numbers
    // end up here as 0 and are refused.
    if (!count || *count < 1 || !newest || trimmed(subject).empty() || trimmed(message).empty())
        return error_reply("give a \"count\" from 1 to 10000, a \"subject\" and a \"message\"");
    json ids = json::array();
    // Counts down so that the oldest ticket is created first: with a count of 3 and `t` of 1000,
    // the times are 998, 999 and 1000. The ids are therefore listed from oldest to newest.
    for (std::int64_t i = *count - 1; i >= 0; --i) {
        const NewTicket made = s.db.support.create(member->id, subject, message, *newest - i);
        if (made.result != TicketChange::done)
            return error_reply("the tickets could not be stored");
        ids.push_back(made.id);
    }
    return ok_reply({{"ids", std::move(ids)}});
}

} // namespace

// Call once while setting up the server. Routes that change something, and totp_code, are POSTs
// going through post(); the two GET routes defined here read without needing a body.
void add_control_routes(httplib::Server& server, Services& services) {
    post(server, "/control/fault", services, set_fault);
    post(server, "/control/faults/clear", services, clear_faults);
    post(server, "/control/log/clear", services, clear_log);
    post(server, "/control/state", services, set_state);
    post(server, "/control/account", services, create);
    post(server, "/control/totp_code", services, totp_code);
    post(server, "/control/expire_sessions", services, expire_sessions);
    post(server, "/control/sighting", services, add_sighting);
    post(server, "/control/task", services, set_task);
    post(server, "/control/review", services, resolve_review);
    post(server, "/control/limits", services, set_limits);
    post(server, "/control/sells", services, set_sells);
    post(server, "/control/missions", services, set_missions);
    post(server, "/control/ticket", services, support_ticket);
    post(server, "/control/tickets", services, seed_tickets);
    post(server, "/control/lockouts/clear", services, clear_lockouts);
    post(server, "/control/link", services, set_link);
    add_notice_control_routes(server, services);
    add_update_control_routes(server, services);
    add_intro_control_routes(server, services);
    server.Get("/control/log", [&services](const httplib::Request&, httplib::Response& res) {
        // The list is sent as a bare object, without the ok_reply() wrapping that the connection
        // counts get.
        send(res, {{"requests", services.scenario.log_json()}});
    });
    server.Get("/control/connections",
               [&services](const httplib::Request&, httplib::Response& res) {
                   // A snapshot taken under the lock of Connections, so both numbers belong to the
                   // same moment.
                   const Connections::Counts c = services.connections.counts();
                   send(res, ok_reply({{"handshakes", c.handshakes}, {"unused", c.unused}}));
               });
    post(server, "/control/connections/clear", services, [](Services& s, const json&) {
        // Connections still open are forgotten too, so a benchmark that clears first counts just
        // the handshakes made afterwards.
        s.connections.clear();
        return ok_reply();
    });
}

} // namespace zarnel::devserver
