#pragma once
// The stale-page guard. A flow that waits for the server takes a guard on an
// element of its own page before the wait and asks it afterwards: when the
// page was replaced meanwhile (a new page, the sign-in frame, a frame
// rebuild), the element is gone and the flow stops, touching nothing.
#include <QPointer>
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

template <class W = QWidget> class PageGuard {
public:
    explicit PageGuard(W* element) : element_(element) {}
    bool gone() const { return element_.isNull() || is_retired(element_.data()); }
    W* operator->() const { return element_.data(); }
    W* get() const { return element_.data(); }

private:
    QPointer<W> element_;
};

} // namespace zarnel
