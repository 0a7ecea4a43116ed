// What hostile answers cost: the real app against the local server, walking
// the pages of tests/support/hostile_tour.h with plain answers (the floor,
// measured in the same run) and with each hostile value. Per value it prints
// the slowest page (from the tap or route to the page built with its data
// and painted once, the answer's journey over loopback TLS included), the
// longest the interface froze on the way (the widest gap between turns of
// its event loop: reading the answers, building, laying out and painting)
// and the most heap the app held on any page, each against the plain walk,
// and whether the freeze and the heap stay within 100 ms and 50 MB of it.
// Prints figures; not a test. Offscreen; needs a session bus for the key
// store (scripts/with-keyring).
#include "support/hostile_tour.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <malloc.h>

using namespace zarnel;
using namespace zarnel::test;

namespace {

constexpr double TIME_MARGIN_MS = 100;
constexpr double HEAP_MARGIN_MB = 50;
constexpr int RUNS = 3;

double heap_mb() {
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

// The widest gap between turns of the event loop since the last reset: a
// timer due every millisecond, and the longest it waited.
class FreezeMeter {
public:
    FreezeMeter() {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] { turn(); });
        tick_.start();
    }
    void reset() {
        widest_ = 0;
        since_.start();
    }
    // Also the gap to now: the freeze may still be going on.
    double widest_ms() {
        turn();
        return widest_;
    }

private:
    void turn() {
        if (since_.isValid()) widest_ = std::max(widest_, since_.nsecsElapsed() / 1e6);
        since_.start();
    }
    QTimer tick_;
    QElapsedTimer since_;
    double widest_ = 0;
};

struct Cost {
    double slowest_ms = 0;
    QString slowest_page;
    double freeze_ms = 0;
    QString freeze_page;
    double heap_mb = 0; // the most held on a page, over what was held before the app started
    QString heap_page;
};

// Every walk for `v`, RUNS times: the run with the median slowest page, and the most heap held in
// any run.
Cost walk_cost(DevServer& server, const hostile::Values& v) {
    FreezeMeter freeze;
    std::vector<Cost> runs;
    for (int i = 0; i < RUNS; ++i) {
        server.resetBetweenTests();
        malloc_trim(0);
        const double floor = heap_mb();
        Cost c;
        const auto at_page = [&](AppRun&, const QString& page, double ms) {
            if (ms > c.slowest_ms) {
                c.slowest_ms = ms;
                c.slowest_page = page;
            }
            if (const double f = freeze.widest_ms(); f > c.freeze_ms) {
                c.freeze_ms = f;
                c.freeze_page = page;
            }
            if (const double h = heap_mb() - floor; h > c.heap_mb) {
                c.heap_mb = h;
                c.heap_page = page;
            }
        };
        hostile::Walk walk(server, at_page, [&] { freeze.reset(); });
        for (const QString& stopped :
             {walk.member_and_order_pages(v), walk.brand_pages(v), walk.wallet_pages(v),
              walk.content_pages(v), walk.signed_out_pages(v)})
            if (!stopped.isEmpty()) std::printf("  (a walk stopped: %s)\n", qPrintable(stopped));
        runs.push_back(c);
    }
    std::sort(runs.begin(), runs.end(),
              [](const Cost& a, const Cost& b) { return a.slowest_ms < b.slowest_ms; });
    Cost median = runs[runs.size() / 2];
    std::sort(runs.begin(), runs.end(),
              [](const Cost& a, const Cost& b) { return a.freeze_ms < b.freeze_ms; });
    median.freeze_ms = runs[runs.size() / 2].freeze_ms;
    median.freeze_page = runs[runs.size() / 2].freeze_page;
    for (const Cost& c : runs)
        if (c.heap_mb > median.heap_mb) {
            median.heap_mb = c.heap_mb;
            median.heap_page = c.heap_page;
        }
    return median;
}

// A word names the values to run alone; --help prints the options and stops, an unknown
// option is an error.
QString only_values(const QApplication& app) {
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Every page with hostile answers, against plain ones."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("word"),
                            QStringLiteral("Only the values whose name holds it."),
                            QStringLiteral("[word]"));
    p.process(app);
    if (p.positionalArguments().size() > 1) p.showHelp(2);
    return p.positionalArguments().value(0);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A word names the values to run alone (for a profiler): "65 537", "1e+300", ...
    const QString only = only_values(app);
    DevServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the local server did not start\n");
        return 1;
    }
    std::printf("Hostile answers, every page walked (median of %d runs for the time, the most "
                "heap of any):\n",
                RUNS);
    walk_cost(server, hostile::plain()); // fonts, icons, caches
    const Cost floor = walk_cost(server, hostile::plain());
    std::fflush(stdout);
    std::printf("  %-40s slowest page %7.1f ms (%s)   longest freeze %6.1f ms (%s)   heap %6.1f "
                "MB (%s)   (the floor)\n",
                "plain", floor.slowest_ms, qPrintable(floor.slowest_page), floor.freeze_ms,
                qPrintable(floor.freeze_page), floor.heap_mb, qPrintable(floor.heap_page));
    bool within = true;
    for (const auto& [name, v] : hostile::all_values()) {
        if (!name.contains(only)) continue;
        const Cost c = walk_cost(server, v);
        const double dt = c.slowest_ms - floor.slowest_ms, df = c.freeze_ms - floor.freeze_ms,
                     dm = c.heap_mb - floor.heap_mb;
        within = within && df <= TIME_MARGIN_MS && dm <= HEAP_MARGIN_MB;
        std::printf("  %-40s slowest page %7.1f ms (%s, floor %+6.1f)   longest freeze %6.1f ms "
                    "(%s, floor %+6.1f)   heap %6.1f MB (%s, floor %+5.1f)\n",
                    qPrintable(name), c.slowest_ms, qPrintable(c.slowest_page), dt, c.freeze_ms,
                    qPrintable(c.freeze_page), df, c.heap_mb, qPrintable(c.heap_page), dm);
    }
    std::printf("every value's longest freeze within %.0f ms and heap within %.0f MB of the plain "
                "walk: %s\n",
                TIME_MARGIN_MS, HEAP_MARGIN_MB, within ? "yes" : "NO");
    return 0;
}
