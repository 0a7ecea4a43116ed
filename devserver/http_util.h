#pragma once
// Small pieces shared by the handlers that answer with chosen bytes.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace zarnel::devserver {

inline bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The server frames the body itself; a second length header would make the answer malformed.
inline bool transfer_framing(std::string_view name) {
    return equal_ignoring_case(name, "Content-Length") ||
           equal_ignoring_case(name, "Transfer-Encoding");
}

// Takes the entry at `it` for one use: one with a count is dropped once used up.
template <class Map> typename Map::mapped_type take_counted(Map& map, typename Map::iterator it) {
    auto entry = it->second;
    if (it->second.count && --*it->second.count <= 0) map.erase(it);
    return entry;
}

} // namespace zarnel::devserver
