/*
 * Turns the server's JSON answers about the referral team into plain structs, and builds the
 * referral and share links. Each action is a coroutine that awaits net.api and gets its result
 * through a reader or Outcome::of; the readers themselves touch no network. Absent or null figures
 * are told apart from zeros: they clear the overview's complete flag or leave a member's optional
 * empty. The link functions depend on their arguments alone, and both share links encode through
 * percent_encode.
 */
#include "logic/actions_team.h"

#include "logic/chars.h"
#include "logic/json.h"
#include "logic/net.h"

#include <QJsonArray>
#include <QUrl>

namespace zarnel::proto {

namespace {

QString s(const char* key) {
    return QString::fromLatin1(key);
}

bool present(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(s(key));
    return !v.isUndefined() && !v.isNull();
}

// Absent and null both hide a member's figure.
std::optional<double> maybe_num(const QJsonObject& o, const char* key) {
    // An optional keeps a withheld figure apart from a real zero: "bought": 0 gives 0.0, "bought":
    // null gives none.
    if (!present(o, key)) return std::nullopt;
    return json::num(o, s(key));
}

} // namespace

// ---------------------------------------------------------------- team

TeamReply read_team(const QJsonObject& reply) {
    TeamReply r;
    r.outcome = Outcome::of(reply);
    const QJsonObject rates = json::rec(reply, s("rates"));
    // Only presence is tested, so a 0 still counts and a member with no orders yet gets a complete
    // reply. `link` and `active` are not required, since both have a defined empty state.
    r.complete = present(reply, "total") && present(reply, "l1") && present(reply, "l2") &&
                 present(reply, "invite") && present(reply, "today_orders") &&
                 present(reply, "today") && present(reply, "yesterday_orders") &&
                 present(reply, "yesterday") && present(reply, "orders") && present(rates, "l1") &&
                 present(rates, "l2");
    r.total = json::num(reply, s("total"));
    r.l1 = json::integer(reply, s("l1"));
    r.l2 = json::integer(reply, s("l2"));
    r.invite = json::text_of(reply.value(s("invite")));
    r.link = json::text_of(reply.value(s("link")));
    // Anything but an object leaves `active` empty, which differs from an object whose counts are
    // 0.
    if (const QJsonValue a = reply.value(s("active")); a.isObject()) {
        const QJsonObject o = a.toObject();
        r.active = ActiveReferrals{json::integer(o, s("total")), json::integer(o, s("l1")),
                                   json::integer(o, s("l2")), json::num(o, s("min"))};
    }
    r.today_orders = json::integer(reply, s("today_orders"));
    r.today = json::num(reply, s("today"));
    r.yesterday_orders = json::integer(reply, s("yesterday_orders"));
    r.yesterday = json::num(reply, s("yesterday"));
    r.orders = json::integer(reply, s("orders"));
    r.rate_l1 = json::text_of(rates.value(s("l1")));
    r.rate_l2 = json::text_of(rates.value(s("l2")));
    return r;
}

QCoro::Task<TeamReply> team(Net& net) {
    co_return read_team(co_await net.api(s("team")));
}

// ---------------------------------------------------------------- members

TeamMember TeamMember::of(const QJsonObject& m) {
    TeamMember r;
    // An empty string counts as present, so the email stands in only for an absent or null name.
    r.name =
        present(m, "name") ? json::text_of(m.value(s("name"))) : json::text_of(m.value(s("email")));
    r.uid = json::text_of(m.value(s("uid")));
    r.level = json::integer(m, s("level"));
    r.joined = json::num(m, s("joined"));
    r.commission = maybe_num(m, "commission");
    if (present(m, "orders")) r.orders = json::integer(m, s("orders"));
    r.bought = maybe_num(m, "bought");
    const QJsonValue active = m.value(s("active"));
    r.active = active.isBool() && active.toBool();
    return r;
}

QString TeamMember::initial() const {
    if (name.isEmpty()) return s("#");
    // Cutting by code points keeps a surrogate pair whole, so a name starting outside the Basic
    // Multilingual Plane never yields half a character.
    return first_chars(name, 1).toUpper();
}

TeamListReply read_team_list(const QJsonObject& reply) {
    TeamListReply r;
    r.outcome = Outcome::of(reply);
    r.members = LazyRecords<TeamMember>(json::list(reply, s("members")));
    r.min_active = json::num(reply, s("min_active"));
    r.show_active = json::flag(reply, s("show_active"));
    return r;
}

QCoro::Task<TeamListReply> team_list(Net& net) {
    // The reader goes along with the request, so what is awaited here is already a TeamListReply.
    co_return co_await net.api(s("team_list"), QJsonObject(), read_team_list);
}

// ---------------------------------------------------------------- referrer

QJsonObject set_referrer_fields(const QString& code) {
    return {{s("code"), code.trimmed()}};
}

QCoro::Task<Outcome> set_referrer(Net& net, QString code) {
    co_return Outcome::of(co_await net.api(s("set_referrer"), set_referrer_fields(code)));
}

// ---------------------------------------------------------------- links

QString ref_link_of(const QString& site_url, const QString& code) {
    return site_url + s("/r/") + code;
}

QString short_link(const QString& link) {
    for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")})
        if (link.startsWith(scheme)) return link.mid(scheme.size());
    return link;
}

QByteArray percent_encode(const QString& text) {
    // With nothing excluded or included, exactly RFC 3986's unreserved set stays as it is.
    return QUrl::toPercentEncoding(text);
}

QByteArray telegram_share(const QString& link, const QString& text) {
    // Both parts must be encoded: a raw "&" in the link would end the url parameter early, so
    // "a&b" goes in as "a%26b".
    return QByteArrayLiteral("https://t.me/share/url?url=") + percent_encode(link) +
           QByteArrayLiteral("&text=") + percent_encode(text);
}

QByteArray whatsapp_share(const QString& text) {
    return QByteArrayLiteral("https://wa.me/?text=") + percent_encode(text);
}

} // namespace zarnel::proto
