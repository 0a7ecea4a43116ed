// Input rules the server judges (the app checks almost nothing itself).
#pragma once

#include <string_view>

namespace zarnel::devserver {

bool looks_like_email(std::string_view email);
// 8 to 20 characters (counted as UTF-8 code points) with an upper-case letter, a lower-case
// letter and a digit.
bool acceptable_password(std::string_view password);
inline constexpr const char* kPasswordRule =
    "The password must be 8-20 characters long and contain an upper-case letter, a lower-case "
    "letter and a digit";
// A transaction PIN: 4 to 6 digits.
bool acceptable_pin(std::string_view pin);
inline constexpr const char* kPinRule = "The PIN must be 4-6 digits";

} // namespace zarnel::devserver
