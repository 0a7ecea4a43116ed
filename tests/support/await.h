#pragma once
// Runs a coroutine to its end from a plain test function, spinning the event
// loop meanwhile (tests only).
#include <QtTest>
#include <qcoro/qcorotask.h>

namespace zarnel::test {

template <typename T> T await_sync(QCoro::Task<T>&& task, int timeout_ms = 15000) {
    bool done = false;
    T value{};
    auto wrap = [](QCoro::Task<T> t, T& out, bool& flag) -> QCoro::Task<> {
        out = co_await std::move(t);
        flag = true;
    };
    auto w = wrap(std::move(task), value, done);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, timeout_ms); }();
    return value;
}

inline void await_sync(QCoro::Task<>&& task, int timeout_ms = 15000) {
    bool done = false;
    auto wrap = [](QCoro::Task<> t, bool& flag) -> QCoro::Task<> {
        co_await std::move(t);
        flag = true;
    };
    auto w = wrap(std::move(task), done);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, timeout_ms); }();
}

} // namespace zarnel::test
