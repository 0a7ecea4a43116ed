#pragma once
// Steps of the launch and of sign-out whose screens are not in the app yet:
// the intro video, announcements, live notices, push registration and the
// notification prompt. Each keeps its place in the launch and, until its
// screen lands, does nothing and returns at once.
#include <qcoro/qcorotask.h>

namespace zarnel::pending {

inline QCoro::Task<> maybe_intro() {
    co_return;
}
inline void maybe_announce() {}
// No announcement is ever open yet, so back never has one to close.
inline bool announce_open() {
    return false;
}
inline void close_announce() {}
inline void live_loop() {}
inline void push_setup() {}
inline void maybe_ask_notif() {}
inline void intro_prefetch() {}

} // namespace zarnel::pending
