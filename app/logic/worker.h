#pragma once
// Work that would hold up the interface (decoding, reading through large
// files) done on a pool's thread, while the flow that wants it waits as a
// coroutine and the interface goes on drawing.
#include "platform/wait.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>

namespace zarnel {

// Starts `work` on a thread of `pool`; the future gives what it returned.
// `work` holds its own copies of what it reads: it must touch nothing that
// another thread may change meanwhile.
template <class Work> QFuture<std::invoke_result_t<Work&>> start_on(QThreadPool& pool, Work work) {
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> done = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return done;
}

// Resumes the caller on its own thread with what `future` gives once it is
// finished; with nothing as soon as `owner` is destroyed first (platform/wait.h),
// so the caller is never left suspended.
template <class T>
QCoro::Task<std::optional<T>> until_done(QFuture<T> future, const QObject* owner) {
    if (future.isFinished()) co_return future.result();
    QFutureWatcher<T> watcher;
    Wake wake(owner);
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &wake,
                     [w = &wake] { w->happened(); });
    watcher.setFuture(future);
    if (!co_await wake.rung()) co_return std::nullopt;
    co_return future.result();
}

// Runs `work` on a thread of `pool` (as start_on) and resumes the caller with
// what `work` returned, or with nothing when `owner` goes first (until_done).
template <class Work>
auto off_thread(QThreadPool& pool, Work work, const QObject* owner)
    -> QCoro::Task<std::optional<std::invoke_result_t<Work&>>> {
    auto done = until_done(start_on(pool, std::move(work)), owner);
    co_return co_await done;
}

} // namespace zarnel
