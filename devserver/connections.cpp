/*
 * Keeps, under a lock, the latest state of each client port and derives the counts from it on
 * demand.
 */
#include "connections.h"

namespace zarnel::devserver {

void Connections::hello(int port) {
    const std::lock_guard guard(lock_);
    // Replaces what an earlier connection from the same port left behind.
    by_port_[port] = Carried::nothing;
}

void Connections::request(int port, bool control) {
    const std::lock_guard guard(lock_);
    const auto it = by_port_.find(port);
    // Opened before the last clear: not counted.
    if (it == by_port_.end() || it->second == Carried::control) return;
    // Control is final: it takes over from ordinary requests, and the check above stops later ones
    // from undoing it.
    it->second = control ? Carried::control : Carried::requests;
}

Connections::Counts Connections::counts() const {
    const std::lock_guard guard(lock_);
    Counts out;
    for (const auto& [port, carried] : by_port_) {
        if (carried == Carried::control) continue;
        ++out.handshakes;
        if (carried == Carried::nothing) ++out.unused;
    }
    return out;
}

void Connections::clear() {
    const std::lock_guard guard(lock_);
    by_port_.clear();
}

} // namespace zarnel::devserver
