// A forced-update announcement with a package that the server makes and serves itself, so that
// the app's download, digest check and hand-over to the installer run against real bytes.
#pragma once

#include "json_util.h"

#include <optional>
#include <string>

namespace httplib {
class Server;
}

namespace zarnel::devserver {

struct Services;

// Where the announced package is served.
inline constexpr const char* kUpdatePackagePath = "/update/zarnel_update.apk";

// `size` bytes that start like a zip archive (as an Android package does) and go on as
// pseudo-random bytes: the same for the same size, made afresh at every announcement.
std::string package_bytes(std::size_t size);

struct UpdatePackageRequest {
    std::size_t size = 256 * 1024;
    std::string version = "1.0.28";
    std::string url;           // the download page; "" for <site>/download
    std::string digest;        // "right", "wrong" or "none"
    bool length = true;        // served with Content-Length, or chunked without it
    bool announce_size = true; // the announcement carries `size`
    int cuts = 0;              // the next downloads that break off halfway
    int stall_ms = 0;          // a pause after the first half of every download
    bool in_pub = false;       // in the public configuration, not in every reply
};

// Reads a /control/update body; nullopt with `error` when a field is out of its range.
std::optional<UpdatePackageRequest> parse_update_package(const json& body, std::string& error);

// POST /control/update: makes the package, serves it at kUpdatePackagePath and announces it,
// answering `update` (the announcement), `sha256` (the package's true digest) and `path`.
void add_update_control_routes(httplib::Server& server, Services& services);

} // namespace zarnel::devserver
