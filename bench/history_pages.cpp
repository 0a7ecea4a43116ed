// The ledger page with 10, 1 000 and 10 000 entries and the order history with
// 1 000 orders, built by the screens' own code from a reply already parsed:
// the time to the built page (a long ledger is built in runs between turns of
// the event loop, which are counted) and to the page on screen (laid out and
// painted once), and the heap the page holds. Prints figures; not a test. Offscreen.
#include "i18n/lang.h"
#include "logic/actions_orders.h"
#include "screens/orders/history.h"
#include "shell_rig.h"
#include "ui/builders.h"
#include "ui/style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <vector>

using namespace zarnel;

namespace {

constexpr double FRAME_BUDGET_MS = 167; // ten frames at 60 Hz
constexpr double GROWTH_LIMIT = 12;     // 10 times the entries, at most 12 times the cost

struct Figures {
    double build_ms;  // median: page frame and content built
    double screen_ms; // median: built, laid out and painted once
    double heap_kb;   // median: heap the page holds once on screen
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms_since(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

double heap_kb() {
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / 1024.0;
}

QJsonObject ledger_reply(int n) {
    static const char* kTypes[] = {"task", "ref", "sell", "adjust", "bonus"};
    QJsonArray entries;
    for (int i = 0; i < n; ++i) {
        const double amount = (i % 3 == 2 ? -1 : 1) * (12.5 + (i * 37) % 4000 / 7.0);
        entries.append(
            QJsonObject{{"amount", amount}, {"type", kTypes[i % 5]}, {"t", 1700000000 + i * 613}});
    }
    return {{"ok", true}, {"ledger", entries}};
}

QJsonObject orders_reply(int n) {
    static const char* kMethods[] = {"bkash",      "nagad",    "binance",
                                     "usdt_bep20", "usdt_pol", "usdt_trc20"};
    static const char* kStatus[] = {"done", "checking", "review", "failed", "cancelled", "pending"};
    QJsonArray buys;
    for (int i = 0; i < n; ++i) {
        QJsonObject o{{"id", 100000 + i},
                      {"method", kMethods[i % 6]},
                      {"time", 1700000000 + i * 900},
                      {"amount", 20 + (i * 53) % 400},
                      {"status", kStatus[i % 6]},
                      {"income", i % 6 == 0 ? 1.25 + i % 7 : 0}};
        if (i % 6 == 3) o.insert("reason", "Amount does not match");
        buys.append(o);
    }
    return {{"ok", true}, {"buys", buys}, {"sells", QJsonArray()}, {"waiting", 0}};
}

class Bench {
public:
    Bench() : history(rig.parts()) {}

    // Builds one page `runs` times with `fill`, each time on a fresh page
    // after the previous one is gone.
    Figures measure(int runs, const std::function<void()>& fill) {
        std::vector<double> build, screen, heap;
        for (int i = 0; i < runs; ++i) {
            drop_page();
            const double before = heap_kb();
            QElapsedTimer t;
            t.start();
            fill();
            build.push_back(ms_since(t));
            QCoreApplication::sendPostedEvents();
            rig.root.grab();
            screen.push_back(ms_since(t));
            heap.push_back(heap_kb() - before);
        }
        drop_page();
        return {median(build), median(screen), median(heap)};
    }

    void ledger(const QJsonObject& reply) {
        ui::Box* col = rig.pages.route_page(QStringLiteral("ledger"));
        history.show_ledger(col, proto::read_ledger(reply));
    }

    void orders(const QJsonObject& reply) {
        ui::Box* col = rig.pages.route_page(QStringLiteral("orders"));
        ui::utabs(col, {QStringLiteral("কিনুন"), QStringLiteral("বিক্রি")}, 0, {});
        history.show_orders(col, proto::read_orders(reply), false);
    }

private:
    void drop_page() {
        rig.pages.screen();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        malloc_trim(0);
    }

    bench::ShellRig rig;
    History history;
};

void print_row(const char* what, int n, const Figures& f) {
    std::printf("  %-22s %6d   build %8.2f ms   on screen %8.2f ms   %7.1f us/item   heap "
                "%9.0f KiB\n",
                what, n, f.build_ms, f.screen_ms, f.screen_ms * 1000.0 / n, f.heap_kb);
}

const char* yes_no(bool b) {
    return b ? "yes" : "NO";
}

void ledger_part(Bench& bench) {
    std::printf("Ledger page (median of the runs; offscreen window 450 x 800):\n");
    const QJsonObject r10 = ledger_reply(10), r1k = ledger_reply(1000), r10k = ledger_reply(10000);
    const Figures f10 = bench.measure(15, [&] { bench.ledger(r10); });
    const Figures f1k = bench.measure(9, [&] { bench.ledger(r1k); });
    const Figures f10k = bench.measure(5, [&] { bench.ledger(r10k); });
    print_row("ledger entries", 10, f10);
    print_row("ledger entries", 1000, f1k);
    print_row("ledger entries", 10000, f10k);
    const double time_ratio = f10k.screen_ms / f1k.screen_ms;
    const double heap_ratio = f10k.heap_kb / f1k.heap_kb;
    std::printf(
        "1 000 ledger entries built within %.0f ms: %s (%.1f ms); on screen: %s (%.1f ms)\n",
        FRAME_BUDGET_MS, yes_no(f1k.build_ms <= FRAME_BUDGET_MS), f1k.build_ms,
        yes_no(f1k.screen_ms <= FRAME_BUDGET_MS), f1k.screen_ms);
    std::printf("10 000 entries cost at most %.0f x 1 000: time %s (x%.2f), memory %s (x%.2f)\n",
                GROWTH_LIMIT, yes_no(time_ratio <= GROWTH_LIMIT), time_ratio,
                yes_no(heap_ratio <= GROWTH_LIMIT), heap_ratio);
}

void orders_part(Bench& bench) {
    std::printf("\nOrder history, buy tab (median of the runs):\n");
    const QJsonObject o1k = orders_reply(1000);
    print_row("orders", 1000, bench.measure(9, [&] { bench.orders(o1k); }));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::load_fonts();
    // "ledger" or "orders" runs that part alone (for a profiler).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    Bench bench;

    bench.measure(3, [&] { bench.ledger(ledger_reply(50)); }); // fonts, icons, caches
    if (only.isEmpty() || only == QLatin1String("ledger")) ledger_part(bench);
    if (only.isEmpty() || only == QLatin1String("orders")) orders_part(bench);
    return 0;
}
