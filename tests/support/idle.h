#pragma once
// When the app is idle, told by its own count of requests on the wire and
// the events it has queued, with no pause of real time: what a check that
// nothing (more) was sent waits for.
#include "logic/net.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QtTest>

namespace zarnel::test {

// Runs what is queued now: the events posted so far and the timers due, and
// whatever they handle on the way. No time passes on the clock.
inline void run_turn() {
    bool reached = false;
    QObject mark;
    QMetaObject::invokeMethod(
        &mark, [&reached] { reached = true; }, Qt::QueuedConnection);
    while (!reached)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs `turns` turns: what is queued, then what that queued, ...
inline void run_turns(int turns = 3) {
    for (int i = 0; i < turns; ++i)
        run_turn();
}

// Runs `turns` turns (what is queued, then what that queued, ...) and says
// whether the app had a request on the wire after any of them.
inline bool requests_after_turns(const Net& net, int turns = 3) {
    for (int i = 0; i < turns; ++i) {
        run_turn();
        if (net.in_flight() != 0) return true;
    }
    return false;
}

// Idle: no request of the app on the wire, and none started by what was
// queued. Waits for the answers of requests out (false after `limit_ms`),
// never moves the clock.
inline bool app_idle(const Net& net, int limit_ms = 30000) {
    QElapsedTimer real;
    real.start();
    for (;;) {
        if (net.in_flight() == 0 && !requests_after_turns(net)) return true;
        if (real.elapsed() > limit_ms) return false;
        QTest::qWait(1); // an answer is on its way
    }
}

} // namespace zarnel::test
