// Every page within a third of a frame, so that a phone three times slower
// stays within one: the real app, signed in as the demo member of
// the local server (demo-sized data), opens every route of the route table
// and the pages opened with an argument (the order in progress, a complaint's
// thread, the sell tab), then the signed-out pages. Per page: the time the
// interface thread works from `go` to the page laid out with its data (its
// CPU time, so the reply's trip over loopback TLS and the server's own time
// are left out, as is waiting), split into the build in `go`, the reply's
// reading and filling, and the first paint; and the wall time, trip
// included. The slowest three are split by the kind of event the interface
// thread was handling: queued calls (the replies read and the page filled),
// layout passes, painting, other events and the event loop itself. The floor,
// measured in the same run, is the title-only page the navigator builds for a
// route without a screen. Prints figures; not a test. Offscreen; needs
// nothing but the local server (the token is kept in memory). Routes named
// on the command line are visited alone (bench_route_page home buy).
#include "demo_member.h"
#include "shell_rig.h"
#include "support/app_run.h"
#include "support/open_page.h"
#include "ui/style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace zarnel;
using namespace zarnel::test;

namespace {

constexpr int RUNS = 7;
constexpr double FRAME_MS = 1000.0 / 60;
constexpr double TARGET_MS = FRAME_MS / 3;
constexpr int COMPLETE_WAIT_MS = 10000;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// CPU time of the calling thread, in ms.
double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Where the interface thread's time goes, by the kind of event it was
// handling: each event's own time, what it sent on (a layout pass inside a
// reply's handling, a child's paint) counted to that event's kind.
enum Part { BUILD, REPLIES, LAYOUT, PAINT, OTHER, PARTS };
const char* const kPartNames[PARTS] = {"building in go", "replies read and page filled", "layout",
                                       "painting", "other events and the loop"};

Part part_of(const QEvent* e) {
    switch (e->type()) {
    case QEvent::MetaCall:
        return REPLIES;
    case QEvent::LayoutRequest:
        return LAYOUT;
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Paint:
        return PAINT;
    default:
        return OTHER;
    }
}

class SplitApp : public QApplication {
public:
    using QApplication::QApplication;

    // Starts counting; time outside every event counts as `outside`.
    void start(Part outside) {
        parts_ = {};
        outside_ = outside;
        mark_ = thread_cpu_ms();
        on_ = true;
    }
    std::array<double, PARTS> stop() {
        charge();
        on_ = false;
        return parts_;
    }
    void set_outside(Part outside) {
        charge();
        outside_ = outside;
    }

    bool notify(QObject* o, QEvent* e) override {
        if (!on_ || QThread::currentThread() != thread()) return QApplication::notify(o, e);
        charge();
        const Part mine = part_of(e);
        stack_.push_back(mine == OTHER && !stack_.empty() ? stack_.back() : mine);
        const bool r = QApplication::notify(o, e);
        charge();
        stack_.pop_back();
        return r;
    }

private:
    void charge() {
        const double now = thread_cpu_ms();
        if (on_) parts_[size_t(stack_.empty() ? outside_ : stack_.back())] += now - mark_;
        mark_ = now;
    }

    bool on_ = false;
    Part outside_ = BUILD;
    double mark_ = 0;
    std::vector<Part> stack_;
    std::array<double, PARTS> parts_{};
};

// The title-only page of a route without a screen, from `go` to painted once.
double title_page_floor() {
    bench::ShellRig rig;
    const QStringList routes{"wallets", "lang", "orders", "profile"};
    std::vector<double> ms;
    for (int i = 0; i < 400; ++i) {
        const double cpu = thread_cpu_ms();
        open_page(rig.nav, routes[i % routes.size()]);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        rig.root.repaint();
        ms.push_back(thread_cpu_ms() - cpu);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return median(ms);
}

struct Visit {
    QString label; // as printed
    QString route;
    QJsonValue arg;
};

struct Cost {
    double go_ms = 0;    // CPU in go() itself: the page and its placeholder built
    double fill_ms = 0;  // CPU after go() until the page was complete: the reply read and shown
    double paint_ms = 0; // the first paint of the window
    double wall_ms = 0;  // go() to complete, the reply's trip included
    int widgets = 0;     // widgets on the page once complete
    bool complete = false;
    std::array<double, PARTS> parts{}; // go() to complete, by kind of work
    double work() const { return go_ms + fill_ms + paint_ms; }
};

class Walk {
public:
    Walk(AppRun& run, SplitApp& split) : run_(run), split_(split) {
        QObject::connect(&run_.app->root(), &Root::page_complete, &loop_,
                         [this](QWidget*, const QString&) { done(); });
    }

    Cost visit(const Visit& v) {
        settle();
        Cost c;
        waiting_ = true;
        complete_ = false;
        wall_.start();
        split_.start(BUILD);
        const double cpu0 = thread_cpu_ms();
        open_page(run_.app->nav(), v.route, v.arg);
        const double cpu_go = thread_cpu_ms();
        split_.set_outside(OTHER);
        if (!complete_) {
            QTimer::singleShot(COMPLETE_WAIT_MS, &loop_, &QEventLoop::quit);
            loop_.exec();
        }
        if (!complete_) parts_ = split_.stop();
        c.parts = parts_;
        waiting_ = false;
        c.complete = complete_;
        c.wall_ms = complete_ ? done_wall_ : wall_.nsecsElapsed() / 1e6;
        c.go_ms = std::min(cpu_go, complete_ ? done_cpu_ : cpu_go) - cpu0;
        c.fill_ms = std::max(0.0, (complete_ ? done_cpu_ : cpu_go) - cpu_go);
        const double paint0 = thread_cpu_ms();
        run_.app->root().repaint();
        c.paint_ms = thread_cpu_ms() - paint0;
        if (QWidget* page = run_.app->root().page())
            c.widgets = int(page->findChildren<QWidget*>().size());
        return c;
    }

private:
    void done() {
        if (!waiting_ || complete_) return;
        complete_ = true;
        parts_ = split_.stop();
        done_cpu_ = thread_cpu_ms();
        done_wall_ = wall_.nsecsElapsed() / 1e6;
        loop_.quit();
    }

    // Nothing of the last page on the wire, its fade and its timers run out.
    void settle() {
        wait_real([this] { return run_.app->net().in_flight() == 0; }, 15000);
        run_.clock.advance(600);
        QTest::qWait(5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    AppRun& run_;
    SplitApp& split_;
    QEventLoop loop_;
    bool waiting_ = false;
    bool complete_ = false;
    double done_cpu_ = 0;
    double done_wall_ = 0;
    std::array<double, PARTS> parts_{};
    QElapsedTimer wall_;
};

// The visits: every route of the table with a screen, the pages opened with an argument, and
// the signed-out pages last.
QList<Visit> visits(const DevServer& server, const QString& token) {
    QList<Visit> out;
    const QStringList skipped{"task",       "tv",        "login",  "register", "order_detail",
                              "wallet_del", "login_2fa", "splash", "offline"};
    for (const nav::Route* r : nav::all()) {
        const QString name = QString::fromLatin1(r->name);
        if (!skipped.contains(name)) out.append({name, name, {}});
    }
    std::sort(out.begin(), out.end(),
              [](const Visit& a, const Visit& b) { return a.label < b.label; });
    out.append({QStringLiteral("orders (sell tab)"), QStringLiteral("orders"), 1});
    const QJsonObject tasks = server.api(QStringLiteral("tasks"), {{QStringLiteral("_t"), token}});
    const QJsonArray mine = tasks.value(QStringLiteral("mine")).toArray();
    if (!mine.isEmpty())
        out.append(
            {QStringLiteral("task (order in progress)"), QStringLiteral("task"), mine.first()});
    const QJsonObject tickets =
        server.api(QStringLiteral("tickets"), {{QStringLiteral("_t"), token}});
    const QJsonArray list = tickets.value(QStringLiteral("tickets")).toArray();
    if (!list.isEmpty())
        out.append({QStringLiteral("tv (a complaint's thread)"), QStringLiteral("tv"),
                    list.first().toObject().value(QStringLiteral("id"))});
    out.append({QStringLiteral("login"), QStringLiteral("login"), {}});
    out.append({QStringLiteral("register"), QStringLiteral("register"), {}});
    return out;
}

// Where a page's work went, largest first: its parts from go() to complete,
// and the first paint of the whole window after.
QString reason(const Cost& c) {
    std::vector<std::pair<double, QString>> parts;
    for (int p = 0; p < PARTS; ++p)
        parts.emplace_back(c.parts[size_t(p)] + (p == PAINT ? c.paint_ms : 0),
                           QLatin1String(kPartNames[p]));
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a > b; });
    QStringList out;
    for (const auto& [ms, name] : parts)
        out << QStringLiteral("%1 %2").arg(name).arg(ms, 0, 'f', 2);
    return out.join(QStringLiteral(", ")) + QStringLiteral("; %1 widgets").arg(c.widgets);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SplitApp qapp(argc, argv);
    ui::load_fonts();
    const double floor = title_page_floor();

    DevServer server;
    if (!server.start(true, true)) {
        std::fprintf(stderr, "the local server did not start\n");
        return 1;
    }
    const QString token = bench::demo_token(server);
    if (token.isEmpty()) {
        std::fprintf(stderr, "the demo member cannot sign in\n");
        return 1;
    }
    AppRun run(server, nullptr, 1700000000.0);
    run.memory.value = token;
    run.write_file(QStringLiteral("s.cfg"), member_cfg());
    run.start();
    if (!run.rested() || run.result() != Launch::Result::Ok) {
        std::fprintf(stderr, "the signed-in launch did not come to rest on a page\n");
        return 1;
    }
    QList<Visit> all = visits(server, token);
    // Pages named on the command line, alone (to profile one).
    const QStringList only = QCoreApplication::arguments().mid(1);
    if (!only.isEmpty()) all.removeIf([&only](const Visit& v) { return !only.contains(v.route); });
    Walk walk(run, qapp);
    // Rounds over every page, so that no page always follows the same one.
    std::vector<std::vector<Cost>> costs(size_t(all.size()));
    for (int round = 0; round < RUNS + 1; ++round)
        for (qsizetype i = 0; i < all.size(); ++i) {
            const Cost c = walk.visit(all.at(i));
            if (round > 0) costs[size_t(i)].push_back(c); // the first round warms the caches
        }

    std::printf("Every page, from go to laid out with the demo member's data (median of %d "
                "visits; CPU ms of the interface thread; wall ms includes the reply's trip):\n",
                RUNS);
    std::printf("  the floor, a title-only page built and painted: %.2f ms\n", floor);
    std::printf("  %-28s %7s %7s %7s %7s %8s %8s\n", "page", "work", "go", "reply", "paint", "wall",
                "widgets");
    std::vector<std::pair<Cost, QString>> medians;
    for (qsizetype i = 0; i < all.size(); ++i) {
        std::vector<Cost>& cs = costs[size_t(i)];
        std::sort(cs.begin(), cs.end(),
                  [](const Cost& a, const Cost& b) { return a.work() < b.work(); });
        const Cost m = cs[cs.size() / 2];
        std::vector<double> walls;
        for (const Cost& c : cs)
            walls.push_back(c.wall_ms);
        Cost shown = m;
        shown.wall_ms = median(walls);
        medians.emplace_back(shown, all.at(i).label);
        std::printf("  %-28s %7.2f %7.2f %7.2f %7.2f %8.1f %8d%s\n", qPrintable(all.at(i).label),
                    m.work(), m.go_ms, m.fill_ms, m.paint_ms, shown.wall_ms, m.widgets,
                    m.complete ? "" : "  (never complete)");
    }
    std::sort(medians.begin(), medians.end(),
              [](const auto& a, const auto& b) { return a.first.work() > b.first.work(); });
    std::printf("  the slowest three:\n");
    for (size_t i = 0; i < std::min<size_t>(3, medians.size()); ++i)
        std::printf("    %-28s %.2f ms (%.1fx the floor): %s\n", qPrintable(medians[i].second),
                    medians[i].first.work(), medians[i].first.work() / floor,
                    qPrintable(reason(medians[i].first)));
    const double worst = medians.empty() ? 0 : medians.front().first.work();
    std::printf("target: every page within a third of a frame, %.1f ms: %s (slowest %.2f ms)\n",
                TARGET_MS, worst <= TARGET_MS ? "met" : "MISSED", worst);
    return 0;
}
