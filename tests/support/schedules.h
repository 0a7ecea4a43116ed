#pragma once
// What the seeded schedules of tests/reliability share: the seed settings
// from the environment, a note of the schedule running should the process
// die in it, what a page shows (its fingerprint), and the watch on replaced
// pages.
#include "logic/net.h"
#include "support/app_run.h"
#include "support/reply_gate.h"
#include "ui/guard.h"
#include "ui/lazy_list.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QCoreApplication>
#include <QDynamicPropertyChangeEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <map>
#include <tuple>
#include <unistd.h>

namespace zarnel::test {

inline int env_int(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

// The seeds of one of `rows` data rows: its share of ZARNEL_RELIABILITY_SEEDS
// (`ci` when unset), from ZARNEL_RELIABILITY_SEED (default 1).
struct RowSeeds {
    int first;
    int count;
};
inline RowSeeds row_seeds(int rows, int ci) {
    return {env_int("ZARNEL_RELIABILITY_SEED", 1),
            std::max(1, env_int("ZARNEL_RELIABILITY_SEEDS", ci) / rows)};
}

// The schedule running now, written out if the process dies in it.
inline char crash_note[160] = "";
inline void (*previous_abort)(int) = SIG_DFL;
inline void (*previous_segv)(int) = SIG_DFL;
inline void running_schedule(int seed) {
    std::snprintf(crash_note, sizeof crash_note, "\ncrashed in schedule %d of \"%s\"\n", seed,
                  QTest::currentDataTag());
}
extern "C" inline void note_crash(int sig) {
    if (::write(2, crash_note, std::strlen(crash_note)) < 0) {
    }
    std::signal(sig, sig == SIGABRT ? previous_abort : previous_segv);
    std::raise(sig);
}

// ZARNEL_RELIABILITY_TRACE=1 prints every event of a schedule (for a replay).
inline bool tracing() {
    static const bool on = qEnvironmentVariableIntValue("ZARNEL_RELIABILITY_TRACE") > 0;
    return on;
}

// What a page shows: every widget's kind, name, visibility and text, in order.
// Fade covers come and go with the clock and are left out.
inline void describe(const QWidget* w, const QWidget* root, int depth, QStringList& out,
                     bool visibility) {
    // A long list builds the rows near the view and keeps them a while after
    // they leave it, so which rows off screen exist depends on the way there:
    // only those on screen are the page's.
    const bool long_list = qobject_cast<const ui::LazyList*>(w) != nullptr;
    for (const QObject* o : w->children()) {
        const auto* c = qobject_cast<const QWidget*>(o);
        if (!c || c->objectName() == QLatin1String("fade_cover")) continue;
        if (long_list && !QRect(c->mapTo(root, QPoint(0, 0)), c->size()).intersects(root->rect()))
            continue;
        QString line = QString(depth, ' ') + QString::fromLatin1(c->metaObject()->className()) +
                       '#' + c->objectName();
        // A part replaced in turn is the app's own teardown: it counts as gone
        // (it may be deleted before what holds it, or after).
        if (c->property(RETIRED).toBool()) continue;
        if (visibility && !c->isVisibleTo(root)) line += QStringLiteral(" (hidden)");
        if (const auto* l = qobject_cast<const QLabel*>(c)) line += QStringLiteral(" ") + l->text();
        if (const auto* b = qobject_cast<const QAbstractButton*>(c))
            line += QStringLiteral(" [") + b->accessibleName() + ']';
        out << line;
        describe(c, root, depth + 1, out, visibility);
    }
}
// Without `visibility`, what is shown and hidden is left out: Qt shows a
// widget added to a shown page a moment later by itself, also on a page that
// was replaced meanwhile.
inline QString fingerprint(const QWidget* page, bool visibility = true) {
    if (!page) return QStringLiteral("<no page>");
    QStringList out{QString::fromLatin1(page->metaObject()->className()) + '#' +
                    page->objectName()};
    describe(page, page, 1, out, visibility);
    return out.join('\n');
}

// The first line where two fingerprints part.
inline QString first_difference(const QString& a, const QString& b) {
    const QStringList x = a.split('\n'), y = b.split('\n');
    for (int i = 0; i < std::max(x.size(), y.size()); ++i)
        if (x.value(i) != y.value(i))
            return QStringLiteral("before: %1\nafter:  %2").arg(x.value(i), y.value(i));
    return {};
}

// Watches every replaced page (retired: marked, hidden, deleted soon after)
// for anything done to it: a widget or timer added, a text or visibility
// changed before it goes.
class StaleWatch final : public QObject {
public:
    StaleWatch() { qApp->installEventFilter(this); }
    ~StaleWatch() override { qApp->removeEventFilter(this); }
    QStringList faults;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::DynamicPropertyChange: {
            auto* w = qobject_cast<QWidget*>(o);
            const auto* pe = static_cast<QDynamicPropertyChangeEvent*>(e);
            if (w && pe->propertyName() == RETIRED && w->property(RETIRED).toBool()) {
                at_retire_[w] = fingerprint(w, false);
                // What holds it, replaced before, sees it go as its own teardown.
                for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
                    if (const auto it = at_retire_.find(up); it != at_retire_.end())
                        it->second = fingerprint(up, false);
            }
            break;
        }
        case QEvent::ChildAdded: {
            auto* w = qobject_cast<QWidget*>(o);
            const QObject* child = static_cast<QChildEvent*>(e)->child();
            if (w && is_retired(w))
                faults << QStringLiteral("%1 added to %2 after it was replaced")
                              .arg(QString::fromLatin1(child->metaObject()->className()),
                                   name_of(w));
            break;
        }
        case QEvent::DeferredDelete: {
            const auto it = at_retire_.find(o);
            if (it == at_retire_.end()) break;
            if (const QString now = fingerprint(static_cast<QWidget*>(o), false); now != it->second)
                faults << QStringLiteral("%1 changed after it was replaced:\n%2")
                              .arg(name_of(o), first_difference(it->second, now));
            at_retire_.erase(it);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    static QString name_of(const QObject* o) {
        return QString::fromLatin1(o->metaObject()->className()) + '#' + o->objectName();
    }
    std::map<const QObject*, QString> at_retire_;
};

// The app behind its gate at rest: every request it has in flight has its
// answer held at the gate (or waits inside Qt for a connection), nothing else
// is on its way, and so over a few turns of the event loop with nothing new
// sent (an answer just handed over may take a turn or two to send the
// requests it leads to, and a moment with none in flight is no rest).
class GateRest {
public:
    static constexpr int QUIET_MS = 15000;
    static constexpr int CALM_TURNS = 3;
    // Qt opens at most this many connections to one host: further requests
    // wait inside Qt until one is answered, and never reach the gate meanwhile.
    static constexpr int HOST_CONNECTIONS = 6;

    GateRest(AppRun& r, const ReplyGate& gate) : r_(r), gate_(gate) {}
    bool settled() const {
        const int held = int(gate_.held().size());
        const int in_flight = r_.app->net().in_flight();
        return gate_.upstream() == 0 && (held == in_flight || held >= HOST_CONNECTIONS);
    }
    // False when no rest came within QUIET_MS of real time.
    bool quiet() {
        QElapsedTimer t;
        t.start();
        for (int calm = 0; calm < CALM_TURNS;) {
            const auto before = traffic();
            if (settled()) {
                // Deferred deletions of replaced pages run now, under the watch.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
                calm = settled() && traffic() == before ? calm + 1 : 0;
                continue;
            }
            calm = 0;
            if (t.elapsed() > QUIET_MS) return false;
            QTest::qWait(1);
        }
        return true;
    }
    QString stuck() const {
        return QStringLiteral("no rest: %1 in flight, %2 held, %3 on the way")
            .arg(r_.app->net().in_flight())
            .arg(gate_.held().size())
            .arg(gate_.upstream());
    }

private:
    // What can still change at rest: requests sent, in flight, held, on the way.
    std::tuple<size_t, int, qsizetype, int> traffic() const {
        return {gate_.all().size(), r_.app->net().in_flight(), gate_.held().size(),
                gate_.upstream()};
    }

    AppRun& r_;
    const ReplyGate& gate_;
};

} // namespace zarnel::test
