#include "platform/wait.h"

#include <QTimer>
#include <utility>

namespace zarnel {

Wake::Wake(const QObject* owner) {
    if (owner) connect(owner, &QObject::destroyed, this, [this] { gone(); });
}

void Wake::happened() {
    if (rung_ || posted_) return;
    posted_ = true;
    // Dropped with the wake: a coroutine ended meanwhile is not resumed again.
    QMetaObject::invokeMethod(
        this, [this] { resume(true); }, Qt::QueuedConnection);
}

void Wake::gone() {
    resume(false);
}

void Wake::resume(bool happened) {
    if (rung_) return;
    rung_ = true;
    happened_ = happened;
    // Rung once: a later event finds `rung_` set, or the wake gone with the
    // coroutine resumed below, and its connections with it.
    if (const std::coroutine_handle<> waiter = std::exchange(waiter_, {})) waiter.resume();
}

QCoro::Task<bool> next_turn(const QObject* owner) {
    // Not a wait for time: a zero timer fires once the events already posted
    // have been handled.
    Wake wake(owner);
    QTimer::singleShot(0, &wake, [w = &wake] { w->happened(); });
    co_return co_await wake.rung();
}

} // namespace zarnel
