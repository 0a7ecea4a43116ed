// The long lists, built by the screens' own code from a reply's text: the
// ledger, both tabs of the order history, the marketplace's open orders, the
// wallets, the team's members, the complaints, one complaint's thread, the
// notification inbox, the picture chooser, the articles, the questions, the
// administrator's devices and the missions, each with 10, 1 000 and 10 000
// entries (all but four also with 100 000).
//
// Per list and size: the time from the reply's text to the first screen drawn
// (read into records the way the app reads a reply, built, laid out and
// painted once), the interface thread's part of it (a large reply is read on
// the worker) and their ratios to the 10-entry case; the heap the page holds
// beyond the entries' own records; how many rows exist as widgets; one frame
// scrolled to the list's middle; and, at 10 000 entries, a fling at full
// speed from the top to the end, every frame scrolled, laid out and painted,
// with its slowest frame. The floor, measured in the same run, is the same
// page with no entries. First, where reading a reply on the worker starts to
// cost the interface thread less than reading it there. Prints figures; not a
// test. Offscreen.
//
// `bench_list_pages ledger` (or any key of the table) runs one list alone.
#include "fling.h"
#include "logic/actions_missions.h"
#include "logic/actions_notifs.h"
#include "logic/actions_orders.h"
#include "logic/actions_security.h"
#include "logic/actions_support.h"
#include "logic/actions_team.h"
#include "logic/json_reply.h"
#include "logic/net.h"
#include "screens/account/devices.h"
#include "screens/account/profile.h"
#include "screens/orders/buy.h"
#include "screens/orders/history.h"
#include "screens/support/help.h"
#include "screens/support/support.h"
#include "screens/team/missions.h"
#include "screens/team/team.h"
#include "screens/wallets/wallets.h"
#include "shell/launch.h"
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
#include <ctime>
#include <functional>
#include <malloc.h>
#include <qcoro/qcorotask.h>
#include <tuple>
#include <vector>

using namespace zarnel;

namespace {

constexpr int SIZES[] = {10, 1000, 10000, 100000};
constexpr int FLING_SIZE = 10000;
constexpr double FRAME_MS = 1000.0 / 60;
constexpr double SCREEN_BUDGET_MS = FRAME_MS;
constexpr double SCREEN_RATIO = 1.5; // of the 10-entry case
constexpr double HEAP_BUDGET_KB = 2048;
constexpr int LAYOUT_TURNS = 6;

struct Figures {
    double read_ms = 0;    // reply text to the typed records, as the app reads a reply
    double ui_read_ms = 0; // the interface thread's CPU time in that
    double build_ms = 0;   // page frame and content built
    double screen_ms = 0;  // built, laid out and painted once
    double scroll_ms = 0;  // scrolled to the list's middle and painted
    double heap_kb = 0;    // heap the page holds once on screen, beyond the records
    int rows = 0;          // rows that exist as widgets on screen
    double reply_to_screen() const { return read_ms + screen_ms; }
    // The interface thread's part: its share of the reading, then the list's part.
    double ui_part() const { return ui_read_ms + screen_ms; }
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

// CPU time of the calling thread: what the interface thread spends, without the
// time it waits for the worker.
double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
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

// The member's configuration with `n` entries in its list `key`, each made by `entry`.
QByteArray cfg_list_reply(const char* key, int n, QJsonObject (*entry)(int i)) {
    QJsonArray list;
    for (int i = 0; i < n; ++i)
        list.append(entry(i));
    return text_of({{"cfg", QJsonObject{{key, list}}}});
}

QByteArray avatars_reply(int n) {
    return cfg_list_reply("avatars", n, [](int i) {
        return QJsonObject{{"id", QString::number(i + 1)}, {"url", ""}};
    });
}

QByteArray articles_reply(int n) {
    return cfg_list_reply("articles", n, [](int i) {
        return QJsonObject{{"title", QStringLiteral("Article %1").arg(i + 1)},
                           {"body", "Pay only to the address the order shows."}};
    });
}

QByteArray faq_reply(int n) {
    return cfg_list_reply("faq", n, [](int i) {
        return QJsonObject{{"q", QStringLiteral("Question %1?").arg(i + 1)},
                           {"a", "Tap Buy and follow the steps."}};
    });
}

// One account an address, kept small: 100 000 of them stay under the 8 MiB cap.
QByteArray devices_reply(int n) {
    QJsonArray ips;
    for (int i = 0; i < n; ++i)
        ips.append(QJsonObject{
            {"ip", QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255)},
            {"count", 1},
            {"accounts",
             QJsonArray{QJsonObject{{"id", i + 1}, {"email", QStringLiteral("m%1@z.t").arg(i)}}}}});
    return text_of({{"ok", true}, {"tracked", n}, {"total", n}, {"self", 1}, {"ips", ips}});
}

QByteArray missions_reply(int n) {
    QJsonArray missions;
    for (int i = 0; i < n; ++i)
        missions.append(QJsonObject{{"id", i + 1},
                                    {"title", QStringLiteral("Mission %1").arg(i + 1)},
                                    {"reward", 1},
                                    {"target", 10},
                                    {"progress", i % 12}});
    return text_of({{"ok", true}, {"missions", missions}});
}

// A reply's text read as Net::api reads it, with `then` as the action's reader: on this thread,
// or on the reader's worker and handed back, while this thread waits in its event loop as the
// app's interface thread would.
std::optional<QJsonObject> read_as_the_app(ReplyReader& reader, const QByteArray& text,
                                           ReplyReader::Then then = {}) {
    std::optional<QJsonObject> record;
    bool done = false;
    auto wait = [](ReplyReader& r, QByteArray t, ReplyReader::Then then,
                   std::optional<QJsonObject>& out, bool& flag) -> QCoro::Task<> {
        out = co_await r.read(std::move(t), std::move(then));
        flag = true;
    };
    QCoro::Task<> reading = wait(reader, text, std::move(then), record, done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return record;
}

constexpr int THRESHOLD_RUNS = 51;
constexpr int THRESHOLD_ENTRIES[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048};

// Ledger replies of growing size, each read by the interface thread itself and by the worker:
// the interface thread's CPU time both ways, and the worker's wall time until the records are
// handed back. Handing over costs the interface thread about the same at any size, more when it
// has to sleep until the worker is done; from the size where reading costs it more than the
// dearest hand-over seen, the worker is the cheaper for it whatever the wait.
// READ_ON_WORKER_BYTES should lie about there.
void print_threshold() {
    ReplyReader itself(MAX_REPLY_BYTES);
    ReplyReader worker(0);
    const ReplyReader::Then ledger = [](const QJsonObject& r) {
        (void)proto::read_ledger(r);
        return reply_envelope(r);
    };
    read_as_the_app(worker, ledger_reply(1), ledger); // the worker's thread started
    std::printf("Reading a ledger reply into its records, median of %d: the interface thread's "
                "CPU ms when it reads the reply itself, and when the worker reads it (with the "
                "wall ms until handed back):\n",
                THRESHOLD_RUNS);
    std::printf("%9s %8s | %9s | %11s %12s\n", "bytes", "entries", "itself", "worker: ui",
                "worker: wall");
    std::vector<std::tuple<qsizetype, double, double>> sizes; // bytes, itself, worker: ui
    for (int n : THRESHOLD_ENTRIES) {
        const QByteArray text = ledger_reply(n);
        std::vector<double> own, ui, wall;
        // The records outlive the clock: freeing them costs the same either way.
        for (int run = 0; run < THRESHOLD_RUNS; ++run) {
            double cpu = thread_cpu_ms();
            const std::optional<QJsonObject> read_here = read_as_the_app(itself, text, ledger);
            own.push_back(thread_cpu_ms() - cpu);
            QElapsedTimer t;
            t.start();
            cpu = thread_cpu_ms();
            const std::optional<QJsonObject> read_there = read_as_the_app(worker, text, ledger);
            ui.push_back(thread_cpu_ms() - cpu);
            wall.push_back(ms_since(t));
        }
        sizes.emplace_back(text.size(), median(own), median(ui));
        std::printf("%9lld %8d | %9.4f | %11.4f %12.4f\n", (long long)text.size(), n, median(own),
                    median(ui), median(wall));
    }
    double dearest = 0;
    for (const auto& [bytes, own_ms, ui_ms] : sizes)
        dearest = std::max(dearest, ui_ms);
    qsizetype even = -1;
    for (const auto& [bytes, own_ms, ui_ms] : sizes)
        if (even < 0 && own_ms > dearest) even = bytes;
    std::printf("the dearest hand-over cost the interface thread %.4f ms; reading cost it more "
                "from %lld bytes on; replies over READ_ON_WORKER_BYTES = %lld bytes are read on "
                "the worker\n",
                dearest, (long long)even, (long long)READ_ON_WORKER_BYTES);
    std::fflush(stdout);
}

class Bench {
public:
    Bench()
        : history(rig.parts()), market(rig.parts()), wallets(rig.parts()), team(rig.parts()),
          support(rig.parts()), help(rig.parts()),
          launch(LaunchParts{rig.session, rig.net, rig.busy, rig.clock, rig.root, rig.updater,
                             rig.nav, rig.pages, rig.flows}),
          profile(rig.parts(), launch), devices(rig.parts()), missions(rig.parts()) {}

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
        // The session is the interface thread's: the reply becomes the member's records there.
        out.push_back({"wallets", "wallets", me_reply,
                       [this](const QJsonObject& reply) {
                           return std::function<void()>([this, reply] {
                               // As a `me` answer is applied: the member, whole.
                               rig.session.apply_me(QJsonObject{{"user", reply}});
                               wallets.wallets();
                           });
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
        out.push_back({"avatars", "picture chooser", avatars_reply,
                       from_cfg([this] { profile.avatar_ui(); }), true});
        out.push_back({"articles", "articles", articles_reply,
                       from_cfg([this] { help.articles_ui(); }), true});
        out.push_back({"faq", "questions", faq_reply, from_cfg([this] { help.faq_ui(); }), true});
        out.push_back({"devices", "devices, administrator", devices_reply,
                       reader(proto::read_admin_devices,
                              [this](const proto::AdminDevicesReply& r) {
                                  ui::Box* col = route_page("devices");
                                  devices.show_admin(ui::vb(col, PAGE_SPACING), r);
                              }),
                       true});
        out.push_back({"missions", "missions", missions_reply,
                       reader(proto::read_missions,
                              [this](const proto::MissionsReply& r) {
                                  missions.show_list(route_page("missions"), r);
                              }),
                       true});
        return out;
    }

    // The page's records read from the reply's text as Net::api reads a reply with the action's
    // reader (a reply it refuses reads as an empty one): what puts them on a page.
    std::function<void()> read_reply(const Page& page, const QByteArray& text) {
        auto show = std::make_shared<std::function<void()>>();
        const std::optional<QJsonObject> record =
            read_as_the_app(replies, text, [&page, show](const QJsonObject& reply) {
                *show = page.read(reply);
                return reply_envelope(reply);
            });
        return record ? *show : page.read(QJsonObject());
    }

    Figures measure(const Page& page, int n, int runs) {
        const QByteArray text = page.reply(n);
        std::vector<double> read, ui_read, build, screen, scroll, heap;
        int rows = 0;
        for (int i = 0; i < runs; ++i) {
            drop_page();
            QElapsedTimer t;
            t.start();
            const double cpu = thread_cpu_ms();
            const std::function<void()> show = read_reply(page, text);
            read.push_back(ms_since(t));
            ui_read.push_back(thread_cpu_ms() - cpu);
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
        return {median(read),   median(ui_read), median(build), median(screen),
                median(scroll), median(heap),    rows};
    }

    // The page of `n` entries on screen, then flung at full speed from its top to its end.
    Fling fling(const Page& page, int n) {
        drop_page();
        read_reply(page, page.reply(n))();
        if (!expose_window()) return {};
        rig.clock.advance(1000); // the page's fade-in is over
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Fling f;
        QScrollBar* bar = page_bar();
        if (!bar) return f;
        const bench::FlingFrames frames = bench::fling_to_end(bar);
        f.frames = int(frames.ms.size());
        f.worst_ms = frames.worst();
        f.median_ms = median(frames.ms);
        f.over_budget = frames.over(FRAME_MS);
        f.reached_end = frames.reached_end;
        drop_page();
        return f;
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

private:
    // A page drawn from the member's configuration, which the reply replaces. The session is the
    // interface thread's: the reply becomes the member's records there.
    std::function<std::function<void()>(const QJsonObject&)> from_cfg(std::function<void()> show) {
        return [this, show](const QJsonObject& reply) {
            const QJsonObject cfg = reply.value(QStringLiteral("cfg")).toObject();
            return std::function<void()>([this, show, cfg] {
                rig.session.apply_me(QJsonObject{
                    {"user", QJsonObject{{"id", 7}, {"email", "m@zarnel.test"}}}, {"cfg", cfg}});
                show();
            });
        };
    }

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
        // The records a page put in the session (the wallets, the configuration's lists), freed
        // here rather than while the next page is measured.
        rig.session.apply_me(QJsonObject{{"user", QJsonObject()}, {"cfg", QJsonObject()}});
        rig.pages.screen();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        malloc_trim(0);
    }

    bench::ShellRig rig;
    ReplyReader replies;
    History history;
    Market market;
    Wallets wallets;
    Team team;
    Support support;
    Help help;
    Launch launch; // the profile's sign-out
    Profile profile;
    Devices devices;
    Missions missions;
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
        std::printf("  %7d   read %8.2f ms (interface thread %6.2f)   built %7.2f ms   on screen "
                    "%7.2f ms (floor +%6.2f)   scroll frame %6.2f ms   heap %8.0f KiB (floor "
                    "+%6.0f)   rows built %3d%s\n",
                    n, f.read_ms, f.ui_read_ms, f.build_ms, f.screen_ms,
                    f.screen_ms - floor.screen_ms, f.scroll_ms, f.heap_kb,
                    f.heap_kb - floor.heap_kb, f.rows,
                    f.rows == 0 ? "   (a reply over the 8 MiB cap: refused)" : "");
    std::fflush(stdout);
}

const Figures* at_size(const Row& row, int n) {
    for (const auto& [size, f] : row.sizes)
        if (size == n) return &f;
    return nullptr;
}

// One line per list and a verdict per target. "interface thread" is that thread's part from the
// reply's text to the first screen drawn: its share of the reading (all of it for a small reply;
// for a large one, handing the text to the worker and taking the records back), then the list's
// part. "reply" is the same span in wall time, the worker's reading included. "list" is the
// part after the reading, from the typed records to the first screen.
void print_table(const std::vector<Row>& rows) {
    std::printf(
        "\nLong lists, ms to the first screen drawn (x the 10-entry case); heap held beyond "
        "the entries' records, KiB; a full-speed fling through 10 000 entries, its slowest "
        "frame ms (frames over %.1f ms / frames):\n",
        FRAME_MS);
    std::printf("%-21s %6s %13s %13s | %6s %13s %13s | %6s %13s %13s | %6s %6s %6s | %18s\n", "",
                "interface thread", "", "", "reply", "", "", "list", "", "", "heap", "", "", "");
    std::printf("%-21s %6s %13s %13s | %6s %13s %13s | %6s %13s %13s | %6s %6s %6s | %18s\n",
                "list", "10", "1 000", "10 000", "10", "1 000", "10 000", "10", "1 000", "10 000",
                "10", "1k", "10k", "fling 10 000");
    bool ui_within = true, reply_within = true, list_within = true, heap_within = true;
    double worst_frame = 0, worst_ui = 0, worst_reply = 0;
    const auto cell = [](double v, double base) {
        char out[32];
        std::snprintf(out, sizeof out, "%5.1f (%4.2fx)", v, base > 0 ? v / base : 0);
        return std::string(out);
    };
    for (const Row& row : rows) {
        const Figures* f10 = at_size(row, 10);
        const Figures* f1k = at_size(row, 1000);
        const Figures* f10k = at_size(row, 10000);
        if (!f10 || !f1k || !f10k) continue;
        const double ui10 = f10->ui_part(), reply10 = f10->reply_to_screen(),
                     list10 = f10->screen_ms;
        char fling[40];
        std::snprintf(fling, sizeof fling, "%6.1f (%d/%d)%s", row.fling.worst_ms,
                      row.fling.over_budget, row.fling.frames,
                      row.fling.reached_end ? "" : " !end");
        std::printf("%-21s %6.1f %13s %13s | %6.1f %13s %13s | %6.1f %13s %13s | %6.0f %6.0f "
                    "%6.0f | %18s\n",
                    row.page->name, ui10, cell(f1k->ui_part(), ui10).c_str(),
                    cell(f10k->ui_part(), ui10).c_str(), reply10,
                    cell(f1k->reply_to_screen(), reply10).c_str(),
                    cell(f10k->reply_to_screen(), reply10).c_str(), list10,
                    cell(f1k->screen_ms, list10).c_str(), cell(f10k->screen_ms, list10).c_str(),
                    f10->heap_kb, f1k->heap_kb, f10k->heap_kb, fling);
        for (const Figures* f : {f10, f1k, f10k}) {
            ui_within = ui_within && f->ui_part() <= SCREEN_BUDGET_MS &&
                        f->ui_part() <= SCREEN_RATIO * ui10;
            reply_within = reply_within && f->reply_to_screen() <= SCREEN_BUDGET_MS;
            list_within = list_within && f->screen_ms <= SCREEN_BUDGET_MS &&
                          f->screen_ms <= SCREEN_RATIO * list10;
            heap_within = heap_within && f->heap_kb <= HEAP_BUDGET_KB;
            worst_ui = std::max(worst_ui, f->ui_part());
            worst_reply = std::max(worst_reply, f->reply_to_screen());
        }
        worst_frame = std::max(worst_frame, row.fling.worst_ms);
    }
    std::printf("target: the interface thread's part within %.1f ms and %.1fx the 10-entry case: "
                "%s (longest %.1f ms)\n",
                SCREEN_BUDGET_MS, SCREEN_RATIO, ui_within ? "met" : "MISSED", worst_ui);
    std::printf("target: reply to the first screen within %.1f ms, the worker's reading "
                "included: %s (longest %.1f ms)\n",
                SCREEN_BUDGET_MS, reply_within ? "met" : "MISSED", worst_reply);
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
    // Shown as the app's window is, so that a page on screen is also painted into the window's
    // backing store; reading on the worker turns the event loop, which would show it anyway.
    if (!bench.expose_window()) return 1;
    bench.measure(pages[0], 50, 3); // fonts, icons, caches
    if (only.isEmpty() && only_size < 0) print_threshold();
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
