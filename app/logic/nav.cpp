#include "logic/nav.h"

#include "logic/clock.h"
#include "logic/json.h"
#include "logic/session.h"
#include "logic/settings.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace zarnel::nav {

namespace {

// name, title, back, lights, restorable, link
constexpr Route kRoutes[] = {
    // The bottom bar's tabs.
    {"home", "", "", "home", false, false},
    {"orders", "অর্ডারের ইতিহাস", "", "orders", true, true},
    {"team", "আমার টিম", "", "team", true, true},
    {"profile", "প্রোফাইল", "", "profile", true, true},
    // Orders.
    {"buy", "%s কিনুন", "home", "home", true, true},
    {"task", "অর্ডারের বিবরণ", "buy", nullptr, false, false},
    {"ledger", "লেনদেনের বিবরণ", "profile", "profile", true, false},
    // Wallets.
    {"wallets", "আমার ওয়ালেট", "profile", "profile", true, true},
    {"addw", "ওয়ালেট যোগ করুন", "profile", "profile", true, true},
    // Account and security.
    {"login", "", "", "", false, false},
    {"register", "", "login", "", false, false},
    {"lang", "ভাষা", "profile", "profile", true, false},
    {"pin", "লেনদেন পিন", "profile", "profile", false, false},
    {"pass", "লগইন পাসওয়ার্ড", "profile", "profile", false, false},
    {"phone", "মোবাইল নম্বর", "profile", "profile", false, false},
    {"tg", "টেলিগ্রাম", "profile", "profile", false, false},
    {"totp", "গুগল অথেনটিকেটর", "profile", "profile", true, false},
    {"devices", "ডিভাইস", "profile", "profile", true, false},
    {"freeze", "অ্যাকাউন্ট ব্লক", "profile", "profile", false, false},
    {"avatar", "প্রোফাইল ছবি", "profile", "profile", true, false},
    // Team.
    {"members", "টিমের সদস্যদের তালিকা", "team", "team", true, false},
    {"bizcard", "আমার বিজনেস কার্ড", "team", "team", true, true},
    {"referrer", "আমার রেফারকারী", "profile", "profile", true, false},
    {"missions", "বোনাস টাস্ক", "home", "home", true, true},
    // Support and messages.
    {"support", "গ্রাহক সেবা", "profile", "profile", true, true},
    {"tickets", "আমার অভিযোগ", "support", "profile", true, false},
    {"tnew", "নতুন অভিযোগ", "support", "profile", false, false},
    {"tv", "অভিযোগ", "tickets", nullptr, false, false},
    {"faq", "সচরাচর জিজ্ঞাসিত প্রশ্ন", "profile", "profile", true, true},
    {"articles", "প্রবন্ধ", "profile", "profile", true, false},
    {"notifs", "নোটিফিকেশন", "profile", "profile", true, true},
};

const QHash<QString, const Route*>& by_name() {
    static const QHash<QString, const Route*> index = [] {
        QHash<QString, const Route*> h;
        for (const Route& r : kRoutes)
            h.insert(QString::fromLatin1(r.name), &r);
        return h;
    }();
    return index;
}

// First second of the year 10000: a later save time is no real time.
constexpr double LATEST_SAVE_TIME = 253402300800.0;

// The save time, or 0 (long ago) when the file holds no real time.
double save_time_of(const QJsonValue& v) {
    const double t = v.toDouble();
    return std::isfinite(t) && t >= 0 && t < LATEST_SAVE_TIME ? t : 0;
}

// A scroll bar's offset is an int and never negative; anything else is the top.
qint64 scroll_of(const QJsonValue& v) {
    return v.isDouble()
               ? json::whole_in(v.toDouble(), 0, std::numeric_limits<int>::max()).value_or(0)
               : 0;
}

} // namespace

std::span<const Route> routes() {
    return kRoutes;
}

const Route* route(const QString& name) {
    return by_name().value(name, nullptr);
}

QString highlight(const QString& name) {
    const Route* r = route(name);
    return r && r->lights ? QString::fromLatin1(r->lights) : QString();
}

bool restorable(const QString& name) {
    const Route* r = route(name);
    return r && r->restorable;
}

bool link_route(const QString& name) {
    const Route* r = route(name);
    return r && r->link;
}

std::optional<Entry> read_nav(const QString& path) {
    const std::optional<IniSection> sec = read_ini_section(path, "n");
    if (!sec) return std::nullopt;
    Entry e;
    e.name = sec->value("name").toString();
    e.arg = sec->value("arg").toString();
    e.t = save_time_of(sec->value("t"));
    e.scroll = scroll_of(sec->value("scroll"));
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

// ---------------------------------------------------------------- NavStore

NavStore::NavStore(Session& session, Clock& clock) : session_(session), clock_(clock) {}

QString NavStore::path() const {
    return session_.file(QStringLiteral("nav.cfg"));
}

bool NavStore::signed_in() const {
    return session_.signed_in();
}

void NavStore::save(const QString& name, const QString& arg) {
    if (!signed_in()) return;
    write_nav(path(), Entry{name, arg, clock_.unix_now(), 0});
}

void NavStore::save_scroll(qint64 offset) {
    if (!signed_in()) return;
    std::optional<Entry> e = read_nav(path());
    if (!e) return;
    e->scroll = offset;
    e->t = clock_.unix_now();
    write_nav(path(), *e);
}

std::optional<Entry> NavStore::recent() const {
    std::optional<Entry> e = read_nav(path());
    if (!e || e->name.isEmpty() || e->name == QLatin1String("home") ||
        clock_.unix_now() - e->t > RESTORE_WINDOW_S)
        return std::nullopt;
    return e;
}

} // namespace zarnel::nav
