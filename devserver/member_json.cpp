/*
 * Builds the JSON the app reads about a member, combining the member row with lookups in the other
 * stores. Amounts are held in micros and converted on the way out. Nothing here writes to the
 * database.
 */
#include "member_json.h"

#include <algorithm>

namespace zarnel::devserver {

namespace {

constexpr std::int64_t kDaySeconds = 24 * 3600;

json wallet_list(Db& db, std::int64_t member_id) {
    json list = json::array();
    for (const auto& w : db.wallets.of_member(member_id))
        list.push_back({{"id", w.id}, {"type", w.type}, {"name", w.name}, {"address", w.address}});
    return list;
}

// An id of 0 means no referrer; one that no longer resolves to a member also gives "".
std::string referrer_name(Db& db, std::int64_t referrer_id) {
    if (referrer_id == 0) return {};
    const auto referrer = db.members.by_id(referrer_id);
    return referrer ? referrer->email : std::string();
}

} // namespace

// Exposes only whether a PIN is set, never its hash. A default wallet of 0 becomes "", not "0".
json user_record(Db& db, const Member& m, const std::string& site_url) {
    return {
        {"email", m.email},
        {"id", m.id},
        {"balance", from_micros(m.balance)},
        {"avatar", m.avatar},
        {"avatar_id", m.avatar_id},
        {"pin_set", !m.pin_hash.empty()},
        {"phone", m.phone},
        {"telegram", m.telegram},
        {"totp", m.totp_on},
        {"referrer", referrer_name(db, m.referrer_id)},
        {"invite", m.invite},
        {"link", site_url + "/r/" + m.invite},
        {"wallets", wallet_list(db, m.id)},
        // Wallet ids are numbers and this one is text: the app compares them as text.
        {"default_wallet", m.default_wallet ? std::to_string(m.default_wallet) : std::string()},
        {"unread", db.notices.unread(m.id)},
        {"is_admin", m.is_admin},
    };
}

json member_entries(Db& db, const Member& m) {
    json entries = json::object();
    if (const auto a = db.notices.announcement()) {
        // Views are looked up for this version `v`. With 3 shows and 1 seen, `left` is 2; with 5
        // seen it stays at 0 instead of going negative.
        const std::int64_t seen = db.notices.announcement_seen(m.id, a->v);
        entries["announce"] = {{"left", std::max<std::int64_t>(0, a->shows - seen)},
                               {"v", a->v},
                               {"image", a->image},
                               {"title", a->title},
                               {"text", a->text},
                               {"btn", a->btn}};
    }
    return entries;
}

json stats_record(Db& db, const Member& m, std::int64_t now) {
    // Rounds down to the start of the UTC day: 90000 - 90000 % 86400 = 86400. The member's own
    // time zone plays no part.
    const DayStats today = db.ledger.stats_since(m.id, now - now % kDaySeconds);
    return {{"today_orders", today.orders}, {"today_profit", from_micros(today.profit)}};
}

} // namespace zarnel::devserver
