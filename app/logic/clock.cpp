#include "logic/clock.h"

#include "platform/wait.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <cmath>

namespace zarnel {

QCoro::Task<bool> Clock::sleep(int ms, const QObject* owner) {
    Wake wake(owner);
    after(ms, &wake, [w = &wake] { w->happened(); });
    // A test's clock may go before the app that sleeps on it.
    connect(this, &QObject::destroyed, &wake, [w = &wake] { w->gone(); });
    co_return co_await wake.rung();
}

void Clock::heard_server_time(double server_unix) {
    // The Date header is whole seconds and stamped before the answer
    // travelled: the estimate is a second or so behind, far inside the margin.
    if (!std::isfinite(server_unix)) return;
    // Answers overtake each other: one stamped before the newest heard spent
    // longer on its way and would set the server's clock back. A server
    // whose clock was put back by more than the margin is believed at once.
    if (server_unix < newest_date_ && newest_date_ - server_unix <= SERVER_CLOCK_MARGIN_S) return;
    newest_date_ = server_unix;
    server_ahead_ = server_unix - unix_now();
}

double Clock::server_now() const {
    const double phone = unix_now();
    return std::fabs(server_ahead_) > SERVER_CLOCK_MARGIN_S ? phone + server_ahead_ : phone;
}

qint64 SystemClock::mono_ms() const {
    static QElapsedTimer since_start = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return since_start.elapsed();
}

double SystemClock::unix_now() const {
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

void SystemClock::after(int ms, QObject* ctx, std::function<void()> fn) {
    QTimer::singleShot(std::max(0, ms), ctx ? ctx : this, std::move(fn));
}

ManualClock::ManualClock(double unix_start, QObject* parent)
    : Clock(parent), unix_start_(unix_start) {}

void ManualClock::after(int ms, QObject* ctx, std::function<void()> fn) {
    timers_.emplace(now_ms_ + std::max(0, ms), Timer{ctx, ctx != nullptr, std::move(fn)});
}

void ManualClock::advance(qint64 ms) {
    const qint64 end = now_ms_ + std::max<qint64>(0, ms);
    while (!timers_.empty() && timers_.begin()->first <= end) {
        auto node = timers_.extract(timers_.begin());
        now_ms_ = std::max(now_ms_, node.key());
        const Timer& t = node.mapped();
        if (!t.has_ctx || t.ctx) t.fn();
    }
    now_ms_ = end;
}

qint64 ManualClock::next_due_in() {
    // Timers whose owner is gone will never fire: they are not due.
    std::erase_if(timers_, [](const auto& t) { return t.second.has_ctx && !t.second.ctx; });
    if (timers_.empty()) return -1;
    return std::max<qint64>(0, timers_.begin()->first - now_ms_);
}

} // namespace zarnel
