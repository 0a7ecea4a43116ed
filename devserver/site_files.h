// Site-relative files (images, videos) that the app loads by GET: anything under <state>/www/,
// and answers set through the control interface with exact bytes, status and headers, so the
// app's image loader can be tested against every kind of answer.
#pragma once

#include "json_util.h"
#include "request_log.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace zarnel::devserver {

struct Blob {
    int status = 200;
    std::string body; // padded with zero bytes up to `size` when that is larger
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<int> count; // answers left; nullopt: until cleared
    std::size_t size = 0;
    int ms = 0; // delay before answering
    bool chunked = false;
    // Answers left that break off halfway: half the body is sent (its whole length promised
    // unless chunked), then the connection is closed. Later answers are whole.
    int cuts = 0;
    int stall_ms = 0; // a pause after the first half of the body
};

// Parses a /control/blob body into its path and answer.
std::optional<std::pair<std::string, Blob>> parse_blob(const json& body, std::string& error);

// Strict standard base64 (padding required, no white space); nullopt when malformed.
std::optional<std::string> decode_base64(std::string_view text);

// The file under `www_root` that a request path names, or nullopt for paths that are not
// plain relative names (empty, ".", ".." or NUL segments, backslashes) or that leave the root.
std::optional<std::string> site_file_path(const std::string& www_root, const std::string& path);

struct SiteRequest {
    std::string path;
    int status = 0;
    std::string source; // "blob", "file" or "none"
    std::int64_t t_ms = 0;
};

// Shared by all request threads: the answers are guarded by one mutex, the log by its own.
class SiteFiles {
public:
    void set_blob(const std::string& path, Blob blob);
    void clear_blobs();
    // The answer set for this path, if any; one use of a counted answer is spent.
    std::optional<Blob> take_blob(const std::string& path);

    void log_request(SiteRequest request);
    json log_json() const;
    void clear_log();

private:
    mutable std::mutex mutex_;
    std::map<std::string, Blob> blobs_;
    RequestLog<SiteRequest> log_;
};

struct Services;

// GET of any path outside /api and /control: a set answer, else the file under
// <state_dir>/www/, else 404. Register after every other GET route.
void add_site_routes(httplib::Server& server, Services& services, const std::string& state_dir);
// /control/blob, /control/blobs/clear, /control/files/log, /control/files/log/clear.
void add_site_control_routes(httplib::Server& server, Services& services);

} // namespace zarnel::devserver
