// Idle costs nothing: the real app, signed in as the demo member of the local
// server, rests on home (its banners turning, the live-notice loop at the
// member's configured pace) on the real clock, and the process's wake-ups
// (context switches of all its threads) and CPU time are counted over the
// idle time, next to the server requests it made meanwhile. Then the pages
// that run timers of their own are left, and the same is counted once they
// are gone: anything still ticking then runs for something not on screen.
// Every timer that fired is listed by what it belongs to, and the wake-ups by
// thread, threads that ended meanwhile included (a sampler reads every
// thread's count each second; its own are left out). The live-notice loop's
// poll is the one thing home is meant to wake for: the wake-ups of the seconds
// around each poll are its, the rest are beyond it. Prints figures; not a
// test. Offscreen; the token is kept in memory.
//
// `bench_idle SECONDS` idles that long on home (60 by default).
#include "app.h"
#include "demo_member.h"
#include "logic/net.h"
#include "platform/desktop/desktop.h"
#include "platform/token_store.h"
#include "shell/navigator.h"
#include "shell/root.h"
#include "support/devserver_process.h"
#include "support/open_page.h"
#include "ui/kit.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDateTime>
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
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace zarnel;
using namespace zarnel::test;

namespace {

constexpr int DEFAULT_IDLE_S = 60;
constexpr int AWAY_IDLE_S = 10;
constexpr int SETTLE_MS = 3000;
constexpr double MOST_WAKE_UPS_A_SECOND = 1.0;

struct ThreadCount {
    QString name;
    long switches = 0; // voluntary and involuntary
};

// Context switches of each thread of this process (by its id) but `skip`.
QMap<int, ThreadCount> thread_switches(int skip = -1) {
    QMap<int, ThreadCount> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (tid.toInt() == skip) continue;
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly)) continue;
        ThreadCount t{QString::fromUtf8(comm.readAll()).trimmed()};
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches") ||
                line.startsWith("nonvoluntary_ctxt_switches"))
                t.switches += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        out[tid.toInt()] = t;
    }
    return out;
}

struct Sample {
    qint64 unix_ms = 0;
    QMap<int, ThreadCount> threads;
};

// Every thread's count, each second, from a thread of its own that leaves itself out.
class Sampler {
public:
    Sampler() : thread_([this] { run(); }) {}
    ~Sampler() {
        {
            const std::lock_guard guard(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // The CPU time the sampler's own thread took so far.
    double cpu_ms() const { return cpu_ms_.load(); }
    // One sample now, from the caller's thread (the sampler left out).
    void sample_now() {
        Sample s{QDateTime::currentMSecsSinceEpoch(), thread_switches(tid_)};
        const std::lock_guard guard(lock_);
        samples_.push_back(std::move(s));
    }
    std::vector<Sample> take() {
        const std::lock_guard guard(lock_);
        return std::exchange(samples_, {});
    }

private:
    void run() {
        tid_ = int(gettid());
        std::unique_lock guard(lock_);
        while (!wake_.wait_for(guard, std::chrono::seconds(1), [this] { return stop_; })) {
            guard.unlock();
            sample_now();
            timespec ts{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            cpu_ms_ = double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
            guard.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<int> tid_{-1};
    std::atomic<double> cpu_ms_{0};
    std::vector<Sample> samples_;
    std::thread thread_; // last: it starts at once
};

struct Usage {
    double cpu_ms = 0;
    long switches = 0;             // all threads but the sampler
    QMap<QString, long> by_thread; // the same by thread name, threads that ended included
    long in_polls = 0;             // in the seconds of the live loop's polls
    int polls = 0;
    std::vector<long> by_second; // all threads', second after second
};

double cpu_ms_now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// A poll, its answer and what it set off: from the second it was sent to two after.
bool in_a_poll(qint64 at, const std::vector<qint64>& polls) {
    return std::any_of(polls.begin(), polls.end(),
                       [at](qint64 poll) { return at > poll && at <= poll + 3000; });
}

// The switches of every thread between the first and the last sample: a thread that ended
// counts up to its last sample, one that began from zero.
Usage usage_of(const std::vector<Sample>& samples, const std::vector<qint64>& polls) {
    Usage u;
    u.polls = int(polls.size());
    if (samples.size() < 2) return u;
    QMap<int, long> seen;
    QMap<int, QString> names;
    for (auto it = samples.front().threads.begin(); it != samples.front().threads.end(); ++it)
        seen[it.key()] = it.value().switches;
    QMap<int, long> counted;
    for (size_t i = 1; i < samples.size(); ++i) {
        long second = 0;
        for (auto it = samples[i].threads.begin(); it != samples[i].threads.end(); ++it) {
            const long n = it.value().switches - seen.value(it.key(), 0);
            second += n;
            counted[it.key()] += n;
            seen[it.key()] = it.value().switches;
            names[it.key()] = it.value().name;
        }
        if (in_a_poll(samples[i].unix_ms, polls)) u.in_polls += second;
        u.by_second.push_back(second);
    }
    for (auto it = counted.begin(); it != counted.end(); ++it) {
        if (it.value() <= 0) continue;
        u.switches += it.value();
        const bool ended = !samples.back().threads.contains(it.key());
        u.by_thread[names[it.key()] + (ended ? QStringLiteral(" (ended)") : QString())] +=
            it.value();
    }
    return u;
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

// Unix ms of each poll of the live loop in `log`.
std::vector<qint64> poll_times(const QJsonArray& log) {
    std::vector<qint64> out;
    for (const QJsonValue& e : log)
        if (e.toObject().value(QStringLiteral("action")) == QLatin1String("notif_new"))
            out.push_back(qint64(e.toObject().value(QStringLiteral("t")).toDouble()));
    return out;
}

Phase idle(const QString& name, int seconds, TimerTally& tally, const DevServer& server,
           QWidget* root, Sampler& sampler) {
    server.clearLog();
    tally.reset();
    sampler.take();
    sampler.sample_now();
    const double cpu = cpu_ms_now() - sampler.cpu_ms();
    wait_ms(seconds * 1000);
    const double cpu_used = cpu_ms_now() - sampler.cpu_ms() - cpu;
    sampler.sample_now();
    const QJsonArray log = server.log();
    Usage used = usage_of(sampler.take(), poll_times(log));
    used.cpu_ms = cpu_used;
    return {
        name, seconds, used, tally.timers, tally.paints, actions_of(log), running_animations(root)};
}

double beyond_polls(const Phase& p) {
    return double(p.used.switches - p.used.in_polls) / p.seconds;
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
    std::printf("  the live loop's polls (%d): %ld wake-ups in their seconds; beyond them %.2f "
                "per second\n",
                p.used.polls, p.used.in_polls, beyond_polls(p));
    QStringList seconds;
    for (const long n : p.used.by_second)
        seconds << QString::number(n);
    std::printf("  second by second: %s\n", qPrintable(seconds.join(u' ')));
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

// The seconds on home (DEFAULT_IDLE_S); --help prints the options and stops, an unknown
// option is an error.
int idle_seconds(const QApplication& app) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Idle on home: wake-ups, CPU, what ticks."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("seconds"),
                            QStringLiteral("Seconds on home (%1).").arg(DEFAULT_IDLE_S),
                            QStringLiteral("[seconds]"));
    p.process(app);
    if (p.positionalArguments().size() > 1) p.showHelp(2);
    const QString given = p.positionalArguments().value(0);
    return given.isEmpty() ? DEFAULT_IDLE_S : std::max(1, given.toInt());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int seconds = idle_seconds(qapp);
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
    QObject::connect(&app.root(), &Root::page_complete, &qapp,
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
    Sampler sampler;

    std::printf("Idle, the real app on the real clock (offscreen, demo member):\n");
    const Phase home = idle(QStringLiteral("home"), seconds, tally, server, &app.root(), sampler);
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
                            tally, server, &app.root(), sampler);
    print_phase(away);
    // In the background: the window minimized, as the desktop's window system does it.
    app.nav().go(nav::routes::home);
    wait_ms(SETTLE_MS);
    app.root().showMinimized();
    wait_ms(500);
    const Phase background = idle(QStringLiteral("home in the background (window minimized)"),
                                  AWAY_IDLE_S, tally, server, &app.root(), sampler);
    print_phase(background);
    const double beyond = beyond_polls(home);
    std::printf("\ntarget: home idle at most %.0f wake-up a second beyond the live loop's poll: %s "
                "(%.2f per second beyond it; %.2f in all, %.1f ms CPU in %d s)\n",
                MOST_WAKE_UPS_A_SECOND, beyond <= MOST_WAKE_UPS_A_SECOND ? "met" : "MISSED", beyond,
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
