#include "control.h"

#include "accounts.h"
#include "totp.h"

#include <ctime>
#include <functional>
#include <httplib.h>

namespace zarnel::devserver {

namespace {

using ControlHandler = std::function<json(Services&, const json& body)>;

std::int64_t now_seconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

void send(httplib::Response& res, const json& reply) {
    res.status = 200;
    res.set_content(to_json_text(reply), "application/json");
}

// Every control POST takes a JSON object (an empty body counts as {}).
void post(httplib::Server& server, const char* path, Services& services, ControlHandler handler) {
    server.Post(path, [&services, handler](const httplib::Request& req, httplib::Response& res) {
        const json body = req.body.empty() ? json::object() : parse_body(req.body);
        if (!body.is_object()) return send(res, error_reply("the body must be a JSON object"));
        send(res, handler(services, body));
    });
}

json set_fault(Services& s, const json& body) {
    std::string error;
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
    return ok_reply();
}

json create(Services& s, const json& body) {
    AccountRequest request;
    request.email = trimmed(text_field(body, "email"));
    request.password = text_field(body, "password");
    request.totp = bool_field(body, "totp");
    request.balance = number_field(body, "balance");
    const AccountResult result = create_account(s.db, request, now_seconds());
    if (!result.id) return error_reply(result.error);
    return ok_reply({{"id", *result.id}, {"totp_secret", result.totp_secret}});
}

json totp_code(Services& s, const json& body) {
    const auto member = s.db.member_by_email(trimmed(text_field(body, "email")));
    if (!member) return error_reply("no such account");
    if (member->totp_secret.empty()) return error_reply("this account has no authenticator secret");
    return ok_reply({{"code", totp_now_code(member->totp_secret, now_seconds())}});
}

json expire_sessions(Services& s, const json& body) {
    const auto member = s.db.member_by_email(trimmed(text_field(body, "email")));
    if (!member) return error_reply("no such account");
    if (!s.db.delete_member_sessions(member->id))
        return error_reply("the sessions could not be removed");
    return ok_reply();
}

} // namespace

void add_control_routes(httplib::Server& server, Services& services) {
    post(server, "/control/fault", services, set_fault);
    post(server, "/control/faults/clear", services, clear_faults);
    post(server, "/control/log/clear", services, clear_log);
    post(server, "/control/state", services, set_state);
    post(server, "/control/account", services, create);
    post(server, "/control/totp_code", services, totp_code);
    post(server, "/control/expire_sessions", services, expire_sessions);
    server.Get("/control/log", [&services](const httplib::Request&, httplib::Response& res) {
        send(res, {{"requests", services.scenario.log_json()}});
    });
}

} // namespace zarnel::devserver
