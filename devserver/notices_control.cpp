#include "notices_control.h"

#include "actions.h"
#include "request_body.h"
#include "services.h"

#include <cmath>
#include <ctime>
#include <httplib.h>

namespace zarnel::devserver {

namespace {

constexpr std::size_t kMaxText = 4000;
constexpr double kMaxShows = 1'000'000;

void send(httplib::Response& res, const json& reply) {
    res.status = 200;
    res.set_content(to_json_text(reply), "application/json");
}

using Handler = json (*)(Services&, const json&);

void post(httplib::Server& server, const char* path, Services& services, Handler handler) {
    post_with_limited_body(
        server, path, [&services, handler](const httplib::Request& req, httplib::Response& res) {
            const json body = req.body.empty() ? json::object() : parse_body(req.body);
            if (!body.is_object()) return send(res, error_reply("the body must be a JSON object"));
            send(res, handler(services, body));
        });
}

// A text field of at most kMaxText bytes; absent is "". False when mistyped or too long.
bool text_in(const json& body, const char* key, std::string& out, std::string& error) {
    const auto it = body.find(key);
    if (it == body.end()) return true;
    if (!it->is_string() || it->get<std::string>().size() > kMaxText) {
        error = std::string("\"") + key + "\" must be text of at most 4000 bytes";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

// A whole number from `lo` to `hi`, `fallback` when absent; nullopt when it is anything else.
std::optional<std::int64_t> whole_in(const json& body, const char* key, std::int64_t fallback,
                                     double lo, double hi) {
    const auto it = body.find(key);
    if (it == body.end()) return fallback;
    if (!it->is_number()) return std::nullopt;
    const double d = it->get<double>();
    if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

json announce(Services& s, const json& body) {
    if (bool_field(body, "clear")) {
        if (!s.db.notices.clear_announcement())
            return error_reply("the announcement could not be removed");
        return ok_reply();
    }
    std::string error;
    const auto a = parse_announcement(body, error);
    if (!a) return error_reply(error);
    const auto v = s.db.notices.set_announcement(*a);
    if (!v) return error_reply("the announcement could not be stored");
    return ok_reply({{"v", *v}});
}

json notify(Services& s, const json& body) {
    const auto member = s.db.members.by_email(trimmed(text_field(body, "email")));
    if (!member) return error_reply("no such account");
    Notification n;
    std::string error;
    if (!text_in(body, "title", n.title, error) || !text_in(body, "body", n.body, error))
        return error_reply(error);
    const auto t =
        whole_in(body, "t", static_cast<std::int64_t>(std::time(nullptr)), 0, 32503680000);
    if (!t) return error_reply("\"t\" must be a time in Unix seconds");
    n.t = *t;
    const auto id = s.db.notices.add(member->id, n);
    if (!id) return error_reply("the notification could not be stored");
    return ok_reply({{"id", *id}});
}

json set_push(Services& s, const json& body) {
    std::string error;
    const auto push = parse_push(body, error);
    if (!push) return error_reply(error);
    if (!s.scenario.apply_state({{"pub", {{"push", *push}}}}, error)) return error_reply(error);
    return ok_reply({{"push", *push}});
}

} // namespace

std::optional<Announcement> parse_announcement(const json& body, std::string& error) {
    Announcement a;
    if (!text_in(body, "title", a.title, error) || !text_in(body, "text", a.text, error) ||
        !text_in(body, "image", a.image, error) || !text_in(body, "btn", a.btn, error))
        return std::nullopt;
    const auto shows = whole_in(body, "left", 1, 0, kMaxShows);
    const auto v = whole_in(body, "v", 0, 0, 9007199254740991.0);
    if (!shows || !v) {
        error = "\"left\" and \"v\" must be whole numbers of 0 or more";
        return std::nullopt;
    }
    a.shows = *shows;
    a.v = *v;
    return a;
}

std::optional<json> parse_push(const json& body, std::string& error) {
    json push = {{"live", true}, {"sec", 60}, {"fcm", false}, {"ask", false}};
    for (const char* key : {"live", "fcm", "ask"}) {
        const auto it = body.find(key);
        if (it == body.end()) continue;
        if (!it->is_boolean()) {
            error = std::string("\"") + key + "\" must be true or false";
            return std::nullopt;
        }
        push[key] = *it;
    }
    if (const auto sec = body.find("sec"); sec != body.end()) {
        if (!sec->is_number() || !std::isfinite(sec->get<double>())) {
            error = "\"sec\" must be a number";
            return std::nullopt;
        }
        push["sec"] = *sec;
    }
    return push;
}

void add_notice_control_routes(httplib::Server& server, Services& services) {
    post(server, "/control/announce", services, announce);
    post(server, "/control/notify", services, notify);
    post(server, "/control/push", services, set_push);
}

} // namespace zarnel::devserver
