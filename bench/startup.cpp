// Start-up benchmark: runs the app and its floors as child processes, interleaved, and prints
// wall time from spawn to exit and peak memory (both taken by bench_spawn). Signed out with
// the public configuration cached, against an empty window and a window that makes one
// request; signed in with the configuration cached, to home with its recent transactions
// shown, against a window that asks for the member and then the ledger and shows both
// replies. The signed-in runs need a key store (scripts/with-keyring); without one they are
// left out. A figure, never a test: a missed target does not fail the process.
#include "children.h"
#include "demo_member.h"
#include "support/devserver_process.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace zarnel::bench;

namespace {

constexpr int kDefaultRuns = 15;
constexpr int kWarmUpRequests = 5;

// Each launch within these ratios to its floor's time and peak memory.
struct Target {
    double time;
    double memory;
};
constexpr Target kSignedOutTarget{1.15, 1.2};
constexpr Target kSignedInTarget{1.2, 1.2};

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
        RunResult r = run_child(BENCH_SPAWN_BIN, p.argv, env_of(p), log_path);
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

double minimum(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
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
    const RunResult r = run_child(BENCH_SPAWN_BIN, app.argv, bench.env_of(app), bench.log_path);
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

void print_target(const char* what, const Program& app, const Program& floor, Target target) {
    const double time = median(app.ms) / median(floor.ms);
    const double memory = median(app.peak_mib) / median(floor.peak_mib);
    const bool pass = time <= target.time && memory <= target.memory;
    std::printf("target: %s within %.2fx its floor's time and %.2fx its peak memory: %s (time "
                "%.3fx, memory %.3fx)\n",
                what, target.time, target.memory, pass ? "met" : "MISSED", time, memory);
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
    const int runs = parse_runs(qapp, kDefaultRuns);
    if (runs < 0) {
        std::fprintf(stderr, "usage: bench_startup [--runs N]\n");
        return 2;
    }
    QTemporaryDir scratch;
    const QString runtime_dir = scratch.filePath(QStringLiteral("run"));
    const QString data_dir = scratch.filePath(QStringLiteral("app"));
    const QString member_dir = scratch.filePath(QStringLiteral("member"));
    if (!scratch.isValid() || !make_runtime_dir(runtime_dir) || !QDir().mkpath(data_dir) ||
        !QDir().mkpath(member_dir)) {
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
    const std::vector<std::string> env_with_bus = with_session_bus(env);
    const Bench bench{server, env, env_with_bus,
                      scratch.filePath(QStringLiteral("child.log")).toStdString()};
    std::printf("zarnel start-up: %d runs of each program, interleaved; server on port %d\n", runs,
                server.port());
    if (!prime_app(bench, app, data_dir)) return 1;

    const QString token = zarnel::bench::demo_token(server);
    const bool signed_in =
        !env_with_bus.empty() && !token.isEmpty() && prepare_signed_in(member_dir, data_dir, token);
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
