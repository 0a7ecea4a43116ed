// A slow link for benchmarks: the server answers as if a phone on a poor network were at the
// other end. Each new connection waits two round trips (TCP's handshake and TLS 1.3's), each
// request one more before its answer, and answer bodies go out at the link's byte rate. The
// control interface is never slowed, so a benchmark can set up and read results at full speed.
#pragma once

#include <atomic>

namespace httplib {
struct Response;
} // namespace httplib

namespace zarnel::devserver {

class Link {
public:
    // 0 for either: none.
    void set(int rtt_ms, long long bytes_per_second);
    int rtt_ms() const { return rtt_ms_.load(); }
    long long rate() const { return rate_.load(); }

    // False when the server began stopping meanwhile.
    bool wait_round_trips(int count, const std::atomic<bool>& stopping) const;
    // Makes the answer's body go out at the link's rate, whatever it is: a plain body, a
    // content provider with a length, or a chunked one.
    void pace(httplib::Response& res, const std::atomic<bool>& stopping) const;

private:
    std::atomic<int> rtt_ms_{0};
    std::atomic<long long> rate_{0};
};

} // namespace zarnel::devserver
