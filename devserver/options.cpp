#include "options.h"

#include <charconv>
#include <string_view>

namespace zarnel::devserver {

const char* const kHelp =
    "The local stand-in for the Zarnel service (see devserver/README.md).\n"
    "\n"
    "  --state DIR           state folder (database, certificates, www/); required\n"
    "  --port N              port on 127.0.0.1 (default 0: any free port)\n"
    "  --control             answer the test control interface under /control/\n"
    "  --demo                create the demo members and their data when missing\n"
    "  --site-url URL        prefix of referral links (default https://127.0.0.1:PORT)\n"
    "  --keep-alive SECONDS  close an idle connection after this long (1-3600, default 5)\n"
    "  --bad-cert KIND       serve a certificate clients must refuse: expired, not-yet-valid,\n"
    "                        wrong-host, self-signed or unknown-ca\n"
    "  --tls10-only          offer TLS 1.0 and nothing newer\n"
    "  --no-date             send no Date header\n"
    "  --log-secrets         show passwords, codes and tokens in the control log (test suites)\n"
    "  --link-rtt MS         answer as over a link with this round trip (0-60000)\n"
    "  --link-rate BYTES     send answers at this many bytes a second (0: unlimited)\n"
    "  --help                print this and stop\n";

namespace {

std::optional<long long> whole_number(std::string_view text, long long lo, long long hi) {
    long long value = -1;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return std::nullopt;
    return value;
}

// Options without a value.
bool take_flag(std::string_view arg, Options& options) {
    if (arg == "--help" || arg == "-h")
        options.help = true;
    else if (arg == "--control")
        options.control = true;
    else if (arg == "--demo")
        options.demo = true;
    else if (arg == "--no-date")
        options.stamp_date = false;
    else if (arg == "--tls10-only")
        options.tls10_only = true;
    else if (arg == "--log-secrets")
        options.log_secrets = true;
    else
        return false;
    return true;
}

bool takes_value(std::string_view arg) {
    for (const std::string_view name : {"--state", "--site-url", "--port", "--keep-alive",
                                        "--bad-cert", "--link-rtt", "--link-rate"})
        if (arg == name) return true;
    return false;
}

// The error for a bad value; "" when it was taken.
std::string take_value(std::string_view arg, std::string_view value, Options& options) {
    if (arg == "--state") {
        options.state_dir = value;
    } else if (arg == "--site-url") {
        options.site_url = value;
        while (!options.site_url.empty() && options.site_url.back() == '/')
            options.site_url.pop_back();
    } else if (arg == "--bad-cert") {
        options.bad_cert = bad_certificate_named(std::string(value));
        if (!options.bad_cert)
            return "--bad-cert takes expired, not-yet-valid, wrong-host, self-signed or "
                   "unknown-ca";
    } else if (arg == "--port") {
        const auto port = whole_number(value, 0, 65535);
        if (!port) return "--port takes a number from 0 to 65535";
        options.port = int(*port);
    } else if (arg == "--keep-alive") {
        const auto seconds = whole_number(value, 1, 3600);
        if (!seconds) return "--keep-alive takes a number of seconds from 1 to 3600";
        options.keep_alive_s = int(*seconds);
    } else if (arg == "--link-rtt") {
        const auto ms = whole_number(value, 0, 60000);
        if (!ms) return "--link-rtt takes a number of milliseconds from 0 to 60000";
        options.link_rtt_ms = int(*ms);
    } else if (arg == "--link-rate") {
        const auto rate = whole_number(value, 0, 1LL << 40);
        if (!rate) return "--link-rate takes a number of bytes a second, 0 for no limit";
        options.link_rate = *rate;
    }
    return "";
}

} // namespace

std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (take_flag(arg, options)) continue;
        if (!takes_value(arg)) {
            error = arg.starts_with("-") ? "unknown option " + std::string(arg)
                                         : "unexpected argument " + std::string(arg);
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            error = std::string(arg) + " needs a value";
            return std::nullopt;
        }
        error = take_value(arg, argv[++i], options);
        if (!error.empty()) return std::nullopt;
    }
    if (options.state_dir.empty() && !options.help) {
        error = "--state DIR is required";
        return std::nullopt;
    }
    return options;
}

} // namespace zarnel::devserver
