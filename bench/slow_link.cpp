// A slow link: the local server answers as over a phone's poor network (300 ms round trip,
// 1 Mbit/s; each new connection two round trips for its handshakes, each request one). Timed
// against the floor programs on the same link, interleaved, medians:
// - the cold launch to home, signed in with nothing cached, against `pub`, `me` and `ledger`
//   one after the other, each shown;
// - the warm launch, everything the cold one cached, against `me` then `ledger`;
// - a page visit (the orders list, from home), against one more request on the floor's open
//   connection.
// With each: the requests it made, the TLS connections it opened (and how many of them carried
// nothing), and the round trips in sequence: two for the handshake of a launch's first
// connection, then one for each wave of requests sent together. The launches run as child
// processes (bench_spawn; the key store through scripts/with-keyring), the page visit inside
// this process (the token kept in memory). A figure, never a test.
#include "children.h"
#include "demo_member.h"
#include "logic/net.h"
#include "shell/navigator.h"
#include "support/app_run.h"
#include "support/open_page.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace zarnel;
using namespace zarnel::bench;
using namespace zarnel::test;

namespace {

constexpr int kDefaultRuns = 5;
constexpr int kRoundTripMs = 300;
constexpr long long kRate = 125000; // bytes a second: 1 Mbit/s
constexpr double kTimeTarget = 1.1;
const QString kVisitRoute = QStringLiteral("orders");
const QString kVisitAction = QStringLiteral("orders");
const QByteArray kMemberSettings = "[a]\nref_done=true\nlang=\"\"\n";

// What one launch or visit cost on the link, as the server saw it.
struct Trip {
    double ms = 0;
    int requests = 0; // API requests and site files
    int handshakes = 0;
    int unused = 0; // connections that carried no request
    int waves = 0;  // groups of requests sent together, one round trip each
    bool new_connection_first = true;
    int in_sequence() const { return (new_connection_first ? 2 : 0) + waves; }
};

struct Series {
    explicit Series(const char* n) : name(n) {}
    const char* name;
    std::vector<Trip> trips;
    int failures = 0;

    Trip typical() const {
        Trip t = trips.empty() ? Trip{} : trips[trips.size() / 2];
        std::vector<double> ms;
        for (const Trip& x : trips)
            ms.push_back(x.ms);
        t.ms = median(ms);
        return t;
    }
};

bool clear_counts(const DevServer& server) {
    return server.clearLog() &&
           server.control(QStringLiteral("/control/files/log/clear")).value("ok").toBool() &&
           server.control(QStringLiteral("/control/connections/clear")).value("ok").toBool();
}

// Arrival times (ms) of everything the server answered since the counts were cleared.
std::vector<double> arrivals(const DevServer& server) {
    std::vector<double> t;
    for (const QJsonValue& e : server.log())
        t.push_back(e.toObject().value(QStringLiteral("t")).toDouble());
    const QJsonArray files = server.controlGet(QStringLiteral("/control/files/log"))
                                 .value(QStringLiteral("requests"))
                                 .toArray();
    for (const QJsonValue& e : files)
        t.push_back(e.toObject().value(QStringLiteral("t")).toDouble());
    std::sort(t.begin(), t.end());
    return t;
}

// Requests within half a round trip of the wave's first went out together.
int waves_of(const std::vector<double>& t) {
    int waves = 0;
    double start = -1e18;
    for (const double at : t)
        if (at - start > kRoundTripMs / 2.0) {
            ++waves;
            start = at;
        }
    return waves;
}

Trip counted(const DevServer& server, double ms) {
    const std::vector<double> t = arrivals(server);
    const QJsonObject c = server.controlGet(QStringLiteral("/control/connections"));
    Trip trip;
    trip.ms = ms;
    trip.requests = int(t.size());
    trip.handshakes = c.value(QStringLiteral("handshakes")).toInt();
    trip.unused = c.value(QStringLiteral("unused")).toInt();
    trip.waves = waves_of(t);
    return trip;
}

bool set_link(const DevServer& server, int rtt_ms, long long rate) {
    return server
        .control(QStringLiteral("/control/link"),
                 {{QStringLiteral("rtt_ms"), rtt_ms}, {QStringLiteral("rate"), double(rate)}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct Children {
    const DevServer& server;
    std::vector<std::string> env;
    std::string log_path;

    // One run of `argv`; `visit_from_log` takes the floor's own figure for its visit.
    void run(Series& s, const std::vector<std::string>& argv, bool visit_from_log = false) const {
        if (!clear_counts(server)) {
            ++s.failures;
            return;
        }
        const RunResult r = run_child(BENCH_SPAWN_BIN, argv, env, log_path);
        if (!r.ok) {
            ++s.failures;
            std::printf("a run of %s failed: %s\n%s\n", s.name, r.problem.c_str(),
                        log_tail(log_path).c_str());
            return;
        }
        double ms = r.ms;
        if (visit_from_log) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("visit ([0-9.]+)"))
                    .match(QString::fromStdString(log_tail(log_path)));
            if (!m.hasMatch()) {
                ++s.failures;
                return;
            }
            ms = m.captured(1).toDouble();
        }
        Trip trip = counted(server, ms);
        if (visit_from_log) {
            // The visit alone: its one request, over the connection the launch opened (a
            // handshake beyond the launch's one would show as a second).
            trip.requests -= 1;
            trip.handshakes -= 1;
            trip.waves -= 1;
            trip.new_connection_first = false;
        }
        s.trips.push_back(trip);
    }
};

// The page visit inside this process: home first, then the orders list, each time from
// home with nothing on the wire. Only the visit's own requests are counted.
void visit_pages(const DevServer& server, const QString& warm_dir, const QString& token, int runs,
                 Series& s) {
    AppRun run(server);
    run.memory.value = token;
    const QDir from(warm_dir);
    for (const QString& name : from.entryList(QDir::Files))
        QFile::copy(from.filePath(name), run.dir.filePath(name));
    QString complete;
    run.start();
    QObject::connect(&run.app->root(), &Root::page_complete, qApp,
                     [&](QWidget*, const QString& name) { complete = name; });
    const auto wait_for = [&](const QString& page) {
        return wait_real([&] { return complete == page; }, 30000) &&
               wait_real([&] { return run.app->net().in_flight() == 0; }, 30000);
    };
    if (!wait_for(QStringLiteral("home"))) {
        ++s.failures;
        return;
    }
    for (int i = 0; i < runs; ++i) {
        if (!clear_counts(server)) break;
        complete.clear();
        QElapsedTimer t;
        t.start();
        open_page(run.app->nav(), kVisitRoute);
        if (!wait_real([&] { return complete == kVisitRoute; }, 30000)) {
            ++s.failures;
            continue;
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        wait_real([&] { return run.app->net().in_flight() == 0; }, 30000);
        Trip trip = counted(server, ms);
        trip.new_connection_first = false;
        s.trips.push_back(trip);
        complete.clear();
        run.app->nav().go(nav::routes::home);
        wait_for(QStringLiteral("home"));
    }
}

void print_row(const Series& s) {
    const Trip t = s.typical();
    std::printf("%-34s %9.0f %9d %11d %7d %11d %5zu/%zu\n", s.name, t.ms, t.requests, t.handshakes,
                t.unused, t.in_sequence(), s.trips.size(), s.trips.size() + size_t(s.failures));
}

// The app against its floor: no connection that carries nothing, no round trip in sequence
// beyond the floor's, and the time within its ratio.
bool print_target(const char* what, const Series& app, const Series& floor) {
    const Trip a = app.typical();
    const Trip f = floor.typical();
    const double ratio = f.ms > 0 ? a.ms / f.ms : 0;
    const bool trips = a.unused == 0 && a.in_sequence() <= f.in_sequence();
    const bool time = ratio > 0 && ratio <= kTimeTarget;
    std::printf("target: %s needs no round trip in sequence and no connection beyond its floor's "
                "that carries nothing: %s (%d round trips in sequence against %d; %d "
                "handshakes against %d, %d unused)\n",
                what, trips ? "met" : "MISSED", a.in_sequence(), f.in_sequence(), a.handshakes,
                f.handshakes, a.unused);
    std::printf("target: %s within %.1fx its floor's time: %s (%.0f against %.0f ms, %.2fx)\n",
                what, kTimeTarget, time ? "met" : "MISSED", a.ms, f.ms, ratio);
    return trips && time;
}

// `--app PATH` runs another build of the app (an earlier one, to compare).
struct Options {
    int runs = kDefaultRuns; // -1: not a number of runs
    std::string app = BENCH_APP_BIN;
};

// --runs N and --app PATH; --help prints the options and stops, an unknown option is an error.
Options read_options(const QApplication& app) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("The app over a slow link."));
    p.addHelpOption();
    const QCommandLineOption runs({QStringLiteral("runs")},
                                  QStringLiteral("Runs of each program (%1).").arg(kDefaultRuns),
                                  QStringLiteral("N"), QString::number(kDefaultRuns));
    const QCommandLineOption bin({QStringLiteral("app")}, QStringLiteral("The app to run."),
                                 QStringLiteral("PATH"));
    p.addOptions({runs, bin});
    p.process(app);
    Options o;
    bool ok = false;
    const int n = p.value(runs).toInt(&ok);
    o.runs = ok && n > 0 ? n : -1;
    if (p.isSet(bin)) o.app = p.value(bin).toStdString();
    return o;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const Options options = read_options(qapp);
    const int runs = options.runs;
    if (runs < 0) {
        std::fprintf(stderr, "usage: bench_slow_link [--runs N] [--app PATH]\n");
        return 2;
    }
    QTemporaryDir scratch;
    const QString runtime_dir = scratch.filePath(QStringLiteral("run"));
    DevServer server;
    if (!scratch.isValid() || !make_runtime_dir(runtime_dir) || !server.start(true, true)) {
        std::fprintf(stderr, "cannot prepare the run\n");
        return 1;
    }
    const QString token = demo_token(server);
    const std::vector<std::string> env = with_session_bus(child_environment(runtime_dir));
    if (token.isEmpty() || env.empty()) {
        std::fprintf(stderr, "the launches need the demo member and a key store (run under "
                             "scripts/with-keyring)\n");
        return 1;
    }
    const std::string base = server.baseUrl().toStdString();
    const std::string ca = server.caFile().toStdString();
    const std::string app_bin = options.app;
    const auto app_in = [&](const QString& dir) {
        return std::vector<std::string>{app_bin,
                                        "--base-url",
                                        base,
                                        "--site-url",
                                        server.siteUrl().toStdString(),
                                        "--ca-file",
                                        ca,
                                        "--data-dir",
                                        dir.toStdString(),
                                        "--exit-on-page",
                                        "home"};
    };
    const auto floor = [&](const char* actions, std::vector<std::string> more = {}) {
        std::vector<std::string> a{BENCH_FLOOR_REQUEST_BIN,
                                   "--base-url",
                                   base,
                                   "--ca-file",
                                   ca,
                                   "--actions",
                                   actions,
                                   "--token",
                                   token.toStdString()};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    // A cold data directory per run: the member's settings and token, nothing cached.
    int cold_made = 0;
    const auto cold_dir = [&] {
        const QString dir = scratch.filePath(QStringLiteral("cold%1").arg(cold_made++));
        const bool ok = QDir().mkpath(dir) &&
                        write_file(QDir(dir).filePath(QStringLiteral("s.cfg")), kMemberSettings) &&
                        store_token(dir, token);
        return ok ? dir : QString();
    };
    const Children children{server, env,
                            scratch.filePath(QStringLiteral("child.log")).toStdString()};
    if (!set_link(server, kRoundTripMs, kRate)) return 1;
    std::printf("A slow link: %d ms round trip, %lld bytes a second (1 Mbit/s); %d runs of each, "
                "interleaved, medians\n",
                kRoundTripMs, kRate, runs);

    // The warm launches start from what the first cold launch cached.
    const QString warm_dir = cold_dir();
    Series app_cold{"zarnel, cold launch to home"}, floor_cold{"floor: pub, me, ledger"};
    Series app_warm{"zarnel, warm launch to home"}, floor_warm{"floor: me, ledger"};
    Series app_visit{"zarnel, the orders page from home"}, floor_visit{"floor: one more request"};
    if (warm_dir.isEmpty()) return 1;
    children.run(app_cold, app_in(warm_dir));
    for (int round = 0; round < runs; ++round) {
        const QString dir = cold_dir();
        if (round > 0 && !dir.isEmpty()) children.run(app_cold, app_in(dir));
        children.run(floor_cold, floor("pub,me,ledger"));
        children.run(app_warm, app_in(warm_dir));
        children.run(floor_warm, floor("me,ledger"));
        children.run(floor_visit, floor("me", {"--visit", kVisitAction.toStdString()}), true);
    }
    visit_pages(server, warm_dir, token, runs, app_visit);
    set_link(server, 0, 0);

    std::printf("\n%-34s %9s %9s %11s %7s %11s %7s\n", "", "median ms", "requests", "handshakes",
                "unused", "round trips", "ok");
    std::printf("%-34s %9s %9s %11s %7s %11s\n", "", "", "", "", "", "in sequence");
    for (const Series* s :
         {&app_cold, &floor_cold, &app_warm, &floor_warm, &app_visit, &floor_visit})
        print_row(*s);
    std::printf("\n");
    print_target("the cold launch", app_cold, floor_cold);
    print_target("the warm launch", app_warm, floor_warm);
    print_target("the page visit", app_visit, floor_visit);
    int failures = 0;
    for (const Series* s :
         {&app_cold, &floor_cold, &app_warm, &floor_warm, &app_visit, &floor_visit})
        failures += s->failures;
    return failures == 0 ? 0 : 1;
}
