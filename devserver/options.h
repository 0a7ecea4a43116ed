// Command line of zarnel-devserver.
#pragma once

#include <optional>
#include <string>

namespace zarnel::devserver {

struct Options {
    std::string state_dir;
    int port = 0; // 0: any free port
    bool control = false;
    bool demo = false;
    std::string site_url; // empty: https://127.0.0.1:PORT
    int keep_alive_s = 5; // an idle connection is closed after this long
};

inline constexpr const char* kUsage =
    "usage: zarnel-devserver --state DIR [--port N] [--control] [--demo] [--site-url URL] "
    "[--keep-alive SECONDS]";

// nullopt with `error` on a bad command line.
std::optional<Options> parse_options(int argc, char** argv, std::string& error);

} // namespace zarnel::devserver
