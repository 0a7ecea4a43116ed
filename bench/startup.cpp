// Start-up benchmark: runs the app and its floors as child processes, interleaved, and prints
// wall time from spawn to exit and peak memory (both taken by bench_spawn). Signed out with
// the public configuration cached, against an empty window and a window that makes one
// request; signed in with the configuration cached, to home with its recent transactions
// shown, against a window that asks for the member and then the ledger and shows both
// replies. The signed-in runs need a key store (scripts/with-keyring); without one they are
// left out. A figure, never a test: a missed target does not fail the process.
#include "demo_member.h"
#include "logic/token_store.h"
#include "support/devserver_process.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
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
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr int kDefaultRuns = 15;
constexpr int kWarmUpRequests = 5;
constexpr int kExitTimeoutMs = 30000;
constexpr double kSignedOutTarget = 1.2;
constexpr double kSignedInTarget = 1.3;

struct Program {
    Program(const char* n, std::vector<std::string> a, QStringList must_send, bool exact,
            bool key_store = false)
        : name(n), argv(std::move(a)), must_send(std::move(must_send)), exact(exact),
          key_store(key_store) {}

    const char* name;
    std::vector<std::string> argv;
    // Checked against the server's request log after each run: these actions in this order,
    // and nothing else when `exact`.
    QStringList must_send;
    bool exact;
    bool key_store; // runs with the session bus, where the key store is
    QStringList last_sent;
    std::vector<QStringList> timelines; // the requests of each run, with when they arrived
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

// The actions the server saw, each with when it arrived in ms after the first.
QStringList logged_actions(const zarnel::test::DevServer& server, QStringList* timed = nullptr) {
    QStringList actions;
    double first = -1;
    for (const auto& entry : server.log()) {
        const QJsonObject e = entry.toObject();
        const QString action = e.value(QStringLiteral("action")).toString();
        actions << action;
        const double t = e.value(QStringLiteral("t")).toDouble();
        if (first < 0) first = t;
        if (timed) *timed << QStringLiteral("%1 +%2").arg(action).arg(t - first);
    }
    return actions;
}

// `want` in this order within `seen` (and nothing else when `exact`).
bool sent_as_expected(const QStringList& seen, const QStringList& want, bool exact) {
    if (exact) return seen == want;
    qsizetype at = 0;
    for (const QString& a : seen)
        if (at < want.size() && a == want.at(at)) ++at;
    return at == want.size();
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
    std::vector<std::string> env_with_bus; // the same with the session bus kept
    std::string log_path;

    const std::vector<std::string>& env_of(const Program& p) const {
        return p.key_store ? env_with_bus : env;
    }

    RunResult run(Program& p) const {
        server.clearLog();
        RunResult r = run_child(p.argv, env_of(p), log_path);
        if (!r.ok || p.must_send.isEmpty()) return r;
        QStringList timed;
        p.last_sent = logged_actions(server, &timed);
        p.timelines.push_back(timed);
        if (!sent_as_expected(p.last_sent, p.must_send, p.exact)) {
            r.problem = "expected [" + p.must_send.join(u',').toStdString() + "]" +
                        (p.exact ? "" : " among the requests") + ", the server saw [" +
                        p.last_sent.join(u',').toStdString() + "]";
            r.ok = false;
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

// --runs N (15); --help prints the options and stops, an unknown option is an error. -1:
// not a number of runs.
int parse_runs(const QCoreApplication& app) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("The app's start-up against its floors."));
    p.addHelpOption();
    const QCommandLineOption runs({QStringLiteral("runs")},
                                  QStringLiteral("Runs of each program (%1).").arg(kDefaultRuns),
                                  QStringLiteral("N"), QString::number(kDefaultRuns));
    p.addOption(runs);
    p.process(app);
    bool ok = false;
    const int n = p.value(runs).toInt(&ok);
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
    const RunResult r = run_child(app.argv, bench.env_of(app), bench.log_path);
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

void print_target(const char* what, const Program& app, const Program& floor, double target) {
    const double time = median(app.ms) / median(floor.ms);
    const double memory = median(app.peak_mib) / median(floor.peak_mib);
    const bool pass = time <= target && memory <= target;
    std::printf("target: %s within %.1fx its floor's time and peak memory: %s (time %.2fx, "
                "memory %.2fx)\n",
                what, target, pass ? "met" : "MISSED", time, memory);
}

QCoro::Task<QString> read_token(zarnel::TokenStore& store) {
    co_return co_await store.read();
}

// Puts `token` into the key store where the app with `data_dir` looks for it, and reads it
// back; false when no key store answers.
bool store_token(const QString& data_dir, const QString& token) {
    zarnel::KeychainTokenStore store(data_dir);
    QEventLoop loop;
    QObject::connect(&store, &zarnel::TokenStore::settled, &loop, &QEventLoop::quit);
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

// A signed-in data dir: the token in the key store, the configuration cached, the first-run
// steps done.
bool prepare_signed_in(const QString& dir, const QString& signed_out_dir, const QString& token) {
    const QString pub = QStringLiteral("pub.json");
    QFile settings(QDir(dir).filePath(QStringLiteral("s.cfg")));
    return QFile::copy(QDir(signed_out_dir).filePath(pub), QDir(dir).filePath(pub)) &&
           settings.open(QIODevice::WriteOnly) &&
           settings.write("[a]\nref_done=true\nlang=\"\"\n") > 0 && (settings.close(), true) &&
           store_token(dir, token);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    const int runs = parse_runs(qapp);
    if (runs < 0) {
        std::fprintf(stderr, "usage: bench_startup [--runs N]\n");
        return 2;
    }
    QTemporaryDir scratch;
    const QString runtime_dir = scratch.filePath(QStringLiteral("run"));
    const QString data_dir = scratch.filePath(QStringLiteral("app"));
    const QString member_dir = scratch.filePath(QStringLiteral("member"));
    if (!scratch.isValid() || !QDir().mkpath(runtime_dir) || !QDir().mkpath(data_dir) ||
        !QDir().mkpath(member_dir) ||
        !QFile::setPermissions(runtime_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner)) {
        std::fprintf(stderr, "cannot prepare a scratch directory\n");
        return 1;
    }
    zarnel::test::DevServer server;
    if (!server.start(true, true) || !warm_up(server)) return 1;

    const std::string base = server.baseUrl().toStdString();
    const std::string ca = server.caFile().toStdString();
    const std::vector<std::string> app_args{BENCH_APP_BIN,
                                            "--base-url",
                                            base,
                                            "--site-url",
                                            server.siteUrl().toStdString(),
                                            "--ca-file",
                                            ca};
    const auto app_with = [&](const QString& dir, std::vector<std::string> more) {
        std::vector<std::string> a = app_args;
        a.insert(a.end(), {"--data-dir", dir.toStdString()});
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    const QStringList pub_only{QStringLiteral("pub")};
    Program empty{"floor_empty", {BENCH_FLOOR_EMPTY_BIN}, {}, false};
    Program request{"floor_request",
                    {BENCH_FLOOR_REQUEST_BIN, "--base-url", base, "--ca-file", ca},
                    pub_only,
                    true};
    Program app{"zarnel_signed_out", app_with(data_dir, {"--exit-when-rested"}), pub_only, true};

    std::vector<std::string> env = child_environment(runtime_dir);
    std::vector<std::string> env_with_bus = env;
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus.isEmpty()) env_with_bus.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.toStdString());
    const Bench bench{server, env, env_with_bus,
                      scratch.filePath(QStringLiteral("child.log")).toStdString()};
    std::printf("zarnel start-up: %d runs of each program, interleaved; server on port %d\n", runs,
                server.port());
    if (!prime_app(bench, app, data_dir)) return 1;

    const QString token = zarnel::bench::demo_token(server);
    const bool signed_in =
        !bus.isEmpty() && !token.isEmpty() && prepare_signed_in(member_dir, data_dir, token);
    const QStringList me_ledger{QStringLiteral("me"), QStringLiteral("ledger")};
    Program floor_in{"floor_me_ledger",
                     {BENCH_FLOOR_REQUEST_BIN, "--base-url", base, "--ca-file", ca, "--actions",
                      "me,ledger", "--token", token.toStdString()},
                     me_ledger,
                     true,
                     true};
    Program app_in{"zarnel_signed_in", app_with(member_dir, {"--exit-on-page", "home"}), me_ledger,
                   false, true};
    std::vector<Program*> programs{&empty, &request, &app};
    if (signed_in && prime_app(bench, app_in, member_dir)) {
        programs.push_back(&floor_in);
        programs.push_back(&app_in);
    } else {
        std::printf("signed-in runs left out: they need a key store (run under "
                    "scripts/with-keyring)\n");
    }

    // The order rotates each round so no program always runs right after the same one.
    for (int round = 0; round < runs; ++round)
        for (size_t i = 0; i < programs.size(); ++i)
            bench.record(*programs[(size_t(round) + i) % programs.size()], round);

    print_table(programs);
    std::printf("\n");
    print_ratio(app, empty);
    print_ratio(app, request);
    print_target("signed out with a cached configuration", app, request, kSignedOutTarget);
    if (programs.size() > 3) {
        print_ratio(app_in, floor_in);
        // The middle run's requests, each with when it reached the server.
        for (const Program* p : {&floor_in, &app_in})
            if (!p->timelines.empty())
                std::printf(
                    "  requests of %s (ms after the first): %s\n", p->name,
                    qPrintable(p->timelines[p->timelines.size() / 2].join(QStringLiteral(", "))));
        print_target("signed in with a cached configuration, home with its data", app_in, floor_in,
                     kSignedInTarget);
    }
    int failures = 0;
    for (const Program* p : programs)
        failures += p->failures;
    return failures == 0 ? 0 : 1;
}
