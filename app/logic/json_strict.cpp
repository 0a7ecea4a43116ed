#include "logic/json_strict.h"

#include <nlohmann/json.hpp>

namespace zarnel::json {

namespace {

using Json = nlohmann::json;

// Only the nesting is kept: no tree is built, and the parse stops at the first
// container past the limit rather than after reading the whole text.
struct DepthLimit {
    int max_depth;
    int depth = 0;

    bool start_object(std::size_t) { return ++depth <= max_depth; }
    bool start_array(std::size_t) { return ++depth <= max_depth; }
    bool end_object() { return --depth, true; }
    bool end_array() { return --depth, true; }
    bool key(Json::string_t&) { return true; }
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }
};

} // namespace

bool is_strict_json(QByteArrayView text, int max_depth) {
    // nlohmann skips a leading byte order mark and stops at a NUL byte as if the
    // text ended there ("{}\0junk" would pass). Neither is JSON: no text starts
    // with the mark, and a raw NUL is allowed nowhere, not even in a string.
    if (text.startsWith("\xEF\xBB\xBF") || text.contains('\0')) return false;
    DepthLimit sax{max_depth};
    return Json::sax_parse(text.begin(), text.end(), &sax, Json::input_format_t::json,
                           /*strict=*/true);
}

} // namespace zarnel::json
