#pragma once
// Navigation facts that need no widget: the route table, and the file
// nav.cfg that remembers the last page.
//
// The route table is the one place that describes a page the navigator opens
// by name: its title, where its back button leads, the bottom-bar tab it
// lights, whether a launch may reopen it and whether a link from server
// content may open it. A new page is its files, one row here and one
// registration of its builder in its own area.
#include <QString>
#include <optional>
#include <span>

namespace zarnel {
class Clock;
class Session;
} // namespace zarnel

namespace zarnel::nav {

struct Route {
    const char* name;
    // Key of the standard page's title ("" for none); a "%s" in it is filled
    // by the page.
    const char* title;
    // Route of the page's back button; "" for none.
    const char* back;
    // The tab it lights ("" for none); nullptr leaves the bar as it is (pages
    // opened from inside another one).
    const char* lights;
    // A launch within RESTORE_WINDOW_S may reopen it by going to it. Routes
    // whose page needs its argument are reopened by their area instead.
    bool restorable;
    // A link from server content (the home banners) may open it.
    bool link;
};

// Every row, in no particular order.
std::span<const Route> routes();
// The row of `name`, or nullptr.
const Route* route(const QString& name);

// The tab a route lights, or "" when it lights none.
QString highlight(const QString& route);
bool restorable(const QString& route);
bool link_route(const QString& route);

struct Entry {
    QString name; // a route, "task" or "tv"
    QString arg;  // the order's or ticket's id, as text
    double t = 0; // Unix seconds of the last save
    qint64 scroll = 0;
};

inline constexpr double RESTORE_WINDOW_S = 43200; // 12 hours

// nullopt when the file is missing or unreadable. A scroll offset outside an
// int or below 0, and a time before 1970 or past the year 9999, read as 0.
std::optional<Entry> read_nav(const QString& path);
bool write_nav(const QString& path, const Entry& e);

// nav.cfg of the signed-in member: every save is skipped while signed out,
// and failures are silent.
class NavStore {
public:
    NavStore(Session& session, Clock& clock);

    // A new entry for `name` (and `arg`), saved now, scroll offset 0.
    void save(const QString& name, const QString& arg = {});
    // Puts `offset` into the saved entry and renews its time; nothing when
    // there is no entry.
    void save_scroll(qint64 offset);
    // The saved entry when a launch may reopen it: saved less than
    // RESTORE_WINDOW_S ago and naming a page other than home.
    std::optional<Entry> recent() const;

private:
    QString path() const;
    bool signed_in() const;

    Session& session_;
    Clock& clock_;
};

} // namespace zarnel::nav
