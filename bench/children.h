#pragma once
// Programs run as child processes for the benchmarks that time whole launches: each through
// bench_spawn, which times it from spawn to exit and takes its peak memory; headless, with the
// session bus (where the key store is) only when asked for; and the key store filled for an
// app's data directory.
#include "platform/desktop/keychain_token_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <qcoro/qcorotask.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zarnel::bench {

inline constexpr int kExitTimeoutMs = 60000;

struct RunResult {
    bool ok = false;
    double ms = 0;
    double peak_mib = 0;
    std::string problem;
};

inline std::vector<char*> c_strings(std::vector<std::string>& items) {
    std::vector<char*> out;
    for (auto& s : items)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// The caller's environment, headless, with no way to a D-Bus session bus (the bus address,
// the display for autolaunch and a runtime dir that might hold a bus socket are replaced).
inline std::vector<std::string> child_environment(const QString& runtime_dir) {
    static const char* const kDropped[] = {
        "DBUS_SESSION_BUS_ADDRESS=", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=",
        "QT_QPA_PLATFORM="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const bool dropped = std::any_of(std::begin(kDropped), std::end(kDropped),
                                         [&](const char* p) { return entry.rfind(p, 0) == 0; });
        if (!dropped) env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_RUNTIME_DIR=" + runtime_dir.toStdString());
    return env;
}

// The same with the caller's session bus kept, or empty when the caller has none.
inline std::vector<std::string> with_session_bus(std::vector<std::string> env) {
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus.isEmpty()) return {};
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.toStdString());
    return env;
}

inline std::string describe_status(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Everything bench_spawn printed on stdout; it exits soon after the program it runs.
inline std::string run_spawner(std::vector<std::string> argv, std::vector<std::string> env) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    auto c_argv = c_strings(argv);
    auto c_env = c_strings(env);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, c_argv[0], &files, nullptr, c_argv.data(), c_env.data());
    posix_spawn_file_actions_destroy(&files);
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while (!error && ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    if (!error)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    return text;
}

// Runs `argv` through bench_spawn (at `spawner`), its output into `log_path`.
inline RunResult run_child(const char* spawner, const std::vector<std::string>& argv,
                           std::vector<std::string> env, const std::string& log_path) {
    std::vector<std::string> args{spawner, std::to_string(kExitTimeoutMs), log_path};
    args.insert(args.end(), argv.begin(), argv.end());
    const std::string line = run_spawner(std::move(args), std::move(env));
    RunResult r;
    long peak_kib = 0;
    int status = 0;
    int timed_out = 0;
    if (std::sscanf(line.c_str(), "%lf %ld %d %d", &r.ms, &peak_kib, &status, &timed_out) != 4) {
        r.problem = "no figures from bench_spawn (its message, if any, is above)";
        return r;
    }
    r.peak_mib = double(peak_kib) / 1024.0;
    if (timed_out)
        r.problem = "no exit in time, killed";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        r.problem = describe_status(status);
    r.ok = r.problem.empty();
    return r;
}

// The number after `--runs` on the command line, `fallback` without one, -1 for a bad one;
// --help prints the options and stops, an unknown option is an error.
inline int parse_runs(const QCoreApplication& app, int fallback) {
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption runs({QStringLiteral("runs")},
                                  QStringLiteral("Runs of each program (%1).").arg(fallback),
                                  QStringLiteral("N"), QString::number(fallback));
    p.addOption(runs);
    p.process(app);
    bool ok = false;
    const int n = p.value(runs).toInt(&ok);
    return ok && n > 0 ? n : -1;
}

// A runtime directory for the children (no session bus socket in it), private as the
// session's own is.
inline bool make_runtime_dir(const QString& path) {
    return QDir().mkpath(path) &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
}

inline std::string log_tail(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    return all.right(2000).toStdString();
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

inline QCoro::Task<QString> read_token(TokenStore& store) {
    co_return co_await store.read();
}

// Puts `token` into the key store where the app with `data_dir` looks for it, and reads it
// back; false when no key store answers.
inline bool store_token(const QString& data_dir, const QString& token) {
    KeychainTokenStore store(data_dir);
    QEventLoop loop;
    QObject::connect(&store, &TokenStore::settled, &loop, &QEventLoop::quit);
    store.write(token);
    if (!store.idle()) loop.exec();
    QString back;
    bool read = false;
    auto read_back = [&]() -> QCoro::Task<> {
        back = co_await read_token(store);
        read = true;
        loop.quit();
    };
    auto task = read_back();
    if (!read) loop.exec();
    return back == token;
}

} // namespace zarnel::bench
