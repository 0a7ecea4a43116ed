// The TLS connections clients open, for benchmarks: each one counted at its handshake, and told
// apart by what it carried, so that a client's connection that never carries a request (opened
// ahead and left unused) shows, while the control interface's own connections are left out.
#pragma once

#include <map>
#include <mutex>

namespace zarnel::devserver {

class Connections {
public:
    struct Counts {
        int handshakes = 0; // connections that carried no control request
        int unused = 0;     // of those, the ones that carried no request at all
    };

    // A handshake began on the connection from the client's `port`.
    void hello(int port);
    // The connection from `port` carried a request (a control one, or any other).
    void request(int port, bool control);
    Counts counts() const;
    void clear();

private:
    enum class Carried { nothing, requests, control };
    mutable std::mutex lock_;
    std::map<int, Carried> by_port_;
};

} // namespace zarnel::devserver
