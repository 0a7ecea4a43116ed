// Defensive reads of outside JSON: a missing or mistyped value reads as its default.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace zarnel::devserver {

using nlohmann::json;

inline std::string text_field(const json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

inline bool bool_field(const json& object, const char* key, bool fallback = false) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

inline double number_field(const json& object, const char* key, double fallback = 0) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

inline std::string trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return std::string(text.substr(first, last - first + 1));
}

// Deepest nesting of arrays and objects in raw JSON text, counted outside strings. Lets the
// server refuse a hostile body before building (and later printing) a deep tree.
inline int json_nesting_depth(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

// Parses a request body; discarded (is_discarded()) when it is not JSON or nests too deeply.
inline json parse_body(std::string_view text) {
    constexpr int kMaxDepth = 64;
    if (json_nesting_depth(text) > kMaxDepth) return json(json::value_t::discarded);
    return json::parse(text, nullptr, false);
}

// Text that is always valid UTF-8 JSON, whatever bytes came in.
inline std::string to_json_text(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Ids (of orders, wallets) arrive as numbers or as their text; anything else
// reads as 0, which names nothing.
inline std::int64_t id_value(const json& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() >
                       static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? 0
                   : value.get<std::int64_t>();
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_string()) return 0;
    const std::string text = value.get<std::string>();
    if (text.empty() || text.size() > 18) return 0;
    for (const char c : text)
        if (c < '0' || c > '9') return 0;
    return std::stoll(text);
}

// The id in the "id" field of a request; 0 when there is none.
inline std::int64_t id_field(const json& fields) {
    if (!fields.is_object()) return 0;
    const auto it = fields.find("id");
    return it == fields.end() ? 0 : id_value(*it);
}

} // namespace zarnel::devserver
