#pragma once
// The stale-page guard. A flow that waits for the server takes a guard on an
// element of its own page before the wait and asks it afterwards: when the
// page was replaced meanwhile (a new page, the sign-in frame, a frame
// rebuild), the element is gone and the flow stops, touching nothing.
#include <QPointer>
#include <QWidget>

namespace zarnel {

template <class W = QWidget> class PageGuard {
public:
    explicit PageGuard(W* element) : element_(element) {}
    bool gone() const { return element_.isNull(); }
    W* operator->() const { return element_.data(); }
    W* get() const { return element_.data(); }

private:
    QPointer<W> element_;
};

} // namespace zarnel
