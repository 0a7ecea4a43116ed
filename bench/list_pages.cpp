// The long lists: the ledger, the order history (buy tab), the marketplace's
// open orders and the wallets, each with 10, 1 000, 10 000 and 100 000
// entries, built by the screens' own code. Per size it prints the time to
// read the reply (JSON text to records), to the built page, and to the page
// on screen (laid out and painted once); the heap the page holds; how many
// rows exist as widgets; and one frame of scrolling to the middle of the
// list and painting it. The floor, measured in the same run, is the same
// page with no entries. Prints figures; not a test. Offscreen.
#include "i18n/lang.h"
#include "logic/actions_orders.h"
#include "screens/orders/buy.h"
#include "screens/orders/history.h"
#include "screens/wallets/wallets.h"
#include "shell_rig.h"
#include "ui/builders.h"
#include "ui/lazy_list.h"
#include "ui/style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <vector>

using namespace zarnel;

namespace {

constexpr int SIZES[] = {10, 1000, 10000, 100000};
constexpr double FRAME_BUDGET_MS = 167; // ten frames at 60 Hz

struct Figures {
    double read_ms = 0;   // JSON text to the typed records
    double build_ms = 0;  // page frame and content built
    double screen_ms = 0; // built, laid out and painted once
    double scroll_ms = 0; // scrolled to the list's middle and painted
    double heap_kb = 0;   // heap the page holds once on screen
    int rows = 0;         // rows that exist as widgets on screen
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

const char* const kMethods[] = {"bkash",      "nagad",    "binance",
                                "usdt_bep20", "usdt_pol", "usdt_trc20"};

QByteArray text_of(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray ledger_reply(int n) {
    static const char* kTypes[] = {"task", "ref", "sell", "adjust", "bonus"};
    QJsonArray entries;
    for (int i = 0; i < n; ++i) {
        const double amount = (i % 3 == 2 ? -1 : 1) * (12.5 + (i * 37) % 4000 / 7.0);
        entries.append(
            QJsonObject{{"amount", amount}, {"type", kTypes[i % 5]}, {"t", 1700000000 + i * 613}});
    }
    return text_of({{"ok", true}, {"ledger", entries}});
}

QByteArray orders_reply(int n) {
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
    return text_of({{"ok", true}, {"buys", buys}, {"sells", QJsonArray()}, {"waiting", 0}});
}

// Open orders of the first size class (below 50), as the marketplace opens on.
QByteArray tasks_reply(int n) {
    QJsonArray open;
    for (int i = 0; i < n; ++i)
        open.append(QJsonObject{{"id", 500000 + i},
                                {"method", kMethods[i % 6]},
                                {"amount", 10 + i % 39},
                                {"reward", 0.4 + (i % 9) / 10.0}});
    const QJsonObject limit{{"tasks", 20}, {"used_tasks", 3}, {"amount", 500}, {"used_amount", 60}};
    return text_of({{"ok", true}, {"mine", QJsonArray()}, {"open", open}, {"limit", limit}});
}

QByteArray me_reply(int n) {
    static const char* kTypes[] = {"bkash", "nagad", "binance", "usdt_trc20"};
    QJsonArray wallets;
    for (int i = 0; i < n; ++i)
        wallets.append(QJsonObject{{"id", i + 1},
                                   {"type", kTypes[i % 4]},
                                   {"name", QStringLiteral("Wallet %1").arg(i + 1)},
                                   {"address", QStringLiteral("0171%1").arg(i, 7, 10, QChar('0'))}});
    return text_of({{"id", 7}, {"email", "m@zarnel.test"}, {"wallets", wallets},
                    {"default_wallet", 1}});
}

class Bench {
public:
    Bench() : history(rig.parts()), market(rig.parts()), wallets(rig.parts()) {}

    // A list's page: `read` turns the reply's text into what `show` puts on a page.
    struct Page {
        const char* name;
        QByteArray (*reply)(int n);
        std::function<std::function<void()>(const QByteArray& text)> read;
    };

    Page ledger_page() {
        return {"ledger", ledger_reply, [this](const QByteArray& text) {
                    auto r = std::make_shared<proto::LedgerReply>(proto::read_ledger(json_of(text)));
                    return std::function<void()>([this, r] {
                        history.show_ledger(rig.pages.route_page(QStringLiteral("ledger")), *r);
                    });
                }};
    }
    Page orders_page() {
        return {"order history", orders_reply, [this](const QByteArray& text) {
                    auto r = std::make_shared<proto::OrdersReply>(proto::read_orders(json_of(text)));
                    return std::function<void()>([this, r] {
                        ui::Box* col = rig.pages.route_page(QStringLiteral("orders"));
                        ui::utabs(col, {QStringLiteral("কিনুন"), QStringLiteral("বিক্রি")}, 0, {});
                        history.show_orders(col, *r, false);
                    });
                }};
    }
    Page market_page() {
        return {"marketplace", tasks_reply, [this](const QByteArray& text) {
                    auto r = std::make_shared<proto::TasksReply>(proto::read_tasks(json_of(text)));
                    return std::function<void()>([this, r] {
                        market.show_tasks(rig.pages.route_page(QStringLiteral("buy")), *r);
                    });
                }};
    }
    Page wallets_page() {
        return {"wallets", me_reply, [this](const QByteArray& text) {
                    rig.session.me = json_of(text);
                    return std::function<void()>([this] { wallets.wallets(); });
                }};
    }

    Figures measure(const Page& page, int n, int runs) {
        const QByteArray text = page.reply(n);
        std::vector<double> read, build, screen, scroll, heap;
        int rows = 0;
        for (int i = 0; i < runs; ++i) {
            drop_page();
            QElapsedTimer t;
            t.start();
            const std::function<void()> show = page.read(text);
            read.push_back(ms_since(t));
            const double before = heap_kb();
            t.restart();
            show();
            build.push_back(ms_since(t));
            QCoreApplication::sendPostedEvents();
            rig.root.grab();
            screen.push_back(ms_since(t));
            heap.push_back(heap_kb() - before);
            t.restart();
            scroll_to_middle();
            scroll.push_back(ms_since(t));
            rows = built_rows();
        }
        drop_page();
        return {median(read), median(build), median(screen), median(scroll), median(heap), rows};
    }

private:
    static QJsonObject json_of(const QByteArray& text) {
        return QJsonDocument::fromJson(text).object();
    }

    QScrollBar* page_bar() {
        auto* sc = qobject_cast<QScrollArea*>(rig.root.page());
        return sc ? sc->verticalScrollBar() : nullptr;
    }

    // One frame of a member's scroll: the page moved to the list's middle, laid out and painted.
    void scroll_to_middle() {
        if (QScrollBar* bar = page_bar()) bar->setValue(bar->maximum() / 2);
        QCoreApplication::sendPostedEvents();
        rig.root.grab();
    }

    int built_rows() {
        int rows = 0;
        if (QWidget* page = rig.root.page())
            for (auto* list : page->findChildren<ui::LazyList*>())
                rows += int(list->built_rows().size());
        return rows;
    }

    void drop_page() {
        rig.pages.screen();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        malloc_trim(0);
    }

    bench::ShellRig rig;
    History history;
    Market market;
    Wallets wallets;
};

void print_row(int n, const Figures& f, const Figures& floor) {
    std::printf("  %7d   read %8.2f ms   built %7.2f ms   on screen %7.2f ms (floor +%6.2f)   "
                "scroll frame %6.2f ms   heap %8.0f KiB (floor +%6.0f)   rows built %3d\n",
                n, f.read_ms, f.build_ms, f.screen_ms, f.screen_ms - floor.screen_ms, f.scroll_ms,
                f.heap_kb, f.heap_kb - floor.heap_kb, f.rows);
}

void run_page(Bench& bench, const Bench::Page& page) {
    std::printf("\n%s (median of the runs; offscreen window 450 x 800):\n", page.name);
    const Figures floor = bench.measure(page, 0, 9);
    std::printf("  %7s   read %8.2f ms   built %7.2f ms   on screen %7.2f ms   scroll frame "
                "%6.2f ms   heap %8.0f KiB   (the floor: no entries)\n",
                "0", floor.read_ms, floor.build_ms, floor.screen_ms, floor.scroll_ms,
                floor.heap_kb);
    double worst = 0;
    for (int n : SIZES) {
        const Figures f = bench.measure(page, n, n >= 100000 ? 3 : n >= 10000 ? 5 : 9);
        print_row(n, f, floor);
        worst = std::max({worst, f.screen_ms, f.scroll_ms});
    }
    std::printf("  every size on screen and scrolled within %.0f ms: %s (slowest %.2f ms)\n",
                FRAME_BUDGET_MS, worst <= FRAME_BUDGET_MS ? "yes" : "NO", worst);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::load_fonts();
    // "ledger", "orders", "market" or "wallets" runs that page alone (for a profiler).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    Bench bench;
    const std::pair<const char*, Bench::Page> pages[] = {{"ledger", bench.ledger_page()},
                                                          {"orders", bench.orders_page()},
                                                          {"market", bench.market_page()},
                                                          {"wallets", bench.wallets_page()}};
    bench.measure(pages[0].second, 50, 3); // fonts, icons, caches
    for (const auto& [key, page] : pages)
        if (only.isEmpty() || only == QLatin1String(key)) run_page(bench, page);
    return 0;
}
