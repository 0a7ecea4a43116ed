#include "faults.h"

#include "http_util.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace zarnel::devserver {

namespace {

constexpr std::string_view kBigHead = R"({"ok":true,"big":")";
constexpr std::string_view kBigTail = R"("})";
constexpr std::string_view kDripHead = R"({"ok":true,"drip":")";
constexpr std::string_view kDripTail = R"("})";
constexpr std::size_t kPieceSize = 64 * 1024;
constexpr std::size_t kDefaultBigSize = 1 << 20;

// Byte `offset` of `head` + padding + `tail`, `total` bytes long (endless when total is 0).
char padded_byte(std::string_view head, std::string_view tail, std::size_t total,
                 std::size_t offset) {
    if (offset < head.size()) return head[offset];
    if (total != 0 && offset >= total - tail.size()) return tail[offset - (total - tail.size())];
    return 'x';
}

void fill_piece(std::string& piece, std::size_t offset, std::size_t length, std::size_t total) {
    piece.resize(length);
    for (std::size_t i = 0; i < length; ++i)
        piece[i] = padded_byte(kBigHead, kBigTail, total, offset + i);
}

void html_500(httplib::Response& res) {
    res.status = 500;
    res.set_content("<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>"
                    "<body><h1>Internal Server Error</h1><p>The server encountered an internal "
                    "error.</p></body></html>\n",
                    "text/html; charset=utf-8");
}

void not_json(httplib::Response& res) {
    res.status = 200;
    res.set_content("Service temporarily unavailable. This answer is not JSON.\n",
                    "text/plain; charset=utf-8");
}

// Headers promise 64 bytes; half of them are sent and then the connection is closed.
void drop(httplib::Response& res) {
    static const std::string kPromised = R"({"ok":true,"note":"this reply is cut off halfway"})"
                                         "              ";
    res.status = 200;
    res.set_content_provider(
        kPromised.size(), "application/json",
        [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset != 0) return false; // refusing to go on makes the server close the socket
            sink.write(kPromised.data(), kPromised.size() / 2);
            return true;
        });
}

void canned(const Fault& fault, httplib::Response& res) {
    res.status = fault.status;
    for (const auto& [name, value] : fault.headers)
        if (!transfer_framing(name)) res.set_header(name, value);
    res.body = fault.body;
}

void drip(const Fault& fault, httplib::Response& res, const std::atomic<bool>& stopping) {
    res.status = 200;
    // Without a size the object never closes: the answer goes on until the client leaves.
    const std::size_t total =
        fault.size ? std::max(*fault.size, kDripHead.size() + kDripTail.size()) : 0;
    res.set_chunked_content_provider(
        "application/json",
        [&stopping, ms = fault.ms, total](std::size_t offset, httplib::DataSink& sink) {
            if (!sleep_unless_stopping(ms, stopping)) return false;
            const char byte = padded_byte(kDripHead, kDripTail, total, offset);
            if (!sink.write(&byte, 1)) return false;
            if (total != 0 && offset + 1 >= total) sink.done();
            return true;
        });
}

void big(const Fault& fault, httplib::Response& res) {
    res.status = 200;
    const std::size_t total =
        std::max(fault.size.value_or(kDefaultBigSize), kBigHead.size() + kBigTail.size());
    if (fault.chunked) {
        res.set_chunked_content_provider(
            "application/json", [total](std::size_t offset, httplib::DataSink& sink) {
                std::string piece;
                fill_piece(piece, offset, std::min(kPieceSize, total - offset), total);
                if (!sink.write(piece.data(), piece.size())) return false;
                if (offset + piece.size() >= total) sink.done();
                return true;
            });
        return;
    }
    res.set_content_provider(
        total, "application/json",
        [total](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::string piece;
            fill_piece(piece, offset, std::min(kPieceSize, length), total);
            return sink.write(piece.data(), piece.size());
        });
}

// The address `addr` as the text cpp-httplib gives a request's remote end.
std::string address_text(const sockaddr_storage& addr) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
    else if (addr.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, text,
                  sizeof text);
    return text;
}

int port_of(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    if (addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    return -1;
}

// The socket whose other end is `addr`:`port`, or -1. cpp-httplib hands a
// handler no socket, so it is found among the process's descriptors.
int socket_to(const std::string& addr, int port) {
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return -1;
    int found = -1;
    while (const dirent* e = readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0') continue;
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        if (getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
        if (port_of(peer) == port && address_text(peer) == addr) {
            found = int(fd);
            break;
        }
    }
    closedir(fds);
    return found;
}

} // namespace

void hang_up(const httplib::Request& req) {
    // Shut down, not closed: the descriptor stays cpp-httplib's, whose answer
    // then goes nowhere.
    if (const int fd = socket_to(req.remote_addr, req.remote_port); fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

bool sleep_unless_stopping(int ms, const std::atomic<bool>& stopping) {
    constexpr int kSliceMs = 20;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping.load()) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0)) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            left, std::chrono::milliseconds(kSliceMs)));
    }
    return false;
}

void respond_with_fault(const Fault& fault, httplib::Response& res,
                        const std::atomic<bool>& stopping) {
    if (fault.kind == "html500")
        html_500(res);
    else if (fault.kind == "notjson")
        not_json(res);
    else if (fault.kind == "drop")
        drop(res);
    else if (fault.kind == "canned")
        canned(fault, res);
    else if (fault.kind == "drip")
        drip(fault, res, stopping);
    else if (fault.kind == "big")
        big(fault, res);
}

} // namespace zarnel::devserver
