// Command line of zarnel-devserver.
#pragma once

#include "certs.h"

#include <optional>
#include <string>

namespace zarnel::devserver {

struct Options {
    bool help = false; // --help: print the options and stop
    std::string state_dir;
    int port = 0; // 0: any free port
    bool control = false;
    bool demo = false;
    std::string site_url; // empty: https://127.0.0.1:PORT
    int keep_alive_s = 5; // an idle connection is closed after this long
    // For tests of the client's refusal: a certificate it must not trust, made at start-up, and a
    // server that offers TLS 1.0 alone.
    std::optional<BadCertificate> bad_cert;
    bool tls10_only = false;
    // Off for tests that run the app on a manual clock of their own: a Date from the real clock
    // would make every such phone look hours off.
    bool stamp_date = true;
    // The control log shows secret fields as sent, for suites that check what the app sent.
    bool log_secrets = false;
    // A slow link for benchmarks: a round trip and a byte rate (0: none).
    int link_rtt_ms = 0;
    long long link_rate = 0; // bytes a second
};

inline constexpr const char* kUsage =
    "usage: zarnel-devserver --state DIR [--port N] [--control] [--demo] [--site-url URL] "
    "[--keep-alive SECONDS] "
    "[--bad-cert expired|not-yet-valid|wrong-host|self-signed|unknown-ca] [--tls10-only] "
    "[--no-date] [--log-secrets] [--link-rtt MS] [--link-rate BYTES_PER_SECOND] [--help]";

// What each option does, for --help.
extern const char* const kHelp;

// nullopt with `error` on a bad command line: an unknown option, a missing or bad value, or no
// --state (which --help does not need).
std::optional<Options> parse_options(int argc, char** argv, std::string& error);

} // namespace zarnel::devserver
