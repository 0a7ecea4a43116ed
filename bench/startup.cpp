// Start-up benchmark: runs the app (signed out, public configuration cached) and two floors
// as child processes, interleaved, and prints wall time from spawn to exit and peak memory
// (both taken by bench_spawn). A figure, never a test: a missed target does not fail the
// process.
#include "support/devserver_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr int kDefaultRuns = 15;
constexpr int kWarmUpRequests = 5;
constexpr int kExitTimeoutMs = 30000;
constexpr double kTargetRatio = 1.5;

struct Program {
    Program(const char* n, std::vector<std::string> a, bool pub)
        : name(n), argv(std::move(a)), makes_one_pub(pub) {}

    const char* name;
    std::vector<std::string> argv;
    bool makes_one_pub; // checked against the server's request log after each run
    std::vector<double> ms;
    std::vector<double> peak_mib;
    int failures = 0;
};

struct RunResult {
    bool ok = false;
    double ms = 0;
    double peak_mib = 0;
    std::string problem;
};

std::vector<char*> c_strings(std::vector<std::string>& items) {
    std::vector<char*> out;
    for (auto& s : items)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// The caller's environment, headless, with no way to a D-Bus session bus (the bus address,
// the display for autolaunch and a runtime dir that might hold a bus socket are replaced).
std::vector<std::string> child_environment(const QString& runtime_dir) {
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

std::string describe_status(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Everything bench_spawn printed on stdout; it exits soon after the program it runs.
std::string run_spawner(std::vector<std::string> argv, std::vector<std::string> env) {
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

RunResult run_child(const std::vector<std::string>& argv, std::vector<std::string> env,
                    const std::string& log_path) {
    std::vector<std::string> spawner{BENCH_SPAWN_BIN, std::to_string(kExitTimeoutMs), log_path};
    spawner.insert(spawner.end(), argv.begin(), argv.end());
    const std::string line = run_spawner(std::move(spawner), std::move(env));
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
        r.problem = "no exit within 30 s, killed";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        r.problem = describe_status(status);
    r.ok = r.problem.empty();
    return r;
}

// Exactly one request, a pub, reached the server since the log was last cleared.
std::string request_log_problem(const zarnel::test::DevServer& server) {
    const QJsonArray log = server.log();
    QStringList actions;
    for (const auto& entry : log)
        actions << entry.toObject().value(QStringLiteral("action")).toString();
    if (actions == QStringList{QStringLiteral("pub")}) return {};
    return "expected one pub request, the server saw [" + actions.join(u',').toStdString() + "]";
}

std::string log_tail(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    return all.right(2000).toStdString();
}

struct Bench {
    zarnel::test::DevServer& server;
    std::vector<std::string> env;
    std::string log_path;

    RunResult run(const Program& p) const {
        if (p.makes_one_pub) server.clearLog();
        RunResult r = run_child(p.argv, env, log_path);
        if (r.ok && p.makes_one_pub) {
            r.problem = request_log_problem(server);
            r.ok = r.problem.empty();
        }
        return r;
    }

    void record(Program& p, int round) const {
        const RunResult r = run(p);
        if (r.ok) {
            p.ms.push_back(r.ms);
            p.peak_mib.push_back(r.peak_mib);
            return;
        }
        ++p.failures;
        std::printf("run %d of %s failed after %.0f ms: %s\n%s\n", round + 1, p.name, r.ms,
                    r.problem.c_str(), log_tail(log_path).c_str());
    }
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

double minimum(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

int parse_runs(const QStringList& args) {
    const int at = args.indexOf(QStringLiteral("--runs"));
    if (at < 0) return kDefaultRuns;
    bool ok = false;
    const int n = at + 1 < args.size() ? args[at + 1].toInt(&ok) : 0;
    return ok && n > 0 ? n : -1;
}

bool warm_up(const zarnel::test::DevServer& server) {
    for (int i = 0; i < kWarmUpRequests; ++i) {
        const QJsonObject r = server.api(QStringLiteral("pub"));
        if (!r.value(QStringLiteral("ok")).toBool()) {
            std::fprintf(stderr, "warm-up request failed: %s\n",
                         qPrintable(r.value(QStringLiteral("error")).toString()));
            return false;
        }
    }
    return true;
}

// One app run against a fresh data dir caches the public configuration for the timed runs.
bool prime_app(const Bench& bench, const Program& app, const QString& data_dir) {
    const RunResult r = run_child(app.argv, bench.env, bench.log_path);
    if (!r.ok) {
        std::fprintf(stderr, "first app run failed: %s\n%s\n", r.problem.c_str(),
                     log_tail(bench.log_path).c_str());
        return false;
    }
    if (!QFile::exists(QDir(data_dir).filePath(QStringLiteral("pub.json")))) {
        std::fprintf(stderr, "first app run left no pub.json in %s\n", qPrintable(data_dir));
        return false;
    }
    std::printf("first app run (fetches and caches pub.json): %.1f ms, %.1f MiB\n", r.ms,
                r.peak_mib);
    return true;
}

void print_table(const std::vector<Program*>& programs) {
    std::printf("\n%-20s %10s %10s %16s %5s\n", "program", "median ms", "min ms", "median peak MiB",
                "ok");
    for (const Program* p : programs)
        std::printf("%-20s %10.1f %10.1f %16.1f %2zu/%zu\n", p->name, median(p->ms), minimum(p->ms),
                    median(p->peak_mib), p->ms.size(), p->ms.size() + size_t(p->failures));
}

void print_ratio(const Program& app, const Program& floor) {
    std::printf("%s / %s: time %.2fx, memory %.2fx\n", app.name, floor.name,
                median(app.ms) / median(floor.ms), median(app.peak_mib) / median(floor.peak_mib));
}

void print_target(const Program& app, const Program& floor) {
    const double time = median(app.ms) / median(floor.ms);
    const double memory = median(app.peak_mib) / median(floor.peak_mib);
    const bool pass = time <= kTargetRatio && memory <= kTargetRatio;
    std::printf("target: app within %.1fx the one-request floor's time and %.1fx its peak memory: "
                "%s (time %.2fx, memory %.2fx)\n",
                kTargetRatio, kTargetRatio, pass ? "PASS" : "MISS", time, memory);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    const int runs = parse_runs(QCoreApplication::arguments());
    if (runs < 0) {
        std::fprintf(stderr, "usage: bench_startup [--runs N]\n");
        return 2;
    }
    QTemporaryDir scratch;
    const QString runtime_dir = scratch.filePath(QStringLiteral("run"));
    const QString data_dir = scratch.filePath(QStringLiteral("app"));
    if (!scratch.isValid() || !QDir().mkpath(runtime_dir) || !QDir().mkpath(data_dir) ||
        !QFile::setPermissions(runtime_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner)) {
        std::fprintf(stderr, "cannot prepare a scratch directory\n");
        return 1;
    }
    zarnel::test::DevServer server;
    if (!server.start(true, true) || !warm_up(server)) return 1;

    const std::string base = server.baseUrl().toStdString();
    const std::string ca = server.caFile().toStdString();
    Program empty{"bench_floor_empty", {BENCH_FLOOR_EMPTY_BIN}, false};
    Program request{"bench_floor_request",
                    {BENCH_FLOOR_REQUEST_BIN, "--base-url", base, "--ca-file", ca},
                    true};
    Program app{"zarnel",
                {BENCH_APP_BIN, "--base-url", base, "--site-url", server.siteUrl().toStdString(),
                 "--data-dir", data_dir.toStdString(), "--ca-file", ca, "--exit-when-rested"},
                true};
    const Bench bench{server, child_environment(runtime_dir),
                      scratch.filePath(QStringLiteral("child.log")).toStdString()};
    std::printf("zarnel start-up: %d runs of each program, interleaved; server on port %d\n", runs,
                server.port());
    if (!prime_app(bench, app, data_dir)) return 1;

    // The order rotates each round so no program always runs right after the same one.
    std::vector<Program*> programs{&empty, &request, &app};
    for (int round = 0; round < runs; ++round)
        for (size_t i = 0; i < programs.size(); ++i)
            bench.record(*programs[(size_t(round) + i) % programs.size()], round);

    print_table(programs);
    std::printf("\n");
    print_ratio(app, empty);
    print_ratio(app, request);
    print_target(app, request);
    const bool all_ran = empty.failures + request.failures + app.failures == 0;
    return all_ran ? 0 : 1;
}
