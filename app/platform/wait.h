#pragma once
// Waits that always end. A coroutine suspended here is resumed when what it
// waits for happens (told true), or, told false, as soon as its owner or the
// object it listens to is destroyed. So no coroutine is ever left suspended
// when the objects around it go away: each one runs to its end and frees
// itself, also when the app closes with work still pending.
//
// What it waited for resumes the coroutine on a later turn of the event
// loop, on a stack of its own (not inside the signal, the timer or the clock
// move that ended the wait). An end by destruction resumes it at once,
// inside the destructor: a coroutine told false returns and touches nothing.
#include <QObject>
#include <coroutine>
#include <qcoro/qcorotask.h>

namespace zarnel {

// One wait in progress, living in the waiting coroutine's frame, which
// awaits `rung()`. It resumes the coroutine once, for the first of the
// events that end it.
class Wake final : public QObject {
public:
    // The wait ends (false) when `owner` is destroyed; no owner: it does not.
    explicit Wake(const QObject* owner);
    // What the coroutine waits for has happened: it resumes on a later turn.
    void happened();
    // What the wait depends on is gone: the coroutine resumes now, told
    // false. The wake itself may be gone once this returns.
    void gone();

    class Rung {
    public:
        explicit Rung(Wake& w) : w_(w) {}
        bool await_ready() const noexcept { return w_.rung_; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { w_.waiter_ = waiter; }
        bool await_resume() const noexcept { return w_.happened_; }

    private:
        Wake& w_;
    };
    // What the coroutine awaits: whether what it waited for happened.
    Rung rung() { return Rung(*this); }

private:
    void resume(bool happened);

    std::coroutine_handle<> waiter_;
    bool posted_ = false;
    bool rung_ = false;
    bool happened_ = false;
};

// Resumes the caller when `sender` emits `signal` (true), or when `sender`,
// or `owner`, is destroyed first (false).
template <class Sender, class Signal>
QCoro::Task<bool> until(Sender* sender, Signal signal, const QObject* owner = nullptr) {
    Wake wake(owner);
    if (!sender) co_return false;
    QObject::connect(sender, signal, &wake, [w = &wake] { w->happened(); });
    QObject::connect(sender, &QObject::destroyed, &wake, [w = &wake] { w->gone(); });
    co_return co_await wake.rung();
}

// Resumes the caller on a later turn of the event loop, once what was posted
// meanwhile (a repaint among it) has run: true; false when `owner` is
// destroyed first.
QCoro::Task<bool> next_turn(const QObject* owner);

} // namespace zarnel
