#pragma once
// Replaced pages. A page, frame or layer that is replaced is retired at once,
// and whatever waited on one of its elements finds it gone (the flows' stale-
// page guard, shell/flow.h, asks this).
#include <QWidget>

namespace zarnel {

// A replaced page, frame or layer is retired: marked and hidden at once, and
// deleted when the event loop next gets there. A reply can be handled before
// that, so "gone" means deleted or inside something retired.
inline constexpr char RETIRED[] = "zarnel_retired";

inline void retire(QWidget* w) {
    if (!w) return;
    w->setProperty(RETIRED, true);
    w->hide();
    w->deleteLater();
}

inline bool is_retired(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (w->property(RETIRED).toBool()) return true;
    return false;
}

} // namespace zarnel
