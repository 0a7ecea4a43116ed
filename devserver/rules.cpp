#include "rules.h"

#include <cstddef>

namespace zarnel::devserver {

namespace {

constexpr std::size_t kMaxEmailLength = 254;

bool is_space_or_control(unsigned char c) {
    return c <= ' ' || c == 0x7f;
}

// A dot with something on both sides, and no empty labels.
bool plausible_domain(std::string_view domain) {
    if (domain.empty() || domain.front() == '.' || domain.back() == '.') return false;
    if (domain.find("..") != std::string_view::npos) return false;
    return domain.find('.') != std::string_view::npos;
}

std::size_t code_points(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++count;
    return count;
}

} // namespace

bool looks_like_email(std::string_view email) {
    if (email.empty() || email.size() > kMaxEmailLength) return false;
    for (const char c : email)
        if (is_space_or_control(static_cast<unsigned char>(c))) return false;
    const auto at = email.find('@');
    if (at == 0 || at == std::string_view::npos ||
        email.find('@', at + 1) != std::string_view::npos)
        return false;
    return plausible_domain(email.substr(at + 1));
}

bool acceptable_password(std::string_view password) {
    const std::size_t length = code_points(password);
    if (length < 8 || length > 20) return false;
    bool upper = false, lower = false, digit = false;
    for (const char c : password) {
        upper = upper || (c >= 'A' && c <= 'Z');
        lower = lower || (c >= 'a' && c <= 'z');
        digit = digit || (c >= '0' && c <= '9');
    }
    return upper && lower && digit;
}

bool acceptable_pin(std::string_view pin) {
    if (pin.size() < 4 || pin.size() > 6) return false;
    for (const char c : pin)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace zarnel::devserver
