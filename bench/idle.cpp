// Idle costs nothing: the real app, signed in as the demo member of the local
// server, rests on home (its banners turning, the live-notice loop at the
// member's configured pace) on the real clock, and the process's wake-ups
// (context switches of all its threads) and CPU time are counted over the
// idle time, next to the server requests it made meanwhile. Then the pages
// that run timers of their own are left, and the same is counted once they
// are gone: anything still ticking then runs for something not on screen.
// Every timer that fired is listed by what it belongs to. Prints figures; not
// a test. Offscreen; the token is kept in memory.
//
// `bench_idle SECONDS` idles that long on home (60 by default).
#include "app.h"
#include "demo_member.h"
#include "logic/net.h"
#include "logic/token_store.h"
#include "platform/desktop/desktop.h"
#include "shell/navigator.h"
#include "shell/root.h"
#include "support/devserver_process.h"
#include "support/open_page.h"
#include "ui/kit.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

using namespace zarnel;
using namespace zarnel::test;

namespace {

constexpr int DEFAULT_IDLE_S = 60;
constexpr int AWAY_IDLE_S = 10;
constexpr int SETTLE_MS = 3000;

struct Usage {
    double cpu_ms = 0;
    long switches = 0;             // voluntary and involuntary, all threads
    QMap<QString, long> by_thread; // the same by thread name (threads that ended are left out)
};

// Context switches of each thread of this process, by its name.
QMap<QString, long> thread_switches() {
    QMap<QString, long> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly)) continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        long n = 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches") ||
                line.startsWith("nonvoluntary_ctxt_switches"))
                n += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        out[name] += n;
    }
    return out;
}

Usage usage_now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {ms(u.ru_utime) + ms(u.ru_stime), u.ru_nvcsw + u.ru_nivcsw, thread_switches()};
}

// What a timer event belongs to: the receiver's class and name, and the
// nearest widget it serves, if any.
QString owner_of(QObject* o) {
    QString out = QString::fromLatin1(o->metaObject()->className());
    if (!o->objectName().isEmpty()) out += QLatin1Char('"') + o->objectName() + QLatin1Char('"');
    for (QObject* p = o->parent(); p; p = p->parent())
        if (p->isWidgetType() && !p->objectName().isEmpty()) {
            out += QStringLiteral(" in ") + QString::fromLatin1(p->metaObject()->className()) +
                   QLatin1Char('"') + p->objectName() + QLatin1Char('"');
            break;
        }
    return out;
}

// Counts timer events by what they belong to, and paints.
class TimerTally : public QObject {
public:
    void reset() {
        timers.clear();
        paints = 0;
    }
    QMap<QString, int> timers;
    int paints = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Timer)
            ++timers[owner_of(o)];
        else if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void wait_ms(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QStringList actions_of(const QJsonArray& log) {
    QStringList out;
    for (const QJsonValue& e : log)
        out << e.toObject().value(QStringLiteral("action")).toString();
    return out;
}

// The running animations of the window, each with the widget it serves and
// whether that widget is on screen.
QStringList running_animations(QWidget* root) {
    QStringList out;
    for (QAbstractAnimation* a : root->findChildren<QAbstractAnimation*>())
        if (a->state() == QAbstractAnimation::Running) {
            QObject* p = a->parent();
            while (p && !p->isWidgetType())
                p = p->parent();
            auto* w = static_cast<QWidget*>(p);
            out << QStringLiteral("%1 on %2 (%3)")
                       .arg(QString::fromLatin1(a->metaObject()->className()),
                            w ? owner_of(w) : QStringLiteral("nothing"),
                            w && w->isVisible() ? QStringLiteral("shown")
                                                : QStringLiteral("NOT shown"));
        }
    return out;
}

struct Phase {
    QString name;
    int seconds = 0;
    Usage used;
    QMap<QString, int> timers;
    int paints = 0;
    QStringList requests;
    QStringList animations;
};

QMap<QString, long> by_thread(const Usage& before, const Usage& after) {
    QMap<QString, long> out;
    for (auto it = after.by_thread.begin(); it != after.by_thread.end(); ++it)
        if (const long n = it.value() - before.by_thread.value(it.key()); n > 0) out[it.key()] = n;
    return out;
}

Phase idle(const QString& name, int seconds, TimerTally& tally, const DevServer& server,
           QWidget* root) {
    server.clearLog();
    tally.reset();
    const Usage before = usage_now();
    wait_ms(seconds * 1000);
    const Usage after = usage_now();
    return {
        name,
        seconds,
        {after.cpu_ms - before.cpu_ms, after.switches - before.switches, by_thread(before, after)},
        tally.timers,
        tally.paints,
        actions_of(server.log()),
        running_animations(root)};
}

void print_phase(const Phase& p) {
    std::printf("\n%s, %d s idle:\n", qPrintable(p.name), p.seconds);
    std::printf("  wake-ups %.2f per second (%ld context switches), CPU %.1f ms (%.3f%% of one "
                "core), %d paints\n",
                double(p.used.switches) / p.seconds, p.used.switches, p.used.cpu_ms,
                p.used.cpu_ms / (p.seconds * 10.0), p.paints);
    QStringList threads;
    for (auto it = p.used.by_thread.begin(); it != p.used.by_thread.end(); ++it)
        threads << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    std::printf("  by thread: %s\n", qPrintable(threads.join(QStringLiteral(", "))));
    std::printf("  requests meanwhile: [%s]\n", qPrintable(p.requests.join(u',')));
    std::printf("  timers that fired (by what they belong to):\n");
    if (p.timers.isEmpty()) std::printf("    none\n");
    for (auto it = p.timers.begin(); it != p.timers.end(); ++it)
        std::printf("    %6d  %.2f/s  %s\n", it.value(), double(it.value()) / p.seconds,
                    qPrintable(it.key()));
    std::printf("  animations running at the end: %s\n",
                p.animations.isEmpty() ? "none"
                                       : qPrintable(p.animations.join(QStringLiteral("; "))));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_IDLE_S;
    DevServer server;
    if (!server.start(true, true)) {
        std::fprintf(stderr, "the local server did not start\n");
        return 1;
    }
    const QString token = bench::demo_token(server);
    QTemporaryDir dir;
    QFile cfg(dir.filePath(QStringLiteral("s.cfg")));
    if (token.isEmpty() || !cfg.open(QIODevice::WriteOnly) ||
        cfg.write("[a]\nref_done=true\nlang=\"\"\n") <= 0) {
        std::fprintf(stderr, "cannot prepare the demo member's run\n");
        return 1;
    }
    cfg.close();
    MemoryTokenStore tokens;
    tokens.value = token;
    DesktopPlatform platform;
    App app({RunConfig{server.baseUrl(), server.siteUrl(), dir.path(), server.caFile()}, nullptr,
             &platform, &tokens});
    bool home_shown = false;
    auto launch = app.startup();
    QObject::connect(&app.kit(), &ui::Kit::page_complete, &qapp,
                     [&](QWidget*, const QString& name) { home_shown |= name == "home"; });
    app.root().resize(450, 800);
    app.root().show();
    QElapsedTimer waited;
    waited.start();
    while (!home_shown && waited.elapsed() < 30000)
        wait_ms(20);
    if (!home_shown) {
        std::fprintf(stderr, "the signed-in launch did not reach home\n");
        return 1;
    }
    wait_ms(SETTLE_MS); // the fades, the banner pictures, the follow-ups of the launch
    TimerTally tally;
    qapp.installEventFilter(&tally);

    std::printf("Idle, the real app on the real clock (offscreen, demo member):\n");
    const Phase home = idle(QStringLiteral("home"), seconds, tally, server, &app.root());
    print_phase(home);
    // The pages with timers of their own, left again: the order in progress with its countdown
    // and status poll, then home's banners, each for a page without any.
    const QJsonArray mine = server.api(QStringLiteral("tasks"), {{QStringLiteral("_t"), token}})
                                .value(QStringLiteral("mine"))
                                .toArray();
    if (!mine.isEmpty()) {
        open_page(app.nav(), QStringLiteral("task"), mine.first());
        wait_ms(1500);
    }
    app.nav().go(nav::routes::profile);
    wait_ms(SETTLE_MS);
    const Phase away = idle(QStringLiteral("profile, after home and the order page"), AWAY_IDLE_S,
                            tally, server, &app.root());
    print_phase(away);
    // In the background: the window minimized, as the desktop's window system does it.
    app.nav().go(nav::routes::home);
    wait_ms(SETTLE_MS);
    app.root().showMinimized();
    wait_ms(500);
    const Phase background = idle(QStringLiteral("home in the background (window minimized)"),
                                  AWAY_IDLE_S, tally, server, &app.root());
    print_phase(background);
    std::printf("\ntarget: idle on home costs nothing: %.2f wake-ups per second, %.1f ms CPU in "
                "%d s\n",
                double(home.used.switches) / home.seconds, home.used.cpu_ms, home.seconds);
    // Off screen nothing may draw or animate; the timers left are the run's own (the live
    // notices, the connections), not a page's.
    bool quiet = true;
    for (const Phase* p : {&away, &background})
        quiet = quiet && p->paints == 0 && p->animations.isEmpty();
    std::printf("target: nothing ticks for what is not on screen (pages gone, window minimized: "
                "no paint, no animation): %s (%.2f and %.2f wake-ups per second)\n",
                quiet ? "met" : "MISSED", double(away.used.switches) / away.seconds,
                double(background.used.switches) / background.seconds);
    return 0;
}
