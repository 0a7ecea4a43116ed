#include "api.h"

#include "faults.h"

#include <array>
#include <chrono>
#include <httplib.h>
#include <string_view>
#include <utility>

namespace zarnel::devserver {

namespace {

constexpr std::array kEnvelopeKeys = {"_t", "_l", "_v", "_d"};

std::int64_t unix_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool is_envelope_key(const std::string& key) {
    for (const char* k : kEnvelopeKeys)
        if (key == k) return true;
    return false;
}

json fields_without_envelope(const json& body) {
    json fields = json::object();
    for (const auto& [key, value] : body.items())
        if (!is_envelope_key(key)) fields[key] = value;
    return fields;
}

// Exactly the four keys, each as sent or null, for the request log.
json logged_envelope(const json& body) {
    json envelope = json::object();
    for (const char* key : kEnvelopeKeys) {
        const auto it = body.find(key);
        envelope[key] = it == body.end() ? json(nullptr) : *it;
    }
    return envelope;
}

constexpr const char* kRedacted = "[redacted]";

// A secret as the control log shows it: nothing of its value, but whether one was sent (null
// and the empty text stay as they came).
json redacted(const json& value) {
    return value.is_null() || value == "" ? value : json(kRedacted);
}

// The request as the control log keeps it: fields and envelope apart, each null when the body
// was not a JSON object, and unless secrets are to be shown, none of them.
std::pair<json, json> logged_parts(const json& body, const Action* action, bool show_secrets) {
    if (!body.is_object()) return {nullptr, nullptr};
    json fields = fields_without_envelope(body);
    json envelope = logged_envelope(body);
    if (show_secrets) return {std::move(fields), std::move(envelope)};
    envelope["_t"] = redacted(envelope["_t"]);
    if (action)
        for (const std::string_view secret : action->secrets)
            if (const auto it = fields.find(secret); !secret.empty() && it != fields.end())
                *it = redacted(*it);
    return {std::move(fields), std::move(envelope)};
}

Envelope envelope_of(const json& body) {
    return {text_field(body, "_t"), text_field(body, "_l"), text_field(body, "_v"),
            text_field(body, "_d")};
}

// IPv4 clients of a dual-stack socket show as ::ffff:a.b.c.d; they are listed as a.b.c.d.
std::string client_address(const httplib::Request& req) {
    constexpr std::string_view kMapped = "::ffff:";
    const std::string& address = req.remote_addr;
    if (address.rfind(kMapped, 0) == 0 && address.find('.') != std::string::npos)
        return address.substr(kMapped.size());
    return address;
}

void send_json(httplib::Response& res, const json& reply) {
    res.status = 200;
    res.set_content(to_json_text(reply), "application/json");
}

} // namespace

json api_reply(Services& services, const std::string& action, const json& body, std::int64_t now,
               const std::string& ip) {
    json reply;
    const Action* known = find_action(action);
    if (!body.is_object()) {
        reply = error_reply("The request body must be a JSON object");
    } else if (!known) {
        reply = error_reply("unknown action");
    } else {
        ActionContext ctx{services.db, services.scenario, services.lockouts, services.site_url, now,
                          ip,          envelope_of(body), std::nullopt};
        reply = run_action(*known, ctx, fields_without_envelope(body));
    }
    if (json update = services.scenario.update(); update.is_object())
        reply["update"] = std::move(update);
    return reply;
}

void handle_api_request(Services& services, const httplib::Request& req, httplib::Response& res) {
    const std::int64_t t_ms = unix_ms();
    const std::string action = req.get_param_value("a");
    const json body = parse_body(req.body);
    const bool is_object = body.is_object();
    const auto fault = services.scenario.take_fault(action);
    auto [fields, envelope] = logged_parts(body, find_action(action), services.log_secrets);
    services.scenario.log_request({action, std::move(fields), std::move(envelope), t_ms,
                                   fault ? std::optional<std::string>(fault->kind) : std::nullopt});

    if (fault && fault->kind == "hangup") {
        hang_up(req);
        return;
    }
    if (fault && fault->kind != "delay") {
        respond_with_fault(*fault, res, services.stopping);
        return;
    }
    if (fault && !sleep_unless_stopping(fault->ms, services.stopping)) {
        send_json(res, error_reply("The server is shutting down"));
        return;
    }
    send_json(res, api_reply(services, action, is_object ? body : json(nullptr), t_ms / 1000,
                             client_address(req)));
}

} // namespace zarnel::devserver
