#include "link.h"

#include "faults.h"

#include <algorithm>
#include <chrono>
#include <httplib.h>
#include <memory>

namespace zarnel::devserver {

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the bytes sent so far on schedule: byte n may go n / rate seconds after the first.
struct Pacer {
    long long rate;
    const std::atomic<bool>& stopping;
    Clock::time_point start = Clock::now();
    long long sent = 0;

    // Pieces of about 20 ms of the link, so that the bytes flow rather than come in bursts.
    std::size_t piece() const {
        return static_cast<std::size_t>(std::clamp<long long>(rate / 50, 256, 16 * 1024));
    }
    bool wait_to_send(std::size_t bytes) {
        sent += static_cast<long long>(bytes);
        const auto due = start + std::chrono::microseconds(sent * 1'000'000 / rate);
        const auto early = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
        return early.count() <= 0 || sleep_unless_stopping(int(early.count()), stopping);
    }
    // Writes `data` to `sink` piece by piece, each on schedule.
    bool write(httplib::DataSink& sink, const char* data, std::size_t size) {
        for (std::size_t at = 0; at < size;) {
            const std::size_t n = std::min(piece(), size - at);
            if (!wait_to_send(n) || !sink.write(data + at, n)) return false;
            at += n;
        }
        return true;
    }
};

// The answer's own provider, writing through the pacer.
httplib::ContentProvider paced(httplib::ContentProvider inner, std::shared_ptr<Pacer> pacer) {
    return [inner = std::move(inner), pacer](std::size_t offset, std::size_t length,
                                             httplib::DataSink& sink) {
        httplib::DataSink slow;
        slow.write = [&](const char* data, std::size_t size) {
            return pacer->write(sink, data, size);
        };
        slow.done = [&] {
            if (sink.done) sink.done();
        };
        slow.is_writable = [&] { return !sink.is_writable || sink.is_writable(); };
        return inner(offset, length, slow);
    };
}

// A plain body as a provider of the same bytes, so that it can be paced.
httplib::ContentProvider body_provider(std::string body) {
    auto bytes = std::make_shared<const std::string>(std::move(body));
    return [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(bytes->data() + offset, std::min(length, bytes->size() - offset));
    };
}

} // namespace

void Link::set(int rtt_ms, long long bytes_per_second) {
    rtt_ms_ = std::max(0, rtt_ms);
    rate_ = std::max(0LL, bytes_per_second);
}

bool Link::wait_round_trips(int count, const std::atomic<bool>& stopping) const {
    const int ms = rtt_ms() * count;
    return ms <= 0 || sleep_unless_stopping(ms, stopping);
}

void Link::pace(httplib::Response& res, const std::atomic<bool>& stopping) const {
    const long long bytes_per_second = rate();
    if (bytes_per_second <= 0) return;
    if (!res.body.empty()) {
        res.content_length_ = res.body.size();
        res.content_provider_ = body_provider(std::move(res.body));
        res.body.clear();
    }
    if (!res.content_provider_) return;
    res.content_provider_ = paced(std::move(res.content_provider_),
                                  std::make_shared<Pacer>(Pacer{bytes_per_second, stopping}));
}

} // namespace zarnel::devserver
