#include "request_body.h"

#include <httplib.h>
#include <optional>

namespace zarnel::devserver {

namespace {

// Keeps up to kMaxRequestBody bytes. Past that it keeps nothing but goes on taking bytes, so the
// body is read to its end and the connection stays in step for the next request.
class LimitedBody {
public:
    bool take(const char* data, std::size_t size) {
        if (too_large_) return true;
        if (size > kMaxRequestBody - text_.size()) {
            too_large_ = true;
            std::string().swap(text_);
            return true;
        }
        text_.append(data, size);
        return true;
    }
    bool too_large() const { return too_large_; }
    std::string release() { return std::move(text_); }

private:
    std::string text_;
    bool too_large_ = false;
};

// Hands every piece of the body, decoded, to `take`; false when the body could not be read (the
// library has then set the status: 413 for a Content-Length over the limit, 400 for broken
// framing).
bool read_pieces(const httplib::Request& req, const httplib::ContentReader& reader,
                 const httplib::ContentReceiver& take) {
    // A multipart body reaches a receiver only through the form reader; its parts' bytes count
    // like any other body's.
    if (req.is_multipart_form_data())
        return reader([](const httplib::MultipartFormData&) { return true; }, take);
    return reader(take);
}

void refuse_as_too_large(httplib::Response& res) {
    res.status = 413;
    res.set_content(std::string(kBodyTooLarge) + "\n", "text/plain");
}

// The body, or nullopt with `res` holding the refusal.
std::optional<std::string> read_limited(const httplib::Request& req,
                                        const httplib::ContentReader& reader,
                                        httplib::Response& res) {
    LimitedBody body;
    const bool read = read_pieces(
        req, reader, [&body](const char* data, std::size_t size) { return body.take(data, size); });
    if (body.too_large() || res.status == 413) {
        refuse_as_too_large(res);
        return std::nullopt;
    }
    if (!read) return std::nullopt;
    // As cpp-httplib has it, a form's parts are no body.
    if (req.is_multipart_form_data()) return std::string();
    return body.release();
}

void drop_body(const httplib::Request& req, httplib::Response& res,
               const httplib::ContentReader& reader) {
    if (read_pieces(req, reader, [](const char*, std::size_t) { return true; })) res.status = 404;
}

} // namespace

void post_with_limited_body(httplib::Server& server, const std::string& pattern,
                            BodyHandler handler) {
    server.Post(pattern,
                [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                               const httplib::ContentReader& reader) {
                    auto body = read_limited(req, reader, res);
                    if (!body) return;
                    httplib::Request with_body = req;
                    with_body.body = std::move(*body);
                    handler(with_body, res);
                });
}

void drop_unrouted_bodies(httplib::Server& server) {
    server.Post(".*", drop_body);
    server.Put(".*", drop_body);
    server.Patch(".*", drop_body);
}

} // namespace zarnel::devserver
