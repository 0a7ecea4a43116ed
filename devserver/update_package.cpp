/*
 * Makes a stand-alone update package in memory, has the site serve it and changes the scenario so
 * that the server's replies announce it. A POST body goes through parse_update_package, which
 * checks it and fills in defaults; announce_update then builds the bytes, hashes them, hands them
 * to the site and applies the announcement as scenario state. The package is stored before it is
 * announced, so a client that acts on the announcement at once finds it there. Refusals travel
 * back as JSON error replies and not as HTTP errors.
 */
#include "update_package.h"

#include "actions.h"
#include "crypto.h"
#include "request_body.h"
#include "services.h"

#include <cmath>
#include <httplib.h>

namespace zarnel::devserver {

namespace {

// What the local server can serve as one site answer.
constexpr std::size_t kMaxPackageSize = 64 * 1024 * 1024;
constexpr int kMaxCuts = 1000;
constexpr int kMaxStallMs = 10 * 60 * 1000;

// A whole number within [lo, hi], `fallback` when absent; nullopt for anything else.
std::optional<long long> whole_field(const json& body, const char* key, long long fallback,
                                     long long lo, long long hi) {
    // The number is read as a double, so 3 and 3.0 both pass and 2.5 is refused. A null value
    // counts as present, and is refused because it is not a number.
    const auto it = body.find(key);
    if (it == body.end()) return fallback;
    if (!it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    // The range is checked before the cast below, because converting a double outside the range of
    // long long is undefined behaviour.
    if (!std::isfinite(v) || v != std::floor(v) || v < double(lo) || v > double(hi))
        return std::nullopt;
    return static_cast<long long>(v);
}

// A boolean, `fallback` when absent; nullopt for anything else.
std::optional<bool> flag_field(const json& body, const char* key, bool fallback) {
    const auto it = body.find(key);
    if (it == body.end()) return fallback;
    if (!it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

// Text, `fallback` when absent; nullopt for anything else.
std::optional<std::string> text_or(const json& body, const char* key, std::string fallback) {
    const auto it = body.find(key);
    if (it == body.end()) return fallback;
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

json announcement(const UpdatePackageRequest& r, const std::string& site_url,
                  const std::string& digest) {
    json update = {{"url", r.url.empty() ? site_url + "/download" : r.url},
                   {"version", r.version},
                   {"apk", site_url + kUpdatePackagePath}};
    // The digest "none" matches neither condition, so the announcement then has no sha256 key at
    // all.
    if (r.digest == "right") update["sha256"] = digest;
    // Well-formed, and of other bytes.
    if (r.digest == "wrong") update["sha256"] = sha256_hex("not the package " + digest);
    if (r.announce_size) update["size"] = r.size;
    return update;
}

json announce_update(Services& s, const json& body) {
    std::string error;
    const auto request = parse_update_package(body, error);
    if (!request) return error_reply(error);
    Blob package;
    package.body = package_bytes(request->size);
    package.chunked = !request->length;
    package.cuts = request->cuts;
    package.stall_ms = request->stall_ms;
    // Hashed before the body is moved into the site, since the string must not be read after that.
    const std::string digest = sha256_hex(package.body);
    s.site.set_blob(kUpdatePackagePath, std::move(package));
    const json update = announcement(*request, s.site_url, digest);
    // The same object goes either inside the public configuration or at the top level of the
    // state, which adds it to every reply.
    const json state =
        request->in_pub ? json{{"pub", {{"update", update}}}} : json{{"update", update}};
    if (!s.scenario.apply_state(state, error)) return error_reply(error);
    return ok_reply({{"update", update}, {"sha256", digest}, {"path", kUpdatePackagePath}});
}

void send(httplib::Response& res, const json& reply) {
    res.status = 200;
    res.set_content(to_json_text(reply), "application/json");
}

} // namespace

std::string package_bytes(std::size_t size) {
    static constexpr char kZipMagic[] = {'P', 'K', 3, 4};
    std::string bytes(size, '\0');
    // The size is mixed into the seed, so packages of different sizes differ early on. A xorshift
    // state of zero would stay zero; sizes up to kMaxPackageSize cannot cancel the constant.
    std::uint64_t state = 0x9E3779B97F4A7C15ull ^ size;
    for (std::size_t i = 0; i < size; ++i) {
        // xorshift64: cheap, and no run of bytes repeats within a package.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The magic overwrites the first four bytes while the generator still advances, so a
        // 2-byte package is just "PK". The other bytes are the top eight bits of the state.
        bytes[i] = i < sizeof kZipMagic ? kZipMagic[i] : static_cast<char>(state >> 56);
    }
    return bytes;
}

// All fields are read first and then judged in a fixed order, so a body with several bad fields
// gets the message of the first failing check.
std::optional<UpdatePackageRequest> parse_update_package(const json& body, std::string& error) {
    UpdatePackageRequest r;
    const auto size = whole_field(body, "size", static_cast<long long>(r.size), 1,
                                  static_cast<long long>(kMaxPackageSize));
    const auto cuts = whole_field(body, "cuts", 0, 0, kMaxCuts);
    const auto stall = whole_field(body, "stall_ms", 0, 0, kMaxStallMs);
    const auto version = text_or(body, "version", r.version);
    const auto url = text_or(body, "url", "");
    const auto digest = text_or(body, "digest", "right");
    const auto length = flag_field(body, "length", true);
    const auto announce_size = flag_field(body, "announce_size", true);
    const auto in = text_or(body, "in", "reply");
    if (!size)
        error = "\"size\" must be a whole number of bytes from 1 to 67108864";
    else if (!cuts || !stall)
        error = "\"cuts\" (0-1000) and \"stall_ms\" (0-600000) must be whole numbers";
    else if (!version || !url)
        error = "\"version\" and \"url\" must be text";
    else if (!digest || (*digest != "right" && *digest != "wrong" && *digest != "none"))
        error = "\"digest\" must be right, wrong or none";
    else if (!length || !announce_size)
        error = "\"length\" and \"announce_size\" must be true or false";
    else if (!in || (*in != "reply" && *in != "pub"))
        error = "\"in\" must be reply or pub";
    // Success is decided by `error` alone, so the caller must pass it in empty.
    if (!error.empty()) return std::nullopt;
    r.size = static_cast<std::size_t>(*size);
    r.cuts = static_cast<int>(*cuts);
    r.stall_ms = static_cast<int>(*stall);
    r.version = *version;
    r.url = *url;
    r.digest = *digest;
    r.length = *length;
    r.announce_size = *announce_size;
    r.in_pub = *in == "pub";
    return r;
}

void add_update_control_routes(httplib::Server& server, Services& services) {
    post_with_limited_body(server, "/control/update",
                           [&services](const httplib::Request& req, httplib::Response& res) {
                               // An empty body stands for an empty object, which announces a
                               // package with the default of every field.
                               const json body =
                                   req.body.empty() ? json::object() : parse_body(req.body);
                               if (!body.is_object())
                                   return send(res, error_reply("the body must be a JSON object"));
                               send(res, announce_update(services, body));
                           });
}

} // namespace zarnel::devserver
