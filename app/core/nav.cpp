/*
 * Holds the route tables and the reading and writing of the saved page. One table maps a route to
 * the tab it belongs under, and two separate sets say which routes may be reopened from the saved
 * file and which from a link. A route added to the app has to be entered in each table that should
 * know it, as none is derived from another.
 */
#include "core/nav.h"

#include "core/settings.h"

#include <QFile>
#include <QHash>
#include <QSet>

namespace zarnel::nav {

namespace {

// Built once, at the first call, and shared afterwards. It lists only the pages below a tab; the
// tabs themselves are handled by is_tab().
const QHash<QString, QString>& highlight_map() {
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const char* r : {"buy", "missions"})
            m.insert(QLatin1String(r), QStringLiteral("home"));
        for (const char* r : {"members", "bizcard"})
            m.insert(QLatin1String(r), QStringLiteral("team"));
        for (const char* r : {"wallets", "addw", "pin", "ledger", "notifs", "pass", "referrer",
                              "phone", "tg", "totp", "devices", "support", "tickets", "tnew", "faq",
                              "articles", "lang", "freeze", "avatar"})
            m.insert(QLatin1String(r), QStringLiteral("profile"));
        return m;
    }();
    return map;
}

bool is_tab(const QString& route) {
    return route == QLatin1String("home") || route == QLatin1String("orders") ||
           route == QLatin1String("team") || route == QLatin1String("profile");
}

} // namespace

// The map is asked first, then the tab names: "addw" gives "profile", "team" gives itself, and an
// unknown name gives an empty string.
QString highlight(const QString& route) {
    const auto it = highlight_map().constFind(route);
    if (it != highlight_map().constEnd()) return *it;
    return is_tab(route) ? route : QString();
}

// "home" is absent, as are form pages such as "pin", "pass" and "phone", so a saved entry with one
// of those names is not reopened.
bool restorable(const QString& route) {
    static const QSet<QString> set{"orders",   "team",     "profile", "buy",     "wallets",
                                   "addw",     "ledger",   "notifs",  "support", "tickets",
                                   "faq",      "articles", "members", "bizcard", "missions",
                                   "referrer", "totp",     "devices", "lang",    "avatar"};
    return set.contains(route);
}

bool link_route(const QString& route) {
    static const QSet<QString> set{"buy",      "orders",  "addw", "wallets", "team",  "bizcard",
                                   "missions", "support", "faq",  "profile", "notifs"};
    return set.contains(route);
}

// The scroll position is kept as a double in the file and cut back to a whole number here. The key
// names must match those in write_nav().
std::optional<Entry> read_nav(const QString& path) {
    const std::optional<IniSection> sec = read_ini_section(path, "n");
    if (!sec) return std::nullopt;
    Entry e;
    e.name = sec->value("name").toString();
    e.arg = sec->value("arg").toString();
    e.t = sec->value("t").toDouble();
    e.scroll = qint64(sec->value("scroll").toDouble());
    return e;
}

bool write_nav(const QString& path, const Entry& e) {
    IniSection sec;
    sec.insert("name", e.name);
    sec.insert("arg", e.arg);
    sec.insert("t", e.t);
    sec.insert("scroll", double(e.scroll));
    return write_ini_section(path, "n", {"name", "arg", "t", "scroll"}, sec);
}

} // namespace zarnel::nav
