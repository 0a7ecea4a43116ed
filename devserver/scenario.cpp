#include "scenario.h"

#include "http_util.h"

#include <array>
#include <cmath>

namespace zarnel::devserver {

namespace {

constexpr std::array kFaultKinds = {"delay",  "html500", "notjson", "drop",
                                    "canned", "drip",    "big",     "hangup"};
constexpr int kMaxDelayMs = 10 * 60 * 1000;
constexpr std::size_t kMaxBodySize = std::size_t{1} << 32;

bool known_kind(const std::string& kind) {
    for (const char* k : kFaultKinds)
        if (kind == k) return true;
    return false;
}

std::optional<long long> integer_field(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    // Clamped first: converting an out-of-range double to an integer is undefined.
    return static_cast<long long>(std::clamp(value, -1e15, 1e15));
}

int default_ms(const std::string& kind) {
    if (kind == "delay") return 1000;
    if (kind == "drip") return 500;
    return 0;
}

std::vector<std::pair<std::string, std::string>> header_list(const json& body) {
    std::vector<std::pair<std::string, std::string>> headers;
    const auto it = body.find("headers");
    if (it == body.end() || !it->is_object()) return headers;
    for (const auto& [name, value] : it->items())
        headers.emplace_back(name, value.is_string() ? value.get<std::string>() : value.dump());
    return headers;
}

// A null value is kept: it stands for "remove this field" when the overrides are applied.
void merge_shallow(json& target, const json& patch) {
    for (const auto& [key, value] : patch.items())
        target[key] = value;
}

json logged_json(const LoggedRequest& r) {
    return {{"action", r.action},
            {"fields", r.fields},
            {"envelope", r.envelope},
            {"t", r.t_ms},
            {"fault", r.fault ? json(*r.fault) : json(nullptr)}};
}

} // namespace

std::optional<std::pair<std::string, Fault>> parse_fault(const json& body, std::string& error) {
    if (!body.is_object()) {
        error = "the fault must be a JSON object";
        return std::nullopt;
    }
    const std::string action = text_field(body, "action");
    Fault fault;
    fault.kind = text_field(body, "kind");
    if (action.empty() || !known_kind(fault.kind)) {
        error = "a fault needs an action (or \"*\") and a kind: delay, html500, notjson, drop, "
                "canned, drip, big or hangup";
        return std::nullopt;
    }
    fault.ms = static_cast<int>(std::clamp<long long>(
        integer_field(body, "ms").value_or(default_ms(fault.kind)), 0, kMaxDelayMs));
    fault.status = static_cast<int>(
        std::clamp<long long>(integer_field(body, "status").value_or(200), 100, 599));
    fault.body = text_field(body, "body");
    fault.headers = header_list(body);
    if (const auto count = integer_field(body, "count"))
        fault.count = static_cast<int>(std::clamp<long long>(*count, 0, 1'000'000));
    if (const auto size = integer_field(body, "size"))
        fault.size = static_cast<std::size_t>(
            std::clamp<long long>(*size, 0, static_cast<long long>(kMaxBodySize)));
    fault.chunked = bool_field(body, "chunked");
    return std::make_pair(action, std::move(fault));
}

void Scenario::set_fault(const std::string& action, Fault fault) {
    std::lock_guard lock(mutex_);
    if (fault.count && *fault.count == 0)
        faults_.erase(action);
    else
        faults_[action] = std::move(fault);
}

void Scenario::clear_faults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> Scenario::take_fault(const std::string& action) {
    std::lock_guard lock(mutex_);
    auto it = faults_.find(action);
    if (it == faults_.end()) it = faults_.find("*");
    if (it == faults_.end()) return std::nullopt;
    return take_counted(faults_, it);
}

void Scenario::log_request(LoggedRequest request) {
    log_.add(std::move(request));
}

json Scenario::log_json() const {
    return log_.to_json(logged_json);
}

void Scenario::clear_log() {
    log_.clear();
}

bool Scenario::apply_state(const json& body, std::string& error) {
    if (!body.is_object()) {
        error = "the state must be a JSON object";
        return false;
    }
    for (const char* key : {"pub", "cfg"}) {
        const auto it = body.find(key);
        if (it != body.end() && !it->is_null() && !it->is_object()) {
            error = std::string("\"") + key + "\" must be an object or null";
            return false;
        }
    }
    const auto update = body.find("update");
    if (update != body.end() && !update->is_null() && !update->is_object()) {
        error = "\"update\" must be an object or null";
        return false;
    }
    std::lock_guard lock(mutex_);
    if (bool_field(body, "reset")) {
        update_ = nullptr;
        pub_ = json::object();
        cfg_ = json::object();
        task_default_ = TaskScenario{};
    }
    if (update != body.end()) update_ = *update;
    if (const auto pub = body.find("pub"); pub != body.end() && pub->is_object())
        merge_shallow(pub_, *pub);
    if (const auto cfg = body.find("cfg"); cfg != body.end() && cfg->is_object())
        merge_shallow(cfg_, *cfg);
    return true;
}

json Scenario::update() const {
    std::lock_guard lock(mutex_);
    return update_;
}

json Scenario::pub_overrides() const {
    std::lock_guard lock(mutex_);
    return pub_;
}

json Scenario::cfg_overrides() const {
    std::lock_guard lock(mutex_);
    return cfg_;
}

void Scenario::set_task_default(TaskScenario scenario) {
    std::lock_guard lock(mutex_);
    task_default_ = std::move(scenario);
}

TaskScenario Scenario::task_default() const {
    std::lock_guard lock(mutex_);
    return task_default_;
}

} // namespace zarnel::devserver
