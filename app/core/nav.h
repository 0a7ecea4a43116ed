#pragma once
// Navigation facts that need no widget: which tab a route lights, which
// routes may be reopened at launch or from a link, and the file nav.cfg that
// remembers the last page.
#include <QString>
#include <optional>

namespace zarnel::nav {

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

// nullopt when the file is missing or unreadable.
std::optional<Entry> read_nav(const QString& path);
bool write_nav(const QString& path, const Entry& e);

} // namespace zarnel::nav
