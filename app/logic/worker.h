#pragma once
// Work that would hold up the interface (decoding, reading through large
// files) done on a pool's thread, while the flow that wants it waits as a
// coroutine and the interface goes on drawing.
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <qcoro/qcorofuture.h>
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

// Runs `work` on a thread of `pool` (as start_on) and resumes the caller on
// its own thread with what `work` returned.
template <class Work>
auto off_thread(QThreadPool& pool, Work work) -> QCoro::Task<std::invoke_result_t<Work&>> {
    co_return co_await start_on(pool, std::move(work));
}

} // namespace zarnel
