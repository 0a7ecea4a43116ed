#pragma once
// A hostile file server for download tests: plain HTTP on loopback, in
// threads of its own, answering GETs with bodies made on the fly at full
// speed (so nothing large is ever stored), of a stated length or without end.
// It counts what it wrote, so a test can tell how far the link ran ahead of
// the app.
#include <QString>
#include <atomic>
#include <httplib.h>
#include <memory>
#include <thread>

namespace zarnel::test {

class StreamServer {
public:
    // `length` bytes, with Content-Length when `stated`, chunked without it
    // otherwise; a negative length never ends.
    StreamServer(qint64 length, bool stated) : length_(length), stated_(stated) {
        server_.Get(".*", [this](const httplib::Request&, httplib::Response& res) { answer(res); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~StreamServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }
    // Body bytes handed to the connection so far, over all answers.
    qint64 sent() const { return sent_.load(); }
    int answers() const { return answers_.load(); }

private:
    static constexpr size_t PIECE = 64 * 1024;

    // The next piece of a body: as much as is left, at most a piece.
    bool write_piece(size_t offset, httplib::DataSink& sink) {
        const size_t want =
            length_ < 0
                ? PIECE
                : std::min<size_t>(PIECE, size_t(length_) - std::min(offset, size_t(length_)));
        if (want == 0) {
            sink.done();
            return true;
        }
        if (!sink.write(piece_.data(), want)) return false;
        sent_ += qint64(want);
        return true;
    }

    void answer(httplib::Response& res) {
        ++answers_;
        const auto provide = [this](size_t offset, httplib::DataSink& sink) {
            return write_piece(offset, sink);
        };
        if (stated_ && length_ >= 0)
            res.set_content_provider(size_t(length_), "application/octet-stream",
                                     [provide](size_t offset, size_t, httplib::DataSink& sink) {
                                         return provide(offset, sink);
                                     });
        else
            res.set_chunked_content_provider("application/octet-stream", provide);
    }

    qint64 length_;
    bool stated_;
    std::string piece_ = std::string(PIECE, 'z');
    std::atomic<qint64> sent_{0};
    std::atomic<int> answers_{0};
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

} // namespace zarnel::test
