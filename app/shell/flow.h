#pragma once
// The scope of one flow: a coroutine that a screen or the shell starts (a
// page filling itself, a change the member sends, the launch, a poll). Every
// wait of a flow goes through its scope, and after each one the flow asks
// the scope what still stands:
//
//     Flow flow = p_.flows.on_page(this, col);
//     const proto::TasksReply r = co_await flow.wait(proto::tasks(p_.net));
//     if (!flow.page()) co_return;
//
// session(): the session the flow began in still stands (no sign-in,
//   sign-out, account freeze or "auth" answer since), the flow's owner lives
//   and the run goes on. When it does not, the flow ends, touching nothing.
// page(): the session stands, and so does the flow's page. When only the
//   page is gone, the flow skips what belongs to the page (opening another
//   page, building or filling one) but still does what belongs to the
//   session: re-reading the member's records, storing a new token, telling
//   the member in a toast the outcome of a change the server made (a toast is
//   a root layer: it shows on whatever page is there now).
//
// Which page is the flow's is said in one word where the flow begins:
//   on_page(owner, element)  the stale-page guard: the page that holds
//                            `element` (its content column, a list in it);
//                            without one, the page shown now (or none yet).
//   unguarded(owner)         no stale-page guard: the answer decides the
//                            page, whatever the member opened meanwhile; only
//                            a page that another answer opened since stops it.
//   stays(owner, element)    stays on the page: the flow opens no page; its
//                            outcome is a toast, and what it fills goes into
//                            its page while that stands.
//   of_session(owner)        the session's, on no page (a poll, a token
//                            registration, the launch's steps).
//   of_run(owner)            the run's, past any session (the forced update,
//                            the intro video).
// The owner is the object whose work the flow is (the screen area, the
// launch): its sleeps and signal waits end when it goes.
//
// A flow opens a page through its scope (`if (flow.opens()) nav.go(...)`),
// so that no later answer builds a page over the one an earlier answer
// opened. It re-reads the member's records through it too (`reread`): the
// page the member is on now, when drawn from them, then follows.
//
// A flow that sends a change claims its intent first (`if
// (!flow.sends(intent)) co_return;`): while it is in flight, every control
// that sends the same intent (each given to `Flows::sent_by` as it is built)
// takes no press: no request, no toast, no sound. The claim ends with the
// flow, or with the session it was made in.
#include "platform/wait.h"

#include <QJsonValue>
#include <QMultiHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace zarnel {

class Clock;
class Flow;
class Net;
class Root;
class Session;

// An action that changes the server's state, for one record.
struct Intent {
    QString action; // the action's name
    QString record; // the record's id as text; "" where the member is the record

    // `id` as the server gave it (a number or a text).
    static Intent of(const QString& action, const QJsonValue& id = {});
    QString key() const { return action + QLatin1Char(':') + record; }
};

// What every flow of the run shares: the session's generation, the pages
// answers opened, the intents in flight and the controls that send them.
class Flows : public QObject {
    Q_OBJECT
public:
    Flows(Session& session, Net& net, Clock& clock, Root& root, QObject* parent = nullptr);

    Flow on_page(QObject* owner, QWidget* element = nullptr);
    Flow unguarded(QObject* owner);
    Flow stays(QObject* owner, QWidget* element);
    Flow of_session(QObject* owner);
    Flow of_run(QObject* owner);

    // `control` sends `intent`: it takes no press while the intent is in
    // flight. Intents are the session's: one sent before a sign-out blocks
    // nothing after it.
    void sent_by(const Intent& intent, QWidget* control);
    bool in_flight(const Intent& intent) const { return in_flight_.contains(key_of(intent)); }

    // The run is over (the app closes): no flow's session stands any more,
    // so each one ends at its next wait, touching nothing.
    void close() { closed_ = true; }
    bool closed() const { return closed_; }

signals:
    // A flow re-read the member's records once its own page was gone: the
    // page shown now, when drawn from the records, is drawn again.
    void reread_elsewhere();

private:
    friend class Flow;
    QString key_of(const Intent& intent) const;
    void forget_ended_session();
    void claim(const QString& key);
    void release(const QString& key);
    void enable(const QString& key, bool on);

    Session& session_;
    Net& net_;
    Clock& clock_;
    Root& root_;
    quint64 opened_ = 0; // pages opened by answers, in all
    QSet<QString> in_flight_;
    QMultiHash<QString, QPointer<QWidget>> controls_;
    bool closed_ = false;
};

class Flow {
public:
    ~Flow();
    Flow(const Flow&) = delete;
    Flow& operator=(const Flow&) = delete;

    // The session the flow began in still stands (and so do its owner and the run).
    bool session() const;
    // The session stands, and so does the flow's page.
    bool page() const;
    // The flow opens a page now: true when its page stands (and then no
    // later answer builds a page over the one it opens).
    bool opens();
    // Claims `intent` for this flow, until it ends: false when the intent is
    // in flight already, and the flow then does nothing at all.
    bool sends(const Intent& intent);
    // The flow signs a member in: a new session begins, and the flow goes on in it.
    void sign_in(const QString& token);
    // Re-reads the member's records (`me`): the session's work, done whatever
    // page shows. True when they were applied.
    QCoro::Task<bool> reread();

    // The waits. A task (a request, another flow) runs to its end; a sleep,
    // a signal or a turn of the event loop answers false when the flow's
    // owner went away first.
    template <class T> QCoro::Task<T> wait(QCoro::Task<T> task) { return task; }
    QCoro::Task<bool> sleep(int ms);
    template <class Sender, class Signal> QCoro::Task<bool> until(Sender* sender, Signal signal);
    QCoro::Task<bool> next_turn();

private:
    friend class Flows;
    enum class Kind { OnPage, Unguarded, Stays, OfSession, OfRun };
    Flow(Flows& flows, Kind kind, QObject* owner, QWidget* element);

    QPointer<Flows> flows_;
    Kind kind_;
    QPointer<QObject> owner_;
    QPointer<QWidget> element_;
    bool has_element_;
    quint64 generation_;
    quint64 page_serial_; // the page shown when it began, for on_page without an element
    quint64 opened_;      // pages answers had opened when it began, or since it opened one
    QString intent_;      // the key of the intent it claimed; "" for none
};

template <class Sender, class Signal> QCoro::Task<bool> Flow::until(Sender* sender, Signal signal) {
    return zarnel::until(sender, signal, owner_.data());
}

} // namespace zarnel
