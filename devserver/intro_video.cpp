/*
 * Turns one control request into a stored video and a configuration change. A body is checked in
 * full before anything is touched; then the bytes, if given, go to the site store, and a record
 * pointing at them is merged into the scenario's `pub` state. Both outcomes travel back as JSON
 * through the same reply path. The request struct carries the defaults, so the steps after parsing
 * need no checks of their own.
 */
#include "intro_video.h"

#include "actions.h"
#include "request_body.h"
#include "services.h"

#include <cmath>
#include <httplib.h>

namespace zarnel::devserver {

namespace {

constexpr std::size_t kMaxNameLength = 64;
constexpr int kMaxCuts = 1000;
constexpr int kMaxStallMs = 10 * 60 * 1000;
constexpr double kLargestVersion = 9007199254740992.0; // 2^53: exact in every JSON reader

// The name is appended to kIntroDir, so a slash is refused and a leading dot rules out "." and
// "..". Dots further in are fine: "a..b" passes.
bool plain_name(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength || name[0] == '.') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// A whole number within [lo, hi]; nullopt when absent; `bad` set when present but not one.
std::optional<long long> whole(const json& body, const char* key, double lo, double hi, bool& bad) {
    const auto it = body.find(key);
    if (it == body.end()) return std::nullopt;
    // Any non-number becomes NAN, so one test below refuses it together with fractions: 2.0 reads
    // as 2, while 2.5 and "2" set `bad`.
    const double v = it->is_number() ? it->get<double>() : NAN;
    if (!std::isfinite(v) || v != std::floor(v) || v < lo || v > hi) {
        bad = true;
        return std::nullopt;
    }
    return static_cast<long long>(v);
}

// `bad` is only ever set, never cleared, so several fields can share one flag. A JSON null counts
// as present and mistyped, not as absent.
std::optional<std::string> text(const json& body, const char* key, bool& bad) {
    const auto it = body.find(key);
    if (it == body.end()) return std::nullopt;
    if (!it->is_string()) {
        bad = true;
        return std::nullopt;
    }
    return it->get<std::string>();
}

std::optional<bool> flag(const json& body, const char* key, bool& bad) {
    const auto it = body.find(key);
    if (it == body.end()) return std::nullopt;
    if (!it->is_boolean()) {
        bad = true;
        return std::nullopt;
    }
    return it->get<bool>();
}

json announce_intro(Services& s, const json& body) {
    std::string error;
    const auto request = parse_intro_request(body, error);
    if (!request) return error_reply(error);
    // The other fields were already checked by now, so a bad one fails even an "off" request. Only
    // the announcement goes; stored bytes stay.
    if (request->off) {
        if (!s.scenario.apply_state({{"pub", {{"intro", nullptr}}}}, error))
            return error_reply(error);
        return ok_reply();
    }
    const std::string path = kIntroDir + request->name;
    // Without a video, bytes stored earlier under this name are left alone, and `cuts` and
    // `stall_ms` have no effect.
    if (request->video) {
        Blob video;
        video.body = *request->video;
        video.headers = {{"Content-Type", "video/ogg"}};
        video.cuts = request->cuts;
        video.stall_ms = request->stall_ms;
        // Stored before the record is applied, so the announced path already has its bytes.
        s.site.set_blob(path, std::move(video));
    }
    const json intro = intro_record(*request, path);
    if (!s.scenario.apply_state({{"pub", {{"intro", intro}}}}, error)) return error_reply(error);
    return ok_reply({{"intro", intro}, {"path", path}});
}

// Errors also go out with status 200; a client must read the reply itself to tell them apart.
void send(httplib::Response& res, const json& reply) {
    res.status = 200;
    res.set_content(to_json_text(reply), "application/json");
}

} // namespace

// Reads every field first and then reports one problem, in the fixed order of the chain below.
// `error` must come in empty, because its being empty is what marks success at the end.
std::optional<IntroRequest> parse_intro_request(const json& body, std::string& error) {
    IntroRequest r;
    bool bad_off = false, bad_text = false, bad_video = false, bad_v = false, bad_skip = false,
         bad_delivery = false;
    r.off = flag(body, "off", bad_off).value_or(false);
    const auto name = text(body, "name", bad_text);
    const auto url = text(body, "url", bad_text);
    r.mode = text(body, "mode", bad_text);
    const auto video_b64 = text(body, "video_b64", bad_video);
    r.v = whole(body, "v", -kLargestVersion, kLargestVersion, bad_v);
    r.skip = flag(body, "skip", bad_skip);
    // The upper bounds keep both casts to int lossless. They are repeated as digits in the error
    // text, so change them together.
    r.cuts = static_cast<int>(whole(body, "cuts", 0, kMaxCuts, bad_delivery).value_or(0));
    r.stall_ms =
        static_cast<int>(whole(body, "stall_ms", 0, kMaxStallMs, bad_delivery).value_or(0));
    if (video_b64) {
        r.video = decode_base64(*video_b64);
        bad_video = bad_video || !r.video;
    }
    // Only a given name replaces the default "clip.ogv"; an explicit "" does replace it and is
    // then refused.
    if (name) r.name = *name;
    if (url) r.url = *url;
    if (bad_off)
        error = "\"off\" must be true or false";
    else if (bad_text)
        error = "\"name\", \"url\" and \"mode\" must be text";
    else if (!plain_name(r.name))
        error = "\"name\" must be 1-64 letters, digits, dots, dashes or underscores, not "
                "starting with a dot";
    else if (bad_video)
        error = "\"video_b64\" must be standard base64 with padding";
    else if (bad_v)
        error = "\"v\" must be a whole number";
    else if (bad_skip)
        error = "\"skip\" must be true or false";
    else if (bad_delivery)
        error = "\"cuts\" (0-1000) and \"stall_ms\" (0-600000) must be whole numbers";
    if (!error.empty()) return std::nullopt;
    return r;
}

// A request with just the name "a.ogv" and v 3 yields {"url": "/intro/a.ogv", "v": 3}.
json intro_record(const IntroRequest& r, const std::string& site_path) {
    json intro = {{"url", r.url.empty() ? site_path : r.url}};
    if (r.mode) intro["mode"] = *r.mode;
    if (r.v) intro["v"] = *r.v;
    if (r.skip) intro["skip"] = *r.skip;
    return intro;
}

void add_intro_control_routes(httplib::Server& server, Services& services) {
    post_with_limited_body(
        server, "/control/intro", [&services](const httplib::Request& req, httplib::Response& res) {
            // An empty body counts as {}, which announces /intro/clip.ogv without storing a video.
            const json body = req.body.empty() ? json::object() : parse_body(req.body);
            // Also catches text that is not JSON or nests too deeply, since a discarded value is
            // no object.
            if (!body.is_object()) return send(res, error_reply("the body must be a JSON object"));
            send(res, announce_intro(services, body));
        });
}

} // namespace zarnel::devserver
