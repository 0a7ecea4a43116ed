// zarnel-devserver: the local stand-in for the Zarnel service, for development, the demo and
// end-to-end tests. See README.md.
#include "demo.h"
#include "options.h"
#include "server.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>

using namespace zarnel::devserver;

namespace {

// Test harnesses wait for the first line, so it is printed and flushed on its own.
void print_banner(const Server& server, const Options& options) {
    std::cout << "READY " << server.port() << ' ' << server.ca_path() << std::endl;
    std::cout << "API:     https://127.0.0.1:" << server.port() << "/api/\n"
              << "Site:    " << server.site_url() << "\n"
              << "CA:      " << server.ca_path() << " (trust this to connect)\n"
              << "Control: " << (options.control ? "on, under /control/" : "off") << "\n";
    if (options.demo) {
        for (const auto& account : demo_accounts()) {
            std::cout << "Demo:    " << account.email << " / " << account.password;
            if (!account.totp_secret.empty())
                std::cout << "  (authenticator secret " << account.totp_secret << ")";
            if (!account.pin.empty()) std::cout << "  (PIN " << account.pin << ")";
            std::cout << "\n";
        }
    }
    std::cout << std::flush;
}

sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = parse_options(argc, argv, error);
    if (!options) {
        std::cerr << "zarnel-devserver: " << error << "\n"
                  << kUsage << "\n(--help lists what each option does)\n";
        return 2;
    }
    if (options->help) {
        std::cout << kUsage << "\n\n" << kHelp;
        return 0;
    }
    // A client that leaves mid-answer must not kill the server through a write.
    std::signal(SIGPIPE, SIG_IGN);
    // Blocked before any thread exists, so only the waiting thread below receives them.
    const sigset_t signals = stop_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    Server server(*options);
    if (!server.start(error)) {
        std::cerr << "zarnel-devserver: " << error << "\n";
        return 1;
    }
    print_banner(server, *options);

    std::atomic<bool> finished{false};
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&signals, &signal);
        // Repeated because a stop that lands before the listener has started is not kept.
        while (!finished) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    server.run();
    finished = true;
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}
