#include "server.h"

#include "api.h"
#include "certs.h"
#include "control.h"
#include "demo.h"
#include "demo_home.h"
#include "demo_notices.h"
#include "demo_profile.h"
#include "demo_support.h"
#include "faults.h"
#include "private_files.h"
#include "request_body.h"
#include "site_files.h"

#include <ctime>
#include <filesystem>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

namespace zarnel::devserver {

namespace {

constexpr const char* kListenAddress = "127.0.0.1";
// Delayed and dripping answers each hold a thread; plenty are left for everything else.
constexpr std::size_t kThreads = 64;

// Set by the /api handler, so the error handler can tell our own error answers (faults) from
// the library's (unknown path, oversized body), which it turns into JSON.
thread_local bool t_api_answered = false;

bool is_api_path(const std::string& path) {
    return path == "/api" || path.rfind("/api/", 0) == 0;
}

bool is_loopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" ||
           address.rfind("::ffff:127.", 0) == 0;
}

bool is_control_path(const std::string& path) {
    return path == "/control" || path.rfind("/control/", 0) == 0;
}

httplib::Server::HandlerResponse before_routing(const httplib::Request& req, httplib::Response& res,
                                                Services& services) {
    t_api_answered = false;
    // Compressed answers would change the bytes that faults promise (exact bodies, sizes). The
    // request object is the server's own non-const local, so dropping the header is sound.
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    // HTTP/2's preface is no HTTP/1 request, and cpp-httplib would read its body whole before any
    // route: the connection is shut at once.
    if (req.method == "PRI") {
        hang_up(req);
        res.status = 400;
        return httplib::Server::HandlerResponse::Handled;
    }
    if (!is_loopback(req.remote_addr)) {
        res.status = 403;
        return httplib::Server::HandlerResponse::Handled;
    }
    services.connections.request(req.remote_port, is_control_path(req.path));
    // The request's way there and its answer's way back.
    if (!is_control_path(req.path)) services.link.wait_round_trips(1, services.stopping);
    return httplib::Server::HandlerResponse::Unhandled;
}

// The client's port of a TLS connection, or -1.
int peer_port(SSL* ssl) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (getpeername(SSL_get_fd(ssl), reinterpret_cast<sockaddr*>(&peer), &size) != 0) return -1;
    if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port);
    if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port);
    return -1;
}

// A new connection's handshake: counted, and on a slow link TCP's and TLS's handshakes take
// their round trips; called on the connection's own thread when its ClientHello arrives.
int on_client_hello(SSL* ssl, int*, void* arg) {
    auto* services = static_cast<Services*>(arg);
    services->connections.hello(peer_port(ssl));
    services->link.wait_round_trips(2, services->stopping);
    return SSL_CLIENT_HELLO_SUCCESS;
}

// TLS 1.0 signs its handshake with SHA-1, which OpenSSL refuses above security level 0.
bool offer_tls10_only(SSL_CTX* ctx) {
    if (!ctx) return false;
    SSL_CTX_set_security_level(ctx, 0);
    return SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION) == 1 &&
           SSL_CTX_set_max_proto_version(ctx, TLS1_VERSION) == 1;
}

httplib::Server::HandlerResponse on_error(const httplib::Request& req, httplib::Response& res) {
    if (t_api_answered || !is_api_path(req.path))
        return httplib::Server::HandlerResponse::Unhandled;
    const std::string message =
        res.status == 413 ? kBodyTooLarge : "Use POST /api/?a=ACTION with a JSON object";
    res.status = 200;
    res.set_content(to_json_text(error_reply(message)), "application/json");
    return httplib::Server::HandlerResponse::Handled;
}

// Every answer says the server's time, as HTTP servers do: the app counts the
// server's windows (an order's payment time) on it. A canned fault's own Date
// stays as given.
void stamp_date(httplib::Response& res) {
    if (res.has_header("Date")) return;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    res.set_header("Date", text);
}

} // namespace

Server::Server(Options options) : options_(std::move(options)) {}

Server::~Server() = default;

bool Server::start(std::string& error) {
    return prepare_state(error) && bind(error);
}

bool Server::prepare_state(std::string& error) {
    std::error_code ec;
    const auto dir = std::filesystem::absolute(options_.state_dir, ec);
    if (ec) {
        error = "cannot resolve the state directory " + options_.state_dir + ": " + ec.message();
        return false;
    }
    // Folders from before the state was private are tightened too.
    if (!make_private_directories(dir, error) || !make_private_tree(dir, error)) {
        error = "cannot make the state directory private: " + error;
        return false;
    }
    options_.state_dir = dir.lexically_normal().string();
    const CertificateResult certs = ensure_certificates(options_.state_dir);
    if (!certs.ok) {
        error = certs.error;
        return false;
    }
    ca_path_ = certs.paths.ca_cert;
    if (!services_.db.open((dir / "db.sqlite").string(), error)) {
        error = "database: " + error;
        return false;
    }
    if (options_.demo && !seed_demo(services_.db, std::time(nullptr), error)) return false;
    if (options_.demo && !apply_demo_brand(services_.scenario, options_.state_dir, error))
        return false;
    if (options_.demo && !apply_demo_avatars(services_.scenario, options_.state_dir, error))
        return false;
    if (options_.demo && !apply_demo_help(services_.scenario, error)) return false;
    if (options_.demo && !seed_demo_announcement(services_.db, options_.state_dir, error))
        return false;
    const CertificateResult served =
        options_.bad_cert ? make_bad_certificate(certs, *options_.bad_cert, options_.state_dir)
                          : certs;
    if (!served.ok) {
        error = served.error;
        return false;
    }
    http_ = std::make_unique<httplib::SSLServer>(served.paths.server_cert.c_str(),
                                                 served.paths.server_key.c_str());
    if (!http_->is_valid()) {
        error = "the TLS server could not load its certificate";
        return false;
    }
    if (options_.tls10_only && !offer_tls10_only(http_->ssl_context())) {
        error = "cannot limit the TLS server to TLS 1.0";
        return false;
    }
    SSL_CTX_set_client_hello_cb(http_->ssl_context(), on_client_hello, &services_);
    services_.link.set(options_.link_rtt_ms, options_.link_rate);
    return true;
}

bool Server::bind(std::string& error) {
    http_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    // Headers and body go out in separate writes: without this, Nagle's
    // algorithm and the client's delayed ACK hold every body back ~40 ms.
    http_->set_tcp_nodelay(true);
    http_->set_keep_alive_timeout(options_.keep_alive_s);
    http_->set_payload_max_length(kMaxRequestBody);
    add_routes();
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port(kListenAddress);
    } else if (http_->bind_to_port(kListenAddress, options_.port)) {
        port_ = options_.port;
    }
    if (port_ <= 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(options_.port);
        return false;
    }
    services_.log_secrets = options_.log_secrets;
    services_.site_url = options_.site_url.empty() ? "https://127.0.0.1:" + std::to_string(port_)
                                                   : options_.site_url;
    return true;
}

void Server::add_routes() {
    http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        return before_routing(req, res, services_);
    });
    http_->set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (options_.stamp_date) stamp_date(res);
        if (!is_control_path(req.path)) services_.link.pace(res, services_.stopping);
    });
    http_->set_error_handler(httplib::Server::HandlerWithResponse(on_error));
    post_with_limited_body(*http_, R"(/api/?)",
                           [this](const httplib::Request& req, httplib::Response& res) {
                               t_api_answered = true;
                               handle_api_request(services_, req, res);
                           });
    if (options_.control) {
        add_control_routes(*http_, services_);
        add_site_control_routes(*http_, services_);
    }
    drop_unrouted_bodies(*http_);
    add_site_routes(*http_, services_, options_.state_dir);
}

void Server::run() {
    http_->listen_after_bind();
}

void Server::stop() {
    services_.stopping = true;
    if (http_) http_->stop();
}

} // namespace zarnel::devserver
