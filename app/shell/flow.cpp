/*
 * Tells a running coroutine whether the session and the page it began on still stand, and keeps an
 * intent already in flight from being claimed again. Each flow takes a snapshot when it is made:
 * the session's generation, the root's page count and the count of pages opened by answers. Its
 * later questions compare that snapshot with the present values. Claims are text keys ending in
 * the generation, and a flow gives its claim back when it is destroyed.
 */
#include "shell/flow.h"

#include "logic/clock.h"
#include "logic/json.h"
#include "logic/net.h"
#include "logic/session.h"
#include "shell/root.h"
#include "ui/guard.h"

namespace zarnel {

Intent Intent::of(const QString& action, const QJsonValue& id) {
    return {action, id.isUndefined() || id.isNull() ? QString() : json::id_text(id)};
}

Flows::Flows(Session& session, Net& net, Clock& clock, Root& root, QObject* parent)
    : QObject(parent), session_(session), net_(net), clock_(clock), root_(root) {
    connect(&session, &Session::session_changed, this, &Flows::forget_ended_session);
}

// What was in flight for the session that ended blocks nothing now.
void Flows::forget_ended_session() {
    // With generation 3 now, `act:7@2` is let go and `act:7@3` stays. The `@` keeps generation 2
    // from matching a key that ends in `@12`.
    const QString now = QLatin1Char('@') + QString::number(session_.generation());
    // A copy, since `release` removes from the set that is being walked.
    const QSet<QString> claimed = in_flight_;
    for (const QString& key : claimed)
        if (!key.endsWith(now)) release(key);
}

Flow Flows::on_page(QObject* owner, QWidget* element) {
    return Flow(*this, Flow::Kind::OnPage, owner, element);
}

Flow Flows::unguarded(QObject* owner) {
    return Flow(*this, Flow::Kind::Unguarded, owner, nullptr);
}

Flow Flows::stays(QObject* owner, QWidget* element) {
    return Flow(*this, Flow::Kind::Stays, owner, element);
}

Flow Flows::of_session(QObject* owner) {
    return Flow(*this, Flow::Kind::OfSession, owner, nullptr);
}

Flow Flows::of_run(QObject* owner) {
    return Flow(*this, Flow::Kind::OfRun, owner, nullptr);
}

QString Flows::key_of(const Intent& intent) const {
    return intent.key() + QLatin1Char('@') + QString::number(session_.generation());
}

void Flows::sent_by(const Intent& intent, QWidget* control) {
    if (!control) return;
    const QString key = key_of(intent);
    controls_.insert(key, control);
    // A control built again while its intent is in flight starts disabled; `release` enables it
    // later.
    if (in_flight_.contains(key)) control->setEnabled(false);
}

void Flows::claim(const QString& key) {
    in_flight_.insert(key);
    enable(key, false);
}

void Flows::release(const QString& key) {
    in_flight_.remove(key);
    enable(key, true);
}

// A disabled control takes no press and plays no sound; gone ones are forgotten.
void Flows::enable(const QString& key, bool on) {
    // Entries of one key lie next to each other, so the walk ends at the first other key.
    for (auto it = controls_.find(key); it != controls_.end() && it.key() == key;) {
        if (!it.value()) {
            it = controls_.erase(it);
            continue;
        }
        it.value()->setEnabled(on);
        ++it;
    }
}

// A flow begun once the run is over asks nothing of the session or the root,
// which may be gone: it is over from the start.
Flow::Flow(Flows& flows, Kind kind, QObject* owner, QWidget* element)
    : flows_(&flows), kind_(kind), owner_(owner), element_(element),
      has_element_(element != nullptr),
      generation_(flows.closed() ? 0 : flows.session_.generation()),
      page_serial_(flows.closed() ? 0 : flows.root_.pages_shown()), opened_(flows.opened_) {}

Flow::~Flow() {
    // The stored key holds the generation of the claim, so a flow that outlives its session cannot
    // release the same intent claimed in the next one.
    if (!intent_.isEmpty() && flows_) flows_->release(intent_);
}

bool Flow::session() const {
    if (!flows_ || flows_->closed() || !owner_) return false;
    return kind_ == Kind::OfRun || flows_->session_.generation() == generation_;
}

bool Flow::page() const {
    if (!session()) return false;
    switch (kind_) {
    case Kind::OnPage:
    case Kind::Stays:
        // `has_element_` is asked because a destroyed element leaves a null pointer, which alone
        // would look like a flow begun without one.
        if (!has_element_) return flows_->root_.pages_shown() == page_serial_;
        return element_ && !is_retired(element_);
    case Kind::Unguarded:
        return flows_->opened_ == opened_;
    case Kind::OfSession:
    case Kind::OfRun:
        return false;
    }
    return false;
}

bool Flow::opens() {
    if (kind_ == Kind::Stays || !page()) return false;
    // The flow takes the new count as its own. Of two unguarded flows begun at 4, the one that
    // opens first holds 5 and goes on; the other compares 5 with its 4 and stops.
    opened_ = ++flows_->opened_;
    return true;
}

bool Flow::sends(const Intent& intent) {
    if (!session() || flows_->in_flight(intent)) return false;
    intent_ = flows_->key_of(intent);
    flows_->claim(intent_);
    return true;
}

void Flow::sign_in(const QString& token) {
    if (!flows_) return;
    flows_->session_.sign_in(token);
    // Without the new generation the flow would take its own sign-in for the end of its session.
    generation_ = flows_->session_.generation();
}

namespace {

// The wait of a flow whose owner, or run, is gone: over before it began.
QCoro::Task<bool> over() {
    co_return false;
}

} // namespace

QCoro::Task<bool> Flow::reread() {
    if (!session()) co_return false;
    const bool fresh = co_await flows_->net_.refresh();
    // Asked again after the wait: the session may have ended meanwhile, and `session()` also
    // covers a `flows_` that is gone.
    if (fresh && session() && !page()) emit flows_->reread_elsewhere();
    co_return fresh;
}

QCoro::Task<bool> Flow::sleep(int ms) {
    if (!flows_ || !owner_) return over();
    return flows_->clock_.sleep(ms, owner_.data());
}

QCoro::Task<bool> Flow::next_turn() {
    if (!owner_) return over();
    return zarnel::next_turn(owner_.data());
}

} // namespace zarnel
