/*
 * Answers GET requests outside the API and control paths, first from canned answers held in
 * memory, then from files under the state directory's www folder, and otherwise with 404. Control
 * routes store a canned answer after parse_blob() has checked it, and serve() takes a copy for
 * each request, so an answer being sent doesn't depend on later changes to the store. Bodies are
 * streamed in pieces after the handler has returned, which is where cuts and stalls take place.
 * Waits watch the shared `stopping` flag, so the Services object must outlive the answers being
 * sent.
 */
#include "site_files.h"

#include "actions.h"
#include "faults.h"
#include "http_util.h"
#include "request_body.h"
#include "services.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <httplib.h>

namespace zarnel::devserver {

namespace {

// The most that one write to the client carries, and so the size of the buffer built for it.
constexpr std::size_t kPieceSize = 64 * 1024;
// Room for the app's 20 MiB download cap to be crossed, on purpose, in tests.
constexpr std::size_t kMaxBlobSize = 64 * 1024 * 1024;
// Files are read into memory whole, so this bounds what one request can take up.
constexpr std::size_t kMaxFileSize = 256 * 1024 * 1024;
// Ten minutes, applied separately to the wait before an answer and to the stall in its middle.
constexpr int kMaxDelayMs = 10 * 60 * 1000;

std::int64_t unix_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool starts_with(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Matches whole segments: "/api" and "/api/x" are reserved, "/apiary" is not.
bool is_reserved_path(const std::string& path) {
    for (const std::string_view root : {"/api", "/control"})
        if (path == root || starts_with(path, std::string(root) + "/")) return true;
    return false;
}

// Clamping happens while the value is still a double, because converting one outside the integer's
// range is undefined. Fractions are cut towards zero, so 2.9 gives 2. Callers narrow the range
// further.
std::optional<long long> integer_field(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return static_cast<long long>(std::clamp(value, -1e15, 1e15));
}

// '=' gives -1 like any foreign character, so decode_base64() must deal with padding before it
// asks here.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Values that are not strings are sent as their JSON text, so the number 5 becomes "5". A
// "headers" field that is no object counts as no headers.
std::vector<std::pair<std::string, std::string>> header_list(const json& body) {
    std::vector<std::pair<std::string, std::string>> headers;
    const auto it = body.find("headers");
    if (it == body.end() || !it->is_object()) return headers;
    for (const auto& [name, value] : it->items())
        headers.emplace_back(name, value.is_string() ? value.get<std::string>() : value.dump());
    return headers;
}

std::string content_type_of(const std::string& path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTypes = {{
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".gif", "image/gif"},
        {".svg", "image/svg+xml"},
        {".ogv", "video/ogg"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    // Only the last extension counts, in either case: "a.txt.PNG" is served as image/png.
    const std::string ext = std::filesystem::path(path).extension().string();
    for (const auto& [suffix, type] : kTypes)
        if (equal_ignoring_case(ext, suffix)) return std::string(type);
    return "application/octet-stream";
}

// Byte `offset` of the body padded with zero bytes.
void fill_piece(const Blob& blob, std::size_t offset, std::size_t length, std::string& piece) {
    // Starts from zeros and lays the body over them. With a body of 10 bytes, offset 8 and length
    // 4 give two body bytes and two zeros. Past the body's end the copy is skipped, as the
    // subtraction would wrap around.
    piece.assign(length, '\0');
    if (offset < blob.body.size())
        blob.body.copy(piece.data(), std::min(length, blob.body.size() - offset), offset);
}

// Pieces end at the halfway mark, so that a cut or a stall falls exactly there.
std::size_t piece_length(std::size_t offset, std::size_t total) {
    // For a total of 200000 the pieces are 65536, 34464, 65536 and 34464 bytes, so one of them
    // starts at exactly 100000. send_piece() relies on this when it compares the offset with the
    // half.
    const std::size_t half = total / 2;
    return std::min(kPieceSize, (offset < half ? half : total) - offset);
}

// Sends the piece of `blob` at `offset`; false ends the answer there (a cut, the server
// stopping, the client gone).
bool send_piece(const Blob& blob, std::size_t offset, std::size_t total, httplib::DataSink& sink,
                const std::atomic<bool>& stopping) {
    // A total of 0 or 1 has its half at 0, so a cut or stall then comes before the first byte.
    if (offset == total / 2) {
        if (blob.cuts > 0) return false; // refusing to go on makes the server close the socket
        if (blob.stall_ms > 0 && !sleep_unless_stopping(blob.stall_ms, stopping)) return false;
    }
    std::string piece;
    fill_piece(blob, offset, piece_length(offset, total), piece);
    // A piece is empty only when the total is 0; that counts as sent, so that a chunked answer can
    // go on to its end.
    return piece.empty() || sink.write(piece.data(), piece.size());
}

void respond_with_blob(const Blob& blob, httplib::Response& res,
                       const std::atomic<bool>& stopping) {
    res.status = blob.status;
    std::string type = "application/octet-stream";
    // Content-Type is handed over together with the body instead of being set here. Headers that
    // transfer_framing() matches are left out, since the framing is decided by how the body is
    // sent below.
    for (const auto& [name, value] : blob.headers) {
        if (equal_ignoring_case(name, "Content-Type"))
            type = value;
        else if (!transfer_framing(name))
            res.set_header(name, value);
    }
    // `size` can lengthen the body but not shorten it: 1000 with a 10-byte body sends 990 zeros
    // after it, while 5 still sends all 10 bytes.
    const std::size_t total = std::max(blob.size, blob.body.size());
    if (blob.chunked) {
        // The provider runs after this function has returned, so it owns a copy of the blob;
        // `stopping` is held by reference and has to live longer than the answer.
        res.set_chunked_content_provider(
            type, [blob, total, &stopping](std::size_t offset, httplib::DataSink& sink) {
                if (!send_piece(blob, offset, total, sink, stopping)) return false;
                // A chunked answer announces no length, so done() is what ends it. With a total of
                // 0 this holds on the first call.
                if (offset + piece_length(offset, total) >= total) sink.done();
                return true;
            });
        return;
    }
    // Nothing is streamed here, so a cut or stall has no effect on an empty answer unless it is
    // chunked.
    if (total == 0) {
        res.set_content("", type);
        return;
    }
    res.set_content_provider(
        total, type,
        [blob, total, &stopping](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            return send_piece(blob, offset, total, sink, stopping);
        });
}

// The file's bytes, or nullopt when it is missing, not a regular file or too large.
std::optional<std::string> read_file(const std::string& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxFileSize) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string bytes(size, '\0');
    // Also catches a file that could not be opened or has shrunk since its size was taken. An
    // empty file reads 0 bytes and succeeds.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
    return bytes;
}

// Refusals go out with status 200 too; the JSON tells them apart.
void send(httplib::Response& res, const json& reply) {
    res.status = 200;
    res.set_content(to_json_text(reply), "application/json");
}

void serve(Services& services, const std::string& www_root, const httplib::Request& req,
           httplib::Response& res) {
    // "none" doubles as the mark that nothing has answered yet, which leads to the 404 below.
    SiteRequest logged{req.path, 404, "none", unix_ms()};
    // Reached when no other route took the path. The body is left empty so that the server's error
    // handler can put its JSON there for API paths, and the request is not logged.
    if (is_reserved_path(req.path)) {
        res.status = 404;
        return;
    }
    if (auto blob = services.site.take_blob(req.path)) {
        logged.source = "blob";
        // When the server stops during the wait, the request ends without a canned answer or a log
        // entry, though the blob has already been taken.
        if (blob->ms > 0 && !sleep_unless_stopping(blob->ms, services.stopping)) return;
        respond_with_blob(*blob, res, services.stopping);
    } else if (const auto file = site_file_path(www_root, req.path)) {
        // A file that exists but cannot be read falls through to the same 404 as a missing one.
        if (auto bytes = read_file(*file)) {
            logged.source = "file";
            res.status = 200;
            res.set_content(std::move(*bytes), content_type_of(*file));
        }
    }
    if (logged.source == "none") {
        res.status = 404;
        res.set_content("not found\n", "text/plain; charset=utf-8");
    }
    // Logged before the body is streamed, so an answer that will be cut shows its normal status.
    logged.status = res.status;
    services.site.log_request(std::move(logged));
}

// Parsing finishes before the store is touched, so a refused request leaves the earlier blob at
// that path in place.
json set_blob(Services& s, const json& body) {
    std::string error;
    auto parsed = parse_blob(body, error);
    if (!parsed) return error_reply(error);
    s.site.set_blob(parsed->first, std::move(parsed->second));
    return ok_reply();
}

// Handlers are plain function pointers, so lambdas passed here cannot capture and get the services
// as an argument.
void post(httplib::Server& server, const char* path, Services& services,
          json (*handler)(Services&, const json&)) {
    post_with_limited_body(
        server, path, [&services, handler](const httplib::Request& req, httplib::Response& res) {
            // An empty body counts as {}, which lets the clearing routes be called without one.
            const json body = req.body.empty() ? json::object() : parse_body(req.body);
            if (!body.is_object()) return send(res, error_reply("the body must be a JSON object"));
            send(res, handler(services, body));
        });
}

json site_request_json(const SiteRequest& r) {
    return {{"path", r.path}, {"status", r.status}, {"source", r.source}, {"t", r.t_ms}};
}

} // namespace

std::optional<std::string> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // '=' may only pad the end of the last group, once or twice.
    const std::size_t pad = text.size() - std::min(text.size(), text.find_last_not_of('=') + 1);
    // Text made only of '=' ends up here as well: for "====" the search finds nothing, npos + 1
    // wraps to 0 and the padding comes to 4. Empty text has no padding and decodes to nothing.
    if (pad > 2) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        for (std::size_t k = i; k < i + 4; ++k) {
            // Padding adds zero bits; an '=' anywhere earlier gives -1 and refuses the text.
            const int v = k >= text.size() - pad ? 0 : base64_value(text[k]);
            if (v < 0) return std::nullopt;
            group = group << 6 | static_cast<std::uint32_t>(v);
        }
        // Four values of 6 bits make three bytes: "TWE=" is 19, 22, 4, 0, so the group is 0x4D6100
        // and yields 'M', 'a' and a zero byte. The resize after the loop drops that last byte, one
        // for each '='.
        out.push_back(static_cast<char>(group >> 16));
        out.push_back(static_cast<char>(group >> 8 & 0xFF));
        out.push_back(static_cast<char>(group & 0xFF));
    }
    out.resize(out.size() - pad);
    return out;
}

// A bad path, bad base64 or an oversized body is refused with `error` set, while numbers out of
// range are moved to the nearest limit.
std::optional<std::pair<std::string, Blob>> parse_blob(const json& body, std::string& error) {
    const std::string path = text_field(body, "path");
    if (path.empty() || path[0] != '/' || is_reserved_path(path)) {
        error = "a blob needs a \"path\" that starts with \"/\" and is outside /api and /control";
        return std::nullopt;
    }
    const auto body_b64 = decode_base64(text_field(body, "body_b64"));
    if (!body_b64) {
        error = "\"body_b64\" must be standard base64 with padding";
        return std::nullopt;
    }
    Blob blob;
    blob.body = *body_b64;
    // 100 becomes 200 and 700 becomes 599, so the status is always one that can end an exchange.
    blob.status = static_cast<int>(
        std::clamp<long long>(integer_field(body, "status").value_or(200), 200, 599));
    blob.headers = header_list(body);
    // Left unset when absent instead of getting a default, because SiteFiles::set_blob() takes 0
    // as an order to remove the blob.
    if (const auto count = integer_field(body, "count"))
        blob.count = static_cast<int>(std::clamp<long long>(*count, 0, 1'000'000));
    blob.size = static_cast<std::size_t>(std::clamp<long long>(
        integer_field(body, "size").value_or(0), 0, static_cast<long long>(kMaxBlobSize)));
    blob.ms = static_cast<int>(
        std::clamp<long long>(integer_field(body, "ms").value_or(0), 0, kMaxDelayMs));
    blob.chunked = bool_field(body, "chunked");
    blob.cuts = static_cast<int>(
        std::clamp<long long>(integer_field(body, "cuts").value_or(0), 0, 1'000'000));
    blob.stall_ms = static_cast<int>(
        std::clamp<long long>(integer_field(body, "stall_ms").value_or(0), 0, kMaxDelayMs));
    // `size` was clamped above, but the longer of the two decides the total sent, so the body
    // needs its own check.
    if (blob.body.size() > kMaxBlobSize) {
        error = "the body is too large";
        return std::nullopt;
    }
    return std::make_pair(path, std::move(blob));
}

std::optional<std::string> site_file_path(const std::string& www_root, const std::string& path) {
    // "/" alone names no file, so there is no index page.
    if (path.size() < 2 || path[0] != '/') return std::nullopt;
    std::filesystem::path file(www_root);
    std::size_t start = 1;
    // `<=` gives a trailing slash one more round: "/a/" then yields an empty segment and is
    // refused, where `<` would accept it as "/a".
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string segment = path.substr(start, end - start);
        // The length 2 keeps the zero byte in the searched set; without it the literal would end
        // at the backslash. Dots are refused only as a whole segment, so "a..b" is a valid name.
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find_first_of(std::string("\\\0", 2)) != std::string::npos)
            return std::nullopt;
        file /= segment;
        start = end + 1;
    }
    // A link inside the root must not lead out of it either.
    std::error_code ec;
    // The root is resolved as well, or a root that is itself reached through a link would match
    // none of its own files. Missing files pass, as the weak form accepts them, and fail later in
    // read_file().
    const auto root = std::filesystem::weakly_canonical(www_root, ec);
    if (ec) return std::nullopt;
    const auto resolved = std::filesystem::weakly_canonical(file, ec);
    if (ec) return std::nullopt;
    // Compares whole path components, so with the root /srv/www a file in /srv/www2 is outside,
    // which a plain text prefix would let through.
    const auto [root_end, unused] =
        std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    if (root_end != root.end()) return std::nullopt;
    return resolved.string();
}

void SiteFiles::set_blob(const std::string& path, Blob blob) {
    std::lock_guard lock(mutex_);
    if (blob.count && *blob.count == 0)
        blobs_.erase(path);
    else
        blobs_[path] = std::move(blob);
}

void SiteFiles::clear_blobs() {
    std::lock_guard lock(mutex_);
    blobs_.clear();
}

// One lock covers the lookup, the count and the copy, so two requests at once cannot use up the
// same cut.
std::optional<Blob> SiteFiles::take_blob(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto it = blobs_.find(path);
    if (it == blobs_.end()) return std::nullopt;
    // This answer breaks off when cuts are left; the stored blob has one cut fewer.
    const bool cut = it->second.cuts > 0;
    // With 2 cuts stored, the first two answers break off and a third is whole. The stored number
    // must drop before take_counted() gets the iterator, which is not used after that.
    if (cut) --it->second.cuts;
    Blob blob = take_counted(blobs_, it);
    // In the copy, `cuts` is just a yes or no for this one answer, as send_piece() reads it.
    blob.cuts = cut ? 1 : 0;
    return blob;
}

void SiteFiles::log_request(SiteRequest request) {
    log_.add(std::move(request));
}

json SiteFiles::log_json() const {
    return log_.to_json(site_request_json);
}

void SiteFiles::clear_log() {
    log_.clear();
}

// The pattern matches every path and the library takes the first route that fits, so this must be
// added after the other GET routes; otherwise the control log below would answer 404.
void add_site_routes(httplib::Server& server, Services& services, const std::string& state_dir) {
    const std::string www_root = (std::filesystem::path(state_dir) / "www").string();
    server.Get(R"(/.*)",
               [&services, www_root](const httplib::Request& req, httplib::Response& res) {
                   serve(services, www_root, req, res);
               });
}

void add_site_control_routes(httplib::Server& server, Services& services) {
    post(server, "/control/blob", services, set_blob);
    post(server, "/control/blobs/clear", services, [](Services& s, const json&) {
        s.site.clear_blobs();
        return ok_reply();
    });
    post(server, "/control/files/log/clear", services, [](Services& s, const json&) {
        s.site.clear_log();
        return ok_reply();
    });
    server.Get("/control/files/log", [&services](const httplib::Request&, httplib::Response& res) {
        send(res, {{"requests", services.site.log_json()}});
    });
}

} // namespace zarnel::devserver
