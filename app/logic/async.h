#pragma once
// Work that nobody waits for.
#include <qcoro/qcorotask.h>
#include <utility>

namespace zarnel {

// Starts a coroutine that runs to its end on its own: its task is dropped at
// once, and the coroutine frees itself when it finishes. Every such start in
// the app goes through here, so each is visible as one. The coroutine guards
// itself: what it touches after a wait may be gone by then.
template <class T> void detach(QCoro::Task<T>&& task) {
    QCoro::Task<T> dropped = std::move(task);
}

} // namespace zarnel
