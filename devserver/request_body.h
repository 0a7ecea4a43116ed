// Request bodies read within the server's size limit, whatever their framing. cpp-httplib checks
// its payload limit against Content-Length alone: a chunked or compressed body would be read
// whole into memory. Every route that takes a body reads it through here instead.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace zarnel::devserver {

inline constexpr std::size_t kMaxRequestBody = 8 * 1024 * 1024;
inline constexpr const char* kBodyTooLarge = "The request body is too large";

using BodyHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

// POST `pattern`, with the body in `req.body` for `handler`. A body over kMaxRequestBody (as
// decoded) is read to its end and dropped as it arrives, and answered 413 without `handler`.
void post_with_limited_body(httplib::Server& server, const std::string& pattern,
                            BodyHandler handler);

// POST, PUT and PATCH requests that no route takes have their bodies dropped as they arrive,
// then get 404. cpp-httplib tries routes that read their own body before plain ones, in the
// order registered: register this last, and every POST route through post_with_limited_body,
// since a plain POST route would never be reached.
void drop_unrouted_bodies(httplib::Server& server);

} // namespace zarnel::devserver
