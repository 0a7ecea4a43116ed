// The JSON API: POST /api/?a=ACTION with a JSON object body.
#pragma once

#include "services.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace zarnel::devserver {

void handle_api_request(Services& services, const httplib::Request& req, httplib::Response& res);

// The reply for a parsed body; the scenario's update announcement is added to it. `ip` is the
// address the request came from ("" when not known).
json api_reply(Services& services, const std::string& action, const json& body, std::int64_t now,
               const std::string& ip = {});

} // namespace zarnel::devserver
