// Attributing a new install to the member who invited it, from the referral text the app
// found on the clipboard.
#include "action_handlers.h"

#include <regex>

namespace zarnel::devserver {

namespace {

// A referral link (any host, a path holding /r/CODE) or "zarnelref:CODE" / "zarnel-ref=CODE",
// in any letter case, as the app's clipboard pattern finds them.
std::string invite_code_in(const std::string& clip) {
    static const std::regex referral(
        R"(https?://[^\s]*?/r/([A-Za-z0-9]+)|zarnel-?ref[:=]\s*([A-Za-z0-9]{3,16}))",
        std::regex::icase);
    std::smatch found;
    if (!std::regex_search(clip, found, referral)) return {};
    return found[1].matched ? found[1].str() : found[2].str();
}

// The display name of a member: the part of the e-mail before "@".
std::string display_name(const std::string& email) {
    return email.substr(0, email.find('@'));
}

// The app sends at most 200 characters; more is cut so a hostile body cannot slow the search.
constexpr std::size_t kClipLimit = 1000;

} // namespace

json action_ref_claim(ActionContext& ctx, const json& fields) {
    const std::string code = invite_code_in(text_field(fields, "clip").substr(0, kClipLimit));
    if (!code.empty())
        if (const auto referrer = ctx.db.members.by_invite(code))
            return ok_reply({{"code", referrer->invite}, {"by", display_name(referrer->email)}});
    return ok_reply({{"code", ""}, {"by", ""}});
}

} // namespace zarnel::devserver
