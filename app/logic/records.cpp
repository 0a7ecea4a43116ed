/*
 * Turns the JSON records of the session into plain structs, one static `of` per type, each picking
 * its keys through the json helpers so that bad input ends in defaults. Identifiers take two
 * forms: the received value where it must be sent back, and text where it is compared. Long lists
 * are wrapped for reading on demand, while the member's wallets and the banners are read at once.
 */
#include "logic/records.h"

#include "logic/chars.h"
#include "logic/json.h"
#include "logic/protocol.h"

#include <QJsonArray>

namespace zarnel {

namespace {

QString s(const char* key) {
    return QString::fromLatin1(key);
}

} // namespace

// The values are matched to Wallet's fields by position. Three of them are neighbouring strings,
// so reordering the fields in the header would swap them without a compile error.
Wallet Wallet::of(const QJsonObject& w) {
    return {proto::id_value(w.value(s("id"))), json::str(w, s("type")), json::str(w, s("name")),
            json::str(w, s("address"))};
}

QString Wallet::id_text() const {
    return json::id_text(id);
}

// The default id passes through the same json::id_text as Wallet::id_text(), which is what makes
// the two comparable. No wallet is read here.
WalletList WalletList::of(const QJsonObject& me) {
    WalletList l;
    l.list_ = proto::LazyRecords<Wallet>(json::list(me, s("wallets")));
    l.default_id = json::id_text(me.value(s("default_wallet")));
    return l;
}

Member Member::of(const QJsonObject& me) {
    Member m;
    m.email = json::str(me, s("email"));
    m.id = proto::id_value(me.value(s("id")));
    m.balance = json::num(me, s("balance"));
    m.avatar = json::str(me, s("avatar"));
    m.avatar_id = json::id_text(me.value(s("avatar_id")));
    m.pin_set = json::flag(me, s("pin_set"));
    m.phone = json::str(me, s("phone"));
    m.telegram = json::str(me, s("telegram"));
    m.totp = json::flag(me, s("totp"));
    m.referrer = json::str(me, s("referrer"));
    m.invite = json::str(me, s("invite"));
    m.link = json::str(me, s("link"));
    // Reads every wallet now, unlike WalletList; entries that are not objects are skipped and the
    // order is kept.
    for (const QJsonValue& v : json::list(me, s("wallets")))
        if (v.isObject()) m.wallets.append(Wallet::of(v.toObject()));
    m.default_wallet = json::id_text(me.value(s("default_wallet")));
    m.unread = json::integer(me, s("unread"));
    m.is_admin = json::flag(me, s("is_admin"));
    return m;
}

// "abc@x" gives "abc"; a text without "@" comes back whole, and an empty one stays empty.
QString Member::display_name() const {
    return email.section(QLatin1Char('@'), 0, 0);
}

QString Member::initial() const {
    return first_chars(display_name(), 1).toUpper();
}

AvatarChoice AvatarChoice::of(const QJsonObject& a) {
    return {json::id_text(a.value(s("id"))), json::str(a, s("url"))};
}

MemberConfig MemberConfig::of(const QJsonObject& cfg) {
    MemberConfig c;
    c.coin = json::str(cfg, s("coin"));
    c.notice = json::str(cfg, s("notice"));
    c.wallet_types = json::rec(cfg, s("wallet_types"));
    // The switches here and in `opt` default to true, so a configuration that leaves them out
    // keeps sounds on and the optional rows shown.
    c.sounds = json::flag(cfg, s("sounds"), true);
    const QJsonObject opt = json::rec(cfg, s("opt"));
    c.opt.phone = json::flag(opt, s("phone"), true);
    c.opt.telegram = json::flag(opt, s("telegram"), true);
    c.opt.totp = json::flag(opt, s("totp"), true);
    // Looks at the list's length only, without reading an entry; the contents are read later
    // through article_items.
    c.articles = !json::list(cfg, s("articles")).isEmpty();
    c.avatars = proto::LazyRecords<AvatarChoice>(json::list(cfg, s("avatars")));
    c.faq_items = proto::LazyRecords<proto::Record>(json::list(cfg, s("faq")));
    c.article_items = proto::LazyRecords<proto::Record>(json::list(cfg, s("articles")));
    c.support = json::text_of(cfg.value(s("support")));
    c.support_text = json::text_of(cfg.value(s("support_text")));
    return c;
}

// Matched by position as well: the order count first, then the profit.
TodayStats TodayStats::of(const QJsonObject& stats) {
    return {json::integer(stats, s("today_orders")), json::num(stats, s("today_profit"))};
}

Brand Brand::of(const QJsonObject& brand) {
    Brand b;
    // Passing the field's own initial value as the default keeps "$1" when the server sends no
    // rate text.
    b.rate_text = json::str(brand, s("rate_text"), b.rate_text);
    for (const QJsonValue& v : json::list(brand, s("banners"))) {
        const QJsonObject o = v.toObject();
        // Four strings in Banner's field order: picture, title, subtitle, link. A change to that
        // order in the header must be repeated here.
        b.banners.append({json::str(o, s("img")), json::str(o, s("title")), json::str(o, s("sub")),
                          json::str(o, s("link"))});
    }
    return b;
}

UpdateNotice UpdateNotice::of(const QJsonObject& update) {
    return {json::str(update, s("version")), json::str(update, s("url"))};
}

} // namespace zarnel
