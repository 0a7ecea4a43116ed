#pragma once
// The one source of time. Screens, retries and time-outs read and wait through
// it, so tests can move time instead of sleeping.
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <qcoro/qcorotask.h>

namespace zarnel {

// How far the phone's clock may be off the server's before times the server
// set are measured on the server's: closer than this, the phone's own time is
// used as it is, so the countdowns tick exactly as they always did.
inline constexpr double SERVER_CLOCK_MARGIN_S = 30.0;

class Clock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Monotonic milliseconds, for deadlines and animations.
    virtual qint64 mono_ms() const = 0;
    // Unix time in seconds, with fractions.
    virtual double unix_now() const = 0;
    // Calls `fn` once after `ms`, unless `ctx` is gone by then.
    virtual void after(int ms, QObject* ctx, std::function<void()> fn) = 0;
    // Resumes the caller after `ms`: true. False as soon as `owner` (or this
    // clock) is destroyed first: the caller returns at once then, touching
    // nothing (platform/wait.h).
    QCoro::Task<bool> sleep(int ms, const QObject* owner);

    // The server's clock, as the Date header of its answers shows it.
    // Phones are often minutes or hours off; what the server times (an
    // order's payment window, a mission's end) is measured against its clock.
    // An answer arrived whose Date header said `server_unix` (Unix seconds).
    void heard_server_time(double server_unix);
    // Unix time on the server's clock: the phone's own while it is within
    // SERVER_CLOCK_MARGIN_S of the server's, or while no answer has said.
    double server_now() const;
    // Seconds the server's clock is ahead of the phone's (negative: behind),
    // as the last answer showed; 0 before any.
    double server_ahead() const { return server_ahead_; }

private:
    double server_ahead_ = 0;
    double newest_date_ = 0; // the latest Date heard, Unix seconds
};

// Real time: Qt timers and the system clock.
class SystemClock final : public Clock {
public:
    using Clock::Clock;
    qint64 mono_ms() const override;
    double unix_now() const override;
    void after(int ms, QObject* ctx, std::function<void()> fn) override;
};

// Time that only moves when a test says so; timers fire in due order.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double unix_start = 1700000000.0, QObject* parent = nullptr);
    qint64 mono_ms() const override { return now_ms_; }
    double unix_now() const override { return unix_start_ + now_ms_ / 1000.0; }
    void after(int ms, QObject* ctx, std::function<void()> fn) override;
    // Moves time forward by `ms`, firing every timer that falls due on the way.
    void advance(qint64 ms);
    // Milliseconds until the next pending timer, or -1 when none.
    qint64 next_due_in();

private:
    struct Timer {
        QPointer<QObject> ctx;
        bool has_ctx;
        std::function<void()> fn;
    };
    double unix_start_;
    qint64 now_ms_ = 0;
    std::multimap<qint64, Timer> timers_;
};

} // namespace zarnel
