// Input rules the server judges (the app checks almost nothing itself).
#pragma once

#include <string_view>

namespace zarnel::devserver {

bool looks_like_email(std::string_view email);
// 8 to 20 characters (counted as UTF-8 code points) with an upper-case letter, a lower-case
// letter and a digit.
bool acceptable_password(std::string_view password);

} // namespace zarnel::devserver
