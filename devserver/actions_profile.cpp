// Personal details: the profile picture (one of the configured avatars), the mobile number and
// the Telegram username.
#include "action_handlers.h"
#include "config.h"
#include "json_util.h"

#include <string_view>

namespace zarnel::devserver {

namespace {

constexpr std::size_t kMaxPhoneLength = 20;
constexpr int kMinPhoneDigits = 6;
constexpr int kMaxPhoneDigits = 15; // E.164
constexpr std::size_t kMinTelegram = 5;
constexpr std::size_t kMaxTelegram = 32;

// An avatar id arrives as text or as a whole number; nullopt for anything else.
std::optional<std::string> id_text(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return value.dump();
    return std::nullopt;
}

// The configured avatar with that id, as {id, url}; null when there is none.
json configured_avatar(const json& config, const std::string& id) {
    const auto list = config.find("avatars");
    if (list == config.end() || !list->is_array()) return nullptr;
    for (const json& entry : *list) {
        if (!entry.is_object()) continue;
        const auto entry_id = entry.find("id");
        if (entry_id == entry.end() || id_text(*entry_id) != id) continue;
        return {{"id", id}, {"url", text_field(entry, "url")}};
    }
    return nullptr;
}

// Digits with an optional leading "+" and single spaces or dashes between groups.
bool plausible_phone(std::string_view phone) {
    if (phone.size() > kMaxPhoneLength) return false;
    if (phone.starts_with('+')) phone.remove_prefix(1);
    int digits = 0;
    char previous = ' '; // a separator may not come first
    for (const char c : phone) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c != ' ' && c != '-') {
            return false;
        } else if (previous < '0' || previous > '9') {
            return false;
        }
        previous = c;
    }
    return digits >= kMinPhoneDigits && digits <= kMaxPhoneDigits && previous >= '0' &&
           previous <= '9';
}

// Telegram's rule: 5-32 letters, digits and underscores.
bool plausible_telegram(std::string_view name) {
    if (name.size() < kMinTelegram || name.size() > kMaxTelegram) return false;
    for (const char c : name) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

} // namespace

json action_avatar_set(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const auto it = fields.find("id");
    const auto id = it == fields.end() ? std::nullopt : id_text(*it);
    if (!id || id->empty()) return error_reply("Choose a picture");
    const json avatar = configured_avatar(member_config(ctx.scenario), *id);
    if (avatar.is_null()) return error_reply("This picture is not available");
    if (!ctx.db.members.set_avatar(member.id, *id, avatar["url"].get<std::string>()))
        return error_reply("Could not save the picture, please try again");
    return ok_reply();
}

json action_profile_update(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const bool phone = fields.contains("phone");
    const bool telegram = fields.contains("telegram");
    if (phone == telegram) return error_reply("Send exactly one of phone or telegram");
    const json& value = fields[phone ? "phone" : "telegram"];
    if (!value.is_string())
        return error_reply(phone ? "The mobile number must be text"
                                 : "The Telegram username must be text");
    std::string text = trimmed(value.get<std::string>());
    // An empty value clears the field.
    if (phone) {
        if (!text.empty() && !plausible_phone(text))
            return error_reply("Enter a mobile number of 6-15 digits, optionally starting with +");
    } else {
        // Kept without the "@" that the profile puts in front of it.
        if (text.starts_with('@')) text.erase(0, 1);
        if (!text.empty() && !plausible_telegram(text))
            return error_reply("A Telegram username has 5-32 letters, digits or underscores");
    }
    if (!ctx.db.members.set_contact(member.id, phone ? Contact::phone : Contact::telegram, text))
        return error_reply("Could not save, please try again");
    return ok_reply();
}

} // namespace zarnel::devserver
