// The long lists, built by the screens' own code from a reply's text: the
// ledger, both tabs of the order history, the marketplace's open orders, the
// wallets, the team's members, the complaints, one complaint's thread and the
// notification inbox, each with 10, 1 000 and 10 000 entries (the first four
// also with 100 000, as before).
//
// Per list and size: the time from the reply's text to the first screen drawn
// (read into records the way the app reads a reply, built, laid out and
// painted once) and its ratio to the 10-entry case; the heap the page holds
// beyond the entries' own records; how many rows exist as widgets; one frame
// scrolled to the list's middle; and, at 10 000 entries, a fling at full
// speed from the top to the end, every frame scrolled, laid out and painted,
// with its slowest frame. The floor, measured in the same run, is the same
// page with no entries. Prints figures; not a test. Offscreen.
//
// `bench_list_pages ledger` (or any key of the table) runs one list alone.
#include "logic/actions_notifs.h"
#include "logic/actions_orders.h"
#include "logic/actions_support.h"
#include "logic/actions_team.h"
#include "logic/json_strict.h"
#include "logic/net.h"
#include "screens/orders/buy.h"
#include "screens/orders/history.h"
#include "screens/support/help.h"
#include "screens/support/support.h"
#include "screens/team/team.h"
#include "screens/wallets/wallets.h"
#include "shell_rig.h"
#include "ui/builders.h"
#include "ui/lazy_list.h"
#include "ui/style.h"
#include "ui/touch.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <vector>

using namespace zarnel;

namespace {

constexpr int SIZES[] = {10, 1000, 10000, 100000};
constexpr int FLING_SIZE = 10000;
constexpr double FRAME_MS = 1000.0 / 60;
constexpr double SCREEN_BUDGET_MS = 2 * FRAME_MS;
constexpr double SCREEN_RATIO = 1.5; // of the 10-entry case
constexpr double HEAP_BUDGET_KB = 2048;
constexpr int LAYOUT_TURNS = 6;

struct Figures {
    double check_ms = 0;  // the strict check of the reply's JSON text
    double parse_ms = 0;  // Qt's reader: the text to a JSON object
    double read_ms = 0;   // reply text to the typed records, as the app reads a reply (all three)
    double build_ms = 0;  // page frame and content built
    double screen_ms = 0; // built, laid out and painted once
    double scroll_ms = 0; // scrolled to the list's middle and painted
    double heap_kb = 0;   // heap the page holds once on screen, beyond the records
    int rows = 0;         // rows that exist as widgets on screen
    double reply_to_screen() const { return read_ms + screen_ms; }
};

struct Fling {
    int frames = 0;
    double worst_ms = 0;
    double median_ms = 0;
    int over_budget = 0; // frames over one frame's time
    bool reached_end = false;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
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

const char* const kStatus[] = {"done", "checking", "review", "failed", "cancelled", "pending"};

QByteArray orders_reply(int n) {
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

// The sell tab: orders paying into the member's wallets, and an amount waiting.
QByteArray sells_reply(int n) {
    QJsonArray sells;
    for (int i = 0; i < n; ++i)
        sells.append(QJsonObject{
            {"id", 200000 + i},
            {"method", kMethods[i % 6]},
            {"time", 1700000000 + i * 900},
            {"amount", 15 + (i * 29) % 300},
            {"status", kStatus[i % 6]},
            {"txid", QStringLiteral("REF%1").arg(i, 8, 10, QChar('0'))},
            {"wallet",
             QJsonObject{{"name", "Cash"}, {"type", "bkash"}, {"address", "01712345678"}}}});
    return text_of({{"ok", true}, {"buys", QJsonArray()}, {"sells", sells}, {"waiting", 35.25}});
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
        wallets.append(
            QJsonObject{{"id", i + 1},
                        {"type", kTypes[i % 4]},
                        {"name", QStringLiteral("Wallet %1").arg(i + 1)},
                        {"address", QStringLiteral("0171%1").arg(i, 7, 10, QChar('0'))}});
    return text_of(
        {{"id", 7}, {"email", "m@zarnel.test"}, {"wallets", wallets}, {"default_wallet", 1}});
}

QByteArray team_list_reply(int n) {
    QJsonArray members;
    for (int i = 0; i < n; ++i) {
        QJsonObject m{{"name", QStringLiteral("Member %1").arg(i + 1)},
                      {"uid", QStringLiteral("U%1").arg(100000 + i)},
                      {"level", 1 + i % 2},
                      {"joined", 1700000000 + i * 3600},
                      {"commission", 0.5 + i % 13},
                      {"orders", i % 40}};
        if (i % 3 != 2) {
            m.insert("bought", 20.0 + (i * 17) % 180);
            m.insert("active", i % 3 == 0);
        }
        members.append(m);
    }
    return text_of(
        {{"ok", true}, {"members", members}, {"min_active", 100}, {"show_active", true}});
}

QByteArray tickets_reply(int n) {
    QJsonArray tickets;
    for (int i = 0; i < n; ++i)
        tickets.append(QJsonObject{{"id", 300000 + i},
                                   {"subject", QStringLiteral("Order %1 not credited").arg(i + 1)},
                                   {"status", i % 4 == 3 ? "closed" : "open"},
                                   {"last", "We are checking the transfer with the payment team."},
                                   {"updated", 1700000000 + i * 777},
                                   {"from_admin", i % 3 == 0}});
    return text_of({{"ok", true}, {"tickets", tickets}});
}

QByteArray thread_reply(int n) {
    QJsonArray msgs;
    for (int i = 0; i < n; ++i)
        msgs.append(QJsonObject{
            {"from", i % 2 ? "admin" : "user"},
            {"text", i % 2 ? "Thank you, we have passed it on to the payment team."
                           : "I paid the order an hour ago and it is still not credited."},
            {"t", 1700000000 + i * 120}});
    return text_of(
        {{"ok", true},
         {"ticket",
          QJsonObject{{"subject", "Order not credited"}, {"status", "open"}, {"msgs", msgs}}}});
}

QByteArray notifs_reply(int n) {
    QJsonArray notifs;
    for (int i = 0; i < n; ++i)
        notifs.append(
            QJsonObject{{"title", QStringLiteral("Order %1 completed").arg(i + 1)},
                        {"body", "Your buy order is complete and the reward has been credited."},
                        {"t", 1700000000 + i * 450}});
    return text_of({{"ok", true}, {"notifs", notifs}});
}

// A reply's text as the app reads it: the strict check, then Qt's reader.
QJsonObject json_of(const QByteArray& text) {
    return parse_reply_body(text).value_or(QJsonObject());
}

class Bench {
public:
    Bench()
        : history(rig.parts()), market(rig.parts()), wallets(rig.parts()), team(rig.parts()),
          support(rig.parts()), help(rig.parts()) {}

    // A list's page: `read` turns the reply's text into what `show` puts on a page.
    struct Page {
        const char* key;
        const char* name;
        QByteArray (*reply)(int n);
        std::function<std::function<void()>(const QJsonObject& reply)> read;
        bool hundred_thousand = false; // also run with 100 000 entries
    };

    // `make` builds the page from the records `of` reads from the reply.
    template <typename Reply, typename Show>
    static std::function<std::function<void()>(const QJsonObject&)>
    reader(Reply (*of)(const QJsonObject&), Show make) {
        return [of, make](const QJsonObject& reply) {
            auto r = std::make_shared<Reply>(of(reply));
            return std::function<void()>([r, make] { make(*r); });
        };
    }

    std::vector<Page> pages() {
        std::vector<Page> out;
        out.push_back({"ledger", "ledger", ledger_reply,
                       reader(proto::read_ledger,
                              [this](const proto::LedgerReply& r) {
                                  history.show_ledger(route_page("ledger"), r);
                              }),
                       true});
        out.push_back({"orders", "order history, buy", orders_reply,
                       reader(proto::read_orders,
                              [this](const proto::OrdersReply& r) { history_tab(r, false); }),
                       true});
        out.push_back({"sells", "order history, sell", sells_reply,
                       reader(proto::read_orders,
                              [this](const proto::OrdersReply& r) { history_tab(r, true); })});
        out.push_back({"market", "marketplace", tasks_reply,
                       reader(proto::read_tasks,
                              [this](const proto::TasksReply& r) {
                                  market.show_tasks(route_page("buy"), r);
                              }),
                       true});
        out.push_back({"wallets", "wallets", me_reply,
                       [this](const QJsonObject& reply) {
                           // As a `me` answer is applied: the member, whole.
                           rig.session.apply_me(QJsonObject{{"user", reply}});
                           return std::function<void()>([this] { wallets.wallets(); });
                       },
                       true});
        out.push_back({"members", "team members", team_list_reply,
                       reader(proto::read_team_list, [this](const proto::TeamListReply& r) {
                           team.show_members(route_page("members"), r);
                       })});
        out.push_back({"tickets", "complaints", tickets_reply,
                       reader(proto::read_tickets, [this](const proto::TicketsReply& r) {
                           support.show_tickets(route_page("tickets"), r);
                       })});
        out.push_back({"thread", "a complaint's thread", thread_reply,
                       reader(proto::read_ticket_view, [this](const proto::TicketViewReply& r) {
                           ui::Box* col =
                               rig.pages.screen(QStringLiteral("অভিযোগ"), QStringLiteral("tickets"),
                                                QStringLiteral("tv"));
                           if (r.ticket) support.show_thread(col, QJsonValue(1), *r.ticket);
                       })});
        out.push_back({"notifs", "notifications", notifs_reply,
                       reader(proto::read_notifs, [this](const proto::NotifsReply& r) {
                           help.show_inbox(route_page("notifs"), r);
                       })});
        return out;
    }

    Figures measure(const Page& page, int n, int runs) {
        const QByteArray text = page.reply(n);
        std::vector<double> check, parse, read, build, screen, scroll, heap;
        int rows = 0;
        for (int i = 0; i < runs; ++i) {
            drop_page();
            QElapsedTimer t;
            t.start();
            // What the app does with a reply's body (parse_reply_body), in its two steps.
            const bool strict = json::is_strict_json(text);
            check.push_back(ms_since(t));
            QElapsedTimer step;
            step.start();
            const QJsonObject reply = strict && text.size() <= MAX_REPLY_BYTES
                                          ? QJsonDocument::fromJson(text).object()
                                          : QJsonObject();
            parse.push_back(ms_since(step));
            const std::function<void()> show = page.read(reply);
            read.push_back(ms_since(t));
            const double before = heap_kb();
            t.restart();
            show();
            build.push_back(ms_since(t));
            settle_layouts();
            rig.root.grab();
            screen.push_back(ms_since(t));
            heap.push_back(heap_kb() - before);
            t.restart();
            scroll_to_middle();
            scroll.push_back(ms_since(t));
            rows = built_rows();
        }
        drop_page();
        return {median(check),  median(parse),  median(read), median(build),
                median(screen), median(scroll), median(heap), rows};
    }

    // The page of `n` entries on screen, then flung at full speed from its top to its end:
    // each frame moves the page as far as a fling at its top speed moves it in one frame, then
    // runs what the event loop runs before the next frame: the layouts and the paint of what
    // changed, into the window's backing store.
    Fling fling(const Page& page, int n) {
        drop_page();
        page.read(json_of(page.reply(n)))();
        if (!expose_window()) return {};
        rig.clock.advance(1000); // the page's fade-in is over
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Fling f;
        QScrollBar* bar = page_bar();
        if (!bar) return f;
        const int step = std::max(1, int(ui::FLING_MAX * ui::canvas_scale() / 60));
        std::vector<double> frames;
        for (int guard = 0; guard < 10'000'000; ++guard) {
            const int before = bar->value();
            QElapsedTimer t;
            t.start();
            bar->setValue(before + step);
            QCoreApplication::sendPostedEvents();
            frames.push_back(ms_since(t));
            // The page grows while rows below the view are measured: the end is where a
            // frame no longer moves it.
            if (bar->value() == before) break;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        f.frames = int(frames.size());
        f.worst_ms = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
        f.median_ms = median(frames);
        f.over_budget = int(
            std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > FRAME_MS; }));
        f.reached_end = bar->value() == bar->maximum();
        drop_page();
        return f;
    }

private:
    ui::Box* route_page(const char* route) {
        return rig.pages.route_page(QString::fromLatin1(route));
    }

    void history_tab(const proto::OrdersReply& r, bool sell) {
        ui::Box* col = route_page("orders");
        ui::utabs(col, {QStringLiteral("কিনুন"), QStringLiteral("বিক্রি")}, sell ? 1 : 0, {});
        history.show_orders(col, r, sell);
    }

    QScrollBar* page_bar() {
        auto* sc = qobject_cast<QScrollArea*>(rig.root.page());
        return sc ? sc->verticalScrollBar() : nullptr;
    }

    // The window as the window system shows it, so that its frames paint into its backing
    // store; false when it never gets there.
    bool expose_window() {
        QElapsedTimer waited;
        waited.start();
        while (!(rig.root.windowHandle() && rig.root.windowHandle()->isExposed())) {
            if (waited.elapsed() > 5000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QCoreApplication::sendPostedEvents();
        return true;
    }

    // The turns of the event loop between the reply and the first frame: a part added to a shown
    // page is shown by a queued call, and a size it learns while shown reaches each enclosing
    // layout one turn later, up to the scroll area. One turn alone would paint the list at the
    // height it had before its rows were measured.
    static void settle_layouts() {
        for (int turn = 0; turn < LAYOUT_TURNS; ++turn)
            QCoreApplication::sendPostedEvents();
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
    Team team;
    Support support;
    Help help;
};

struct Row {
    const Bench::Page* page;
    Figures floor;
    std::vector<std::pair<int, Figures>> sizes;
    Fling fling;
};

void print_detail(const Row& row) {
    const Figures& floor = row.floor;
    std::printf("\n%s (median of the runs; offscreen window 450 x 800):\n", row.page->name);
    std::printf("  %7s   read %8.2f ms   built %7.2f ms   on screen %7.2f ms   scroll frame "
                "%6.2f ms   heap %8.0f KiB   (the floor: no entries)\n",
                "0", floor.read_ms, floor.build_ms, floor.screen_ms, floor.scroll_ms,
                floor.heap_kb);
    for (const auto& [n, f] : row.sizes)
        std::printf(
            "  %7d   read %8.2f ms (check %7.2f, parse %7.2f, records %7.2f)   built %7.2f ms"
            "   on screen %7.2f ms (floor +%6.2f)   scroll frame %6.2f ms   heap %8.0f KiB"
            " (floor +%6.0f)   rows built %3d%s\n",
            n, f.read_ms, f.check_ms, f.parse_ms, f.read_ms - f.check_ms - f.parse_ms, f.build_ms,
            f.screen_ms, f.screen_ms - floor.screen_ms, f.scroll_ms, f.heap_kb,
            f.heap_kb - floor.heap_kb, f.rows,
            f.rows == 0 ? "   (a reply over the 8 MiB cap: refused)" : "");
    std::fflush(stdout);
}

const Figures* at_size(const Row& row, int n) {
    for (const auto& [size, f] : row.sizes)
        if (size == n) return &f;
    return nullptr;
}

// One line per list and a verdict per target. "reply" is the reply's text to the first screen
// drawn: read as the app reads a reply, then built, laid out and painted; "list" is the part
// after the reading, from the typed records to the first screen.
void print_table(const std::vector<Row>& rows) {
    std::printf(
        "\nLong lists, ms to the first screen drawn (x the 10-entry case); heap held beyond "
        "the entries' records, KiB; a full-speed fling through 10 000 entries, its slowest "
        "frame ms (frames over %.1f ms / frames):\n",
        FRAME_MS);
    std::printf("%-21s %6s %14s %15s %8s | %6s %13s %13s | %6s %6s %6s | %18s\n", "list", "reply",
                "1 000", "10 000", "read 10k", "list", "1 000", "10 000", "heap", "1k", "10k",
                "fling 10 000");
    bool reply_within = true, list_within = true, heap_within = true;
    double worst_frame = 0;
    const auto cell = [](double v, double base) {
        char out[32];
        std::snprintf(out, sizeof out, "%6.1f (%4.2fx)", v, base > 0 ? v / base : 0);
        return std::string(out);
    };
    for (const Row& row : rows) {
        const Figures* f10 = at_size(row, 10);
        const Figures* f1k = at_size(row, 1000);
        const Figures* f10k = at_size(row, 10000);
        if (!f10 || !f1k || !f10k) continue;
        const double reply10 = f10->reply_to_screen(), list10 = f10->screen_ms;
        char fling[40];
        std::snprintf(fling, sizeof fling, "%6.1f (%d/%d)%s", row.fling.worst_ms,
                      row.fling.over_budget, row.fling.frames,
                      row.fling.reached_end ? "" : " !end");
        std::printf("%-21s %6.1f %14s %15s %8.1f | %6.1f %13s %13s | %6.0f %6.0f %6.0f | %18s\n",
                    row.page->name, reply10, cell(f1k->reply_to_screen(), reply10).c_str(),
                    cell(f10k->reply_to_screen(), reply10).c_str(), f10k->read_ms, list10,
                    cell(f1k->screen_ms, list10).c_str(), cell(f10k->screen_ms, list10).c_str(),
                    f10->heap_kb, f1k->heap_kb, f10k->heap_kb, fling);
        for (const Figures* f : {f10, f1k, f10k}) {
            reply_within = reply_within && f->reply_to_screen() <= SCREEN_BUDGET_MS &&
                           f->reply_to_screen() <= SCREEN_RATIO * reply10;
            list_within = list_within && f->screen_ms <= SCREEN_BUDGET_MS &&
                          f->screen_ms <= SCREEN_RATIO * list10;
            heap_within = heap_within && f->heap_kb <= HEAP_BUDGET_KB;
        }
        worst_frame = std::max(worst_frame, row.fling.worst_ms);
    }
    std::printf(
        "target: reply to the first screen within %.1f ms and %.1fx the 10-entry case: %s\n",
        SCREEN_BUDGET_MS, SCREEN_RATIO, reply_within ? "met" : "MISSED");
    std::printf("        the list's part (records to the first screen) alone: %s\n",
                list_within ? "met" : "MISSED");
    std::printf("target: heap beyond the entries' records under %.0f KiB: %s\n", HEAP_BUDGET_KB,
                heap_within ? "met" : "MISSED");
    std::printf("target: no fling frame over %.1f ms: %s (slowest %.1f ms)\n", FRAME_MS,
                worst_frame <= FRAME_MS ? "met" : "MISSED", worst_frame);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::load_fonts();
    // A key of the table runs that list alone (for a profiler); "--no-fling" leaves the flings
    // out; "--only-size N" measures that size alone, once or "--runs R" times (for callgrind).
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Long lists: reply to first screen, heap, fling."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("list"), QStringLiteral("Only this list (its key)."),
                            QStringLiteral("[list]"));
    const QCommandLineOption no_fling({QStringLiteral("no-fling")},
                                      QStringLiteral("Leave the flings out."));
    const QCommandLineOption size_opt({QStringLiteral("only-size")},
                                      QStringLiteral("Measure this size alone."),
                                      QStringLiteral("N"));
    const QCommandLineOption runs_opt({QStringLiteral("runs")},
                                      QStringLiteral("Runs of that size (1)."), QStringLiteral("R"),
                                      QStringLiteral("1"));
    p.addOptions({no_fling, size_opt, runs_opt});
    p.process(app);
    if (p.positionalArguments().size() > 1) p.showHelp(2);
    const QString only = p.positionalArguments().value(0);
    const bool flings = !p.isSet(no_fling);
    const int only_size = p.isSet(size_opt) ? p.value(size_opt).toInt() : -1;
    const int only_runs = std::max(1, p.value(runs_opt).toInt());
    Bench bench;
    const std::vector<Bench::Page> pages = bench.pages();
    bench.measure(pages[0], 50, 3); // fonts, icons, caches
    if (only_size >= 0) {
        for (const Bench::Page& page : pages)
            if (only.isEmpty() || only == QLatin1String(page.key))
                bench.measure(page, only_size, only_runs);
        return 0;
    }
    std::vector<Row> rows;
    for (const Bench::Page& page : pages) {
        if (!only.isEmpty() && only != QLatin1String(page.key)) continue;
        Row row{&page, bench.measure(page, 0, 9), {}, {}};
        for (int n : SIZES) {
            if (n > FLING_SIZE && !page.hundred_thousand) continue;
            row.sizes.emplace_back(n, bench.measure(page, n, n >= 100000 ? 3 : n >= 10000 ? 5 : 9));
        }
        print_detail(row);
        if (flings) row.fling = bench.fling(page, FLING_SIZE);
        rows.push_back(row);
    }
    print_table(rows);
    return 0;
}
