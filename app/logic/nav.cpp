/*
 * Answers questions about pages by name from a fixed list of route rows, and keeps the last page
 * in a small settings file. Lookups go through an index by name, and an unknown name gives an
 * empty or false answer. Values read from the file are brought into range before they reach an
 * Entry. NavStore adds the session's file path and the clock: saving a page starts a new entry,
 * and saving a scroll offset then updates that entry.
 */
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

// A row left out of this list is not found by name, even though its typed value in `routes` still
// compiles.
constexpr const Route* kRoutes[] = {
    &routes::home.row,     &routes::orders.row,    &routes::team.row,         &routes::profile.row,
    &routes::buy.row,      &routes::task.row,      &routes::order_detail.row, &routes::ledger.row,
    &routes::wallets.row,  &routes::addw.row,      &routes::wallet_del.row,   &routes::login.row,
    &routes::sign_up.row,  &routes::login_2fa.row, &routes::lang.row,         &routes::pin.row,
    &routes::pass.row,     &routes::phone.row,     &routes::tg.row,           &routes::totp.row,
    &routes::devices.row,  &routes::freeze.row,    &routes::avatar.row,       &routes::members.row,
    &routes::bizcard.row,  &routes::referrer.row,  &routes::missions.row,     &routes::support.row,
    &routes::tickets.row,  &routes::tnew.row,      &routes::tv.row,           &routes::faq.row,
    &routes::articles.row, &routes::notifs.row,    &routes::splash.row,       &routes::offline.row,
};

// Built on the first call and kept for the rest of the run. Names must be unique, as a later row
// would replace an earlier one of the same name.
const QHash<QString, const Route*>& by_name() {
    static const QHash<QString, const Route*> index = [] {
        QHash<QString, const Route*> h;
        for (const Route* r : kRoutes)
            h.insert(QString::fromLatin1(r->name), r);
        return h;
    }();
    return index;
}

// First second of the year 10000: a later save time is no real time.
constexpr double LATEST_SAVE_TIME = 253402300800.0;

// The save time, or 0 (long ago) when the file holds no real time.
double save_time_of(const QJsonValue& v) {
    const double t = v.toDouble();
    // Reading as 0 makes the entry look very old, so recent() turns it down instead of trusting a
    // broken time.
    return std::isfinite(t) && t >= 0 && t < LATEST_SAVE_TIME ? t : 0;
}

// A scroll bar's offset is an int and never negative; anything else is the top.
qint64 scroll_of(const QJsonValue& v) {
    return v.isDouble()
               ? json::whole_in(v.toDouble(), 0, std::numeric_limits<int>::max()).value_or(0)
               : 0;
}

} // namespace

std::span<const Route* const> all() {
    return kRoutes;
}

const Route* route(const QString& name) {
    return by_name().value(name, nullptr);
}

// A row with nullptr (task), one with "" (login) and an unknown name all give an empty string
// here; a caller that must tell them apart has to read the row's `lights`.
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
    // Only a failed read gives nothing; the fields are not checked here, so an entry may still
    // have an empty name.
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
    // Replaces the whole entry, so the offset of the page before is not carried over to the new
    // one.
    write_nav(path(), Entry{name, arg, clock_.unix_now(), 0});
}

void NavStore::save_scroll(qint64 offset) {
    if (!signed_in()) return;
    // The entry is read back first so that its name and argument survive the rewrite.
    std::optional<Entry> e = read_nav(path());
    if (!e) return;
    e->scroll = offset;
    e->t = clock_.unix_now();
    write_nav(path(), *e);
}

std::optional<Entry> NavStore::recent() const {
    std::optional<Entry> e = read_nav(path());
    // With the window at 43200 seconds, an entry saved 50000 seconds ago is refused.
    if (!e || e->name.isEmpty() || e->name == QLatin1String("home") ||
        clock_.unix_now() - e->t > RESTORE_WINDOW_S)
        return std::nullopt;
    return e;
}

} // namespace zarnel::nav
