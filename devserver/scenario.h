// In-memory test scenario: injected faults, the request log, configuration overrides and the
// scenario of buy orders taken from now on.
// Shared by all request threads: its state is guarded by one mutex, the log by its own.
#pragma once

#include "json_util.h"
#include "orders.h"
#include "request_log.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarnel::devserver {

struct Fault {
    std::string kind; // delay, html500, notjson, drop, canned, drip, big
    int ms = 0;
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<int> count;        // requests left; nullopt: until cleared
    std::optional<std::size_t> size; // body size of big and drip
    bool chunked = false;
};

// Parses a /control/fault body. The fault is keyed by `action` ("*" for every action).
std::optional<std::pair<std::string, Fault>> parse_fault(const json& body, std::string& error);

struct LoggedRequest {
    std::string action;
    json fields;   // null when the body was not a JSON object
    json envelope; // null likewise
    std::int64_t t_ms = 0;
    std::optional<std::string> fault;
};

class Scenario {
public:
    void set_fault(const std::string& action, Fault fault);
    void clear_faults();
    // The fault for this request, if any; one use of a counted fault is spent.
    std::optional<Fault> take_fault(const std::string& action);

    void log_request(LoggedRequest request);
    json log_json() const;
    void clear_log();

    // Applies a /control/state body; false with `error` on a malformed one.
    bool apply_state(const json& body, std::string& error);
    json update() const;        // null when no announcement is set
    json pub_overrides() const; // object
    json cfg_overrides() const; // object

    // What orders taken from now on do once confirmed; a state reset restores the built-in one.
    void set_task_default(TaskScenario scenario);
    TaskScenario task_default() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Fault> faults_;
    RequestLog<LoggedRequest> log_;
    json update_ = nullptr;
    json pub_ = json::object();
    json cfg_ = json::object();
    TaskScenario task_default_;
};

} // namespace zarnel::devserver
