#include "options.h"

#include <charconv>
#include <string_view>

namespace zarnel::devserver {

namespace {

std::optional<int> parse_port(std::string_view text) {
    int port = -1;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (err != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--control") {
            options.control = true;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--no-date") {
            options.stamp_date = false;
        } else if (arg == "--tls10-only") {
            options.tls10_only = true;
        } else if (arg == "--bad-cert" && has_value) {
            options.bad_cert = bad_certificate_named(argv[++i]);
            if (!options.bad_cert) {
                error = "--bad-cert takes expired, not-yet-valid, wrong-host, self-signed or "
                        "unknown-ca";
                return std::nullopt;
            }
        } else if (arg == "--state" && has_value) {
            options.state_dir = argv[++i];
        } else if (arg == "--site-url" && has_value) {
            options.site_url = argv[++i];
            while (!options.site_url.empty() && options.site_url.back() == '/')
                options.site_url.pop_back();
        } else if (arg == "--port" && has_value) {
            const auto port = parse_port(argv[++i]);
            if (!port) {
                error = "--port takes a number from 0 to 65535";
                return std::nullopt;
            }
            options.port = *port;
        } else if (arg == "--keep-alive" && has_value) {
            const auto seconds = parse_port(argv[++i]);
            if (!seconds || *seconds < 1 || *seconds > 3600) {
                error = "--keep-alive takes a number of seconds from 1 to 3600";
                return std::nullopt;
            }
            options.keep_alive_s = *seconds;
        } else {
            error = "unknown or incomplete argument: " + std::string(arg);
            return std::nullopt;
        }
    }
    if (options.state_dir.empty()) {
        error = "--state DIR is required";
        return std::nullopt;
    }
    return options;
}

} // namespace zarnel::devserver
