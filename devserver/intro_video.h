// The intro video of the public configuration: the control interface serves the bytes it is
// given (a video the test made, or anything else) and announces them as `pub` `intro`.
#pragma once

#include "json_util.h"

#include <optional>
#include <string>

namespace httplib {
class Server;
}

namespace zarnel::devserver {

struct Services;

// Videos are served under this path, by their name.
inline constexpr const char* kIntroDir = "/intro/";

struct IntroRequest {
    bool off = false; // remove the intro from the configuration
    std::string name = "clip.ogv";
    std::optional<std::string> video; // the bytes to serve; none: nothing is served
    std::string url;                  // the announced url; "" for the served path
    std::optional<std::string> mode;  // each field goes into the record only when given
    std::optional<long long> v;
    std::optional<bool> skip;
    int cuts = 0;     // the next downloads that break off halfway
    int stall_ms = 0; // a pause after the first half of every download
};

// Reads a /control/intro body; nullopt with `error` when a field is mistyped or out of range.
std::optional<IntroRequest> parse_intro_request(const json& body, std::string& error);

// The `intro` record a request announces, with `site_path` the path the video is served at.
json intro_record(const IntroRequest& request, const std::string& site_path);

// POST /control/intro: serves the video at /intro/NAME and announces it in the public
// configuration (and so in the member's), answering `intro` and `path`; {"off": true}
// removes the announcement.
void add_intro_control_routes(httplib::Server& server, Services& services);

} // namespace zarnel::devserver
