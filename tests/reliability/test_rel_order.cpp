// Replies out of order. The real app runs against the local server behind a
// gate that holds every answer; a seeded schedule then interleaves the
// member's taps (tabs, size chips, the order page, sign-out), moves of the
// manual clock (status polls, the live-notice loop, time-outs) and the
// release of held answers in random order. After every step: no reply has
// touched a page that was replaced, nothing goes on after sign-out; at the
// end, with every answer in, the page shown is whole: exactly what a calm
// rebuild of it shows.
//
// CI runs a few hundred schedules; ZARNEL_RELIABILITY_SEEDS=<n> runs n (in
// all, shared among the rows) from ZARNEL_RELIABILITY_SEED (default 1). A
// failure prints its seed and the command that replays it.
#include "i18n/lang.h"
#include "logic/json.h"
#include "logic/nav.h"
#include "logic/session.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "support/app_run.h"
#include "support/reply_gate.h"
#include "support/schedules.h"
#include "support/tap.h"
#include "ui/guard.h"
#include "ui/lazy_list.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QDynamicPropertyChangeEvent>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollArea>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <unistd.h>

using namespace zarnel;
using namespace zarnel::test;

namespace {

constexpr int CI_SEEDS = 250; // in all, over the rows
constexpr int STEPS = 36;     // events of one schedule before the final drain
const QString kPassword = QStringLiteral("Secret123");

// ---------------------------------------------------------------- the oracle

// The pages whose requests the app gave up on (their time-out passed): such a
// page may rightly show less than a calm rebuild. Some of those requests never
// reach the gate: Qt queues a seventh request to one host behind six
// connections whose answers the gate holds, and it times out in that queue.
class GiveUpWatch final : public QObject {
public:
    GiveUpWatch(QNetworkAccessManager& nam, std::function<QWidget*()> page)
        : page_(std::move(page)) {
        nam.installEventFilter(this);
        connect(&nam, &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
            const auto it = made_on_.find(reply);
            if (it == made_on_.end()) return;
            if (reply->error() == QNetworkReply::OperationCanceledError && it->second)
                gave_up_on_.append(it->second);
            made_on_.erase(it);
        });
    }
    bool gave_up_on(const QWidget* page) const {
        for (const QPointer<QWidget>& p : gave_up_on_)
            if (p == page) return true;
        return false;
    }

protected:
    // A reply is made a child of its manager as it is created.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ChildAdded)
            made_on_[static_cast<QChildEvent*>(e)->child()] = page_();
        return false;
    }

private:
    std::function<QWidget*()> page_;
    std::map<const QObject*, QPointer<QWidget>> made_on_;
    QList<QPointer<QWidget>> gave_up_on_;
};

// ---------------------------------------------------------------- schedules

// What a row of the table leans towards: the kinds of taps it prefers and
// how often it moves the clock by a status poll or a live-notice turn.
struct Mix {
    QStringList focus; // object names (or their prefixes) of the preferred buttons
    int release = 10;  // weights of the events
    int tap = 6;
    int tick = 3;     // 100 ms .. 1 s
    int poll = 1;     // one status poll (6 s)
    int live = 0;     // one live-notice turn (60 s): every held answer times out
    int ended = 0;    // the server ends the session: "auth" from now on
    int sign_in = 0;  // on the sign-in page: another member signs in
    int away = 0;     // the app goes to the background and comes back
    int time_out = 0; // the clock passes every held request's time-out
    int restore = 0;  // percent of schedules that start by reopening the order
};

struct Figures {
    int schedules = 0, steps = 0, released = 0, overtaking = 0, to_replaced = 0, after_sign_out = 0,
        timed_out = 0, sign_outs = 0, compared = 0, taps = 0, swallowed = 0;
    int most_held = 0;
    void add(const Figures& f) {
        schedules += f.schedules, steps += f.steps, released += f.released,
            overtaking += f.overtaking, to_replaced += f.to_replaced,
            after_sign_out += f.after_sign_out, timed_out += f.timed_out, sign_outs += f.sign_outs,
            compared += f.compared, taps += f.taps, swallowed += f.swallowed;
        most_held = std::max(most_held, f.most_held);
    }
};

// Buttons a schedule may press: they only move between pages, and never
// change anything on the server.
bool pressable(const QAbstractButton* b) {
    static const QStringList names{
        "tab:home",    "tab:orders", "tab:team",     "tab:profile", "tab:0",        "tab:1",
        "chip:0",      "chip:1",     "chip:2",       "hero_act",    "mission_tap",  "continue_btn",
        "ledger_btn",  "logout_btn", "row_wallets",  "row_team",    "row_missions", "row_notifs",
        "row_tickets", "row_faq",    "row_articles", "row_support"};
    if (names.contains(b->objectName())) return true;
    static const QStringList keys{"পেছনে", "লেনদেনের বিবরণ", "নোটিফিকেশন", "সব দেখুন"};
    for (const QString& k : keys)
        if (b->accessibleName() == i18n::T(k)) return true;
    return false;
}

class Schedule {
public:
    Schedule(DevServer& server, const QString& other, const QString& token, const QJsonValue& order,
             quint32 seed, const Mix& mix)
        : server_(server), other_(other), gate_(server, false), r_(server), rng_(seed), mix_(mix) {
        r_.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
        r_.memory.value = token;
        gate_.answer_here = [this](const QString& action, const QByteArray& body) {
            return own_answer(action, body);
        };
        // Closed on the order page a minute ago: the launch reopens it.
        if (int(rng_() % 100) < mix_.restore) restore_order(order, rng_() % 2 ? 0 : 400);
    }
    // The app was closed a minute ago on the page of `order`, scrolled to `scroll`.
    void restore_order(const QJsonValue& order, qint64 scroll) {
        nav::write_nav(r_.dir.filePath(QStringLiteral("nav.cfg")),
                       nav::Entry{QStringLiteral("task"), json::id_text(order),
                                  r_.clock.unix_now() - 60, scroll});
    }

    // Runs the schedule; "" when it held, else what went wrong.
    QString run() {
        if (!gate_.listen()) return QStringLiteral("the gate did not listen");
        r_.run.base_url = gate_.baseUrl();
        r_.start();
        watch_gave_up();
        for (; step_ < STEPS && faults_.isEmpty(); ++step_) {
            if (!quiet()) return stuck();
            check();
            event();
            ++f_.steps;
        }
        if (faults_.isEmpty()) drain();
        f_.timed_out = int(gate_.abandoned().size());
        if (faults_.isEmpty()) final_page();
        faults_ += watch_.faults;
        f_.schedules = 1;
        return faults_.join(QStringLiteral("; "));
    }
    const Figures& figures() const { return f_; }

    void watch_gave_up() {
        gave_up_.emplace(r_.app->net().nam(), [this] { return r_.app->root().page(); });
    }

    // Runs the events of `script` instead of seeded ones, each after the app
    // has settled: "release ACTION" (the first held answer to it), "release
    // last ACTION", "tap NAME" (an object name), "clock MS", "away MS" (in
    // the background), "end session", "sign in". Then every held answer goes
    // in, with the same checks as a seeded schedule.
    QString run_script(const QStringList& script) {
        if (!gate_.listen()) return QStringLiteral("the gate did not listen");
        r_.run.base_url = gate_.baseUrl();
        r_.start();
        watch_gave_up();
        for (const QString& line : script) {
            if (!quiet()) return stuck();
            check();
            if (!faults_.isEmpty()) break;
            scripted(line);
            ++step_;
        }
        if (faults_.isEmpty()) drain();
        faults_ += watch_.faults;
        return faults_.join(QStringLiteral("; "));
    }
    AppRun& app() { return r_; }

private:
    // ------------------------------------------------------------ waiting

    // Both sides of a comparison are taken as the member sees the page: drawn
    // once (a long list builds the rows around the view only after its first
    // frame) and settled after that.
    bool painted_and_quiet() {
        if (QWidget* page = r_.app->root().page()) page->window()->repaint();
        if (quiet()) return true;
        faults_ << stuck();
        return false;
    }
    bool quiet() {
        if (!rest_.quiet()) return false;
        f_.most_held = std::max(f_.most_held, int(gate_.held().size()));
        return true;
    }
    QString stuck() { return rest_.stuck(); }

    // ------------------------------------------------------------ checks

    void check() {
        faults_ += watch_.faults;
        watch_.faults.clear();
        const bool signed_in = !!r_.app->session().signed_in();
        // Between the sign-in tap and its answer the member is still signed out.
        if (signing_in_) {
            if (!signed_in || r_.app->session().member().email != other_) return;
            signing_in_ = false;
            signed_in_again_ = true;
        }
        // The member who signed out is gone for good: no late answer of theirs
        // comes back into the records of the member who signed in after.
        if (signed_in_again_ && signed_in && r_.app->session().member().email != other_)
            faults_ << QStringLiteral("the records of %1 came back after %2 signed in")
                           .arg(r_.app->session().member().email, other_);
        if (!signed_out_ && !signed_in && r_.last_result) {
            signed_out_ = true;
            ++f_.sign_outs;
            sign_out_mark_ = int(gate_.all().size());
        }
        if (!signed_out_) return;
        if (signed_in) faults_ << QStringLiteral("a session came back after sign-out");
        if (r_.page() != QLatin1String("login"))
            faults_ << QStringLiteral("after sign-out the page is %1").arg(r_.page());
        if (!toast_texts(r_.app->root()).isEmpty())
            faults_ << QStringLiteral("a toast after sign-out: %1")
                           .arg(toast_texts(r_.app->root()).join(", "));
        const auto& all = gate_.all();
        for (int i = sign_out_mark_; i < int(all.size()); ++i) {
            const QJsonObject body = QJsonDocument::fromJson(all[i]->request).object();
            // Coming back signed out renews the public configuration, as at launch.
            if (all[i]->action == QLatin1String("pub")) continue;
            if (body.value(QStringLiteral("_t")).toString().isEmpty())
                faults_ << QStringLiteral("%1 sent after sign-out").arg(all[i]->action);
        }
        sign_out_mark_ = int(all.size());
    }

    // ------------------------------------------------------------ events

    int pick(const QList<int>& weights) {
        int total = 0;
        for (int w : weights)
            total += w;
        int at = int(rng_() % quint32(std::max(1, total)));
        for (int i = 0; i < weights.size(); ++i) {
            if (at < weights[i]) return i;
            at -= weights[i];
        }
        return 0;
    }

    void event() {
        const bool held = !gate_.held().isEmpty();
        const bool on_login = r_.page() == QLatin1String("login");
        // The live loop's next turn is a minute away: with answers held, the
        // clock moves that far only as a deliberate time-out.
        switch (pick({held ? mix_.release : 0, mix_.tap, mix_.tick, mix_.poll, held ? 0 : mix_.live,
                      ended_ ? 0 : mix_.ended, on_login ? mix_.sign_in : 0, mix_.away,
                      held ? mix_.time_out : 0})) {
        case 0:
            return release_one();
        case 1:
            return press();
        case 2:
            return advance(100 * (1 + int(rng_() % 10)));
        case 3:
            return advance(6000);
        case 4:
            return advance(60000);
        case 5:
            trace(QStringLiteral("the server ends the session"));
            ended_ = true;
            return;
        case 6:
            return sign_in();
        case 7:
            return away(rng_() % 2 ? 5000 : 11 * 60 * 1000);
        case 8:
            return advance(26000);
        }
    }

    void scripted(const QString& line) {
        const QString what = line.section(' ', 0, 0);
        const QString arg = line.section(' ', 1);
        if (what == QLatin1String("release")) {
            // "release last ACTION": the answer to the latest request of it.
            const bool last = arg.startsWith(QLatin1String("last "));
            const QString action = last ? arg.mid(5) : arg;
            QList<const ReplyGate::Exchange*> held = held_in_order();
            if (last) std::reverse(held.begin(), held.end());
            for (const ReplyGate::Exchange* e : held)
                if (e->action == action) {
                    trace(QStringLiteral("release %1 #%2").arg(e->action).arg(e->id));
                    gate_.release(e->id);
                    return;
                }
            faults_ << QStringLiteral("no answer to %1 is held").arg(action);
        } else if (what == QLatin1String("tap")) {
            QAbstractButton* b = nullptr;
            for (QAbstractButton* c : r_.app->root().findChildren<QAbstractButton*>(arg))
                if (c->isVisible() && !is_retired(c)) b = c;
            if (b)
                if (QScrollArea* sc = r_.app->pages().scroll_area(); sc && sc->isAncestorOf(b)) {
                    sc->ensureWidgetVisible(b);
                    QCoreApplication::processEvents();
                }
            trace(QStringLiteral("tap %1").arg(arg));
            if (!b || !tap_quietly(b)) faults_ << QStringLiteral("%1 cannot be tapped").arg(arg);
        } else if (what == QLatin1String("clock")) {
            advance(arg.toInt());
        } else if (what == QLatin1String("away")) {
            away(arg.toInt());
        } else if (line == QLatin1String("end session")) {
            ended_ = true;
        } else if (line == QLatin1String("sign in")) {
            sign_in();
        } else {
            faults_ << QStringLiteral("unknown event %1").arg(line);
        }
    }

    // The app goes to the background for `ms` and comes back.
    void away(int ms) {
        trace(QStringLiteral("away for %1 s").arg(ms / 1000));
        emit r_.platform.went_background();
        QCoreApplication::processEvents();
        r_.clock.advance(ms);
        emit r_.platform.came_back();
        QCoreApplication::processEvents();
    }

    void trace(const QString& what) {
        if (tracing()) qInfo("  [%s] %s", qPrintable(r_.page()), qPrintable(what));
    }

    // The held answers in an order that does not depend on which of two
    // requests sent together reached the gate first.
    QList<const ReplyGate::Exchange*> held_in_order() const {
        QList<const ReplyGate::Exchange*> held = gate_.held();
        const auto key = [this](const ReplyGate::Exchange* e) {
            const auto in = arrived_in_.find(e->id);
            return std::make_tuple(in == arrived_in_.end() ? step_ : in->second, e->action,
                                   e->request);
        };
        std::stable_sort(held.begin(), held.end(),
                         [&key](const auto* a, const auto* b) { return key(a) < key(b); });
        return held;
    }

    void release_one() {
        const QList<const ReplyGate::Exchange*> held = held_in_order();
        const ReplyGate::Exchange* e = held.at(int(rng_() % quint32(held.size())));
        trace(QStringLiteral("release %1 #%2").arg(e->action).arg(e->id));
        // An answer overtakes when one sent before it is still held.
        for (const ReplyGate::Exchange* h : held)
            if (h->id < e->id) {
                ++f_.overtaking;
                break;
            }
        const auto page = sent_from_.find(e->id);
        if (page != sent_from_.end() && (page->second.isNull() || is_retired(page->second)))
            ++f_.to_replaced;
        if (signed_out_) ++f_.after_sign_out;
        ++f_.released;
        gate_.release(e->id);
    }

    void advance(int ms) {
        trace(QStringLiteral("clock +%1 ms").arg(ms));
        r_.clock.advance(ms);
        QCoreApplication::processEvents();
    }

    void press() {
        QList<QAbstractButton*> shown;
        QList<int> weights;
        for (QAbstractButton* b : r_.app->root().findChildren<QAbstractButton*>()) {
            if (!b->isVisible() || is_retired(b) || !pressable(b)) continue;
            shown << b;
            bool preferred = false;
            for (const QString& f : mix_.focus)
                preferred = preferred || b->objectName().startsWith(f);
            weights << (preferred ? 6 : 1);
        }
        if (shown.isEmpty()) return;
        QAbstractButton* b = shown.at(pick(weights));
        // A finger scrolls to a button below the fold first.
        if (QScrollArea* sc = r_.app->pages().scroll_area(); sc && sc->isAncestorOf(b)) {
            sc->ensureWidgetVisible(b);
            QCoreApplication::processEvents();
        }
        ++f_.taps;
        trace(QStringLiteral("tap %1 [%2]").arg(b->objectName(), b->accessibleName()));
        if (!tap_quietly(b)) ++f_.swallowed;
    }
    // A tap as a finger makes it; false when something covers the button.
    bool tap_quietly(QWidget* w) {
        if (!unreachable(w).isEmpty()) return false;
        note_page();
        press_at(w->window(), w->mapTo(w->window(), w->rect().center()));
        note_page();
        return true;
    }
    // Which page each request was sent from.
    void note_page() {
        for (const auto& e : gate_.all())
            if (!sent_from_.count(e->id)) {
                sent_from_[e->id] = r_.app->root().page();
                arrived_in_[e->id] = step_;
            }
    }

    void sign_in() {
        QWidget* page = r_.app->root().page();
        auto* email = page ? page->findChild<QLineEdit*>(QStringLiteral("email")) : nullptr;
        auto* password = page ? page->findChild<QLineEdit*>(QStringLiteral("password")) : nullptr;
        auto* go = page ? page->findChild<QAbstractButton*>(QStringLiteral("login_btn")) : nullptr;
        if (!email || !password || !go) return;
        email->setText(other_);
        password->setText(kPassword);
        trace(QStringLiteral("sign in"));
        if (!tap_quietly(go)) return;
        // Signing in again: what follows is the new session's.
        signed_out_ = false;
        signing_in_ = true;
        ended_ = false;
    }

    // The gate answers for the server where a schedule must not change the
    // server's state (a sign-out would end the session the next schedule
    // uses), and with "auth" once the server has ended the session.
    std::optional<QByteArray> own_answer(const QString& action, const QByteArray& body) {
        note_page();
        if (tracing()) {
            const QString t = QJsonDocument::fromJson(body).object().value("_t").toString();
            trace(QStringLiteral("  request %1 #%2 (%3)")
                      .arg(action)
                      .arg(gate_.all().size())
                      .arg(t.isEmpty() ? QStringLiteral("no token")
                                       : QStringLiteral("token ...") + t.right(4)));
        }
        if (ended_ && action != QLatin1String("login"))
            return QByteArray(R"({"ok":false,"error":"auth"})");
        if (action == QLatin1String("logout") || action == QLatin1String("push_unreg"))
            return QByteArray(R"({"ok":true})");
        return std::nullopt;
    }

    // ------------------------------------------------------------ the end

    // Every held answer in, in seeded order, with the checks after each.
    void drain() {
        for (int round = 0; round < 200 && faults_.isEmpty(); ++round, ++step_) {
            if (!quiet()) {
                faults_ << stuck();
                return;
            }
            check();
            if (gate_.held().isEmpty() && r_.app->net().in_flight() == 0) return;
            if (!gate_.held().isEmpty()) release_one();
        }
    }

    // The page shown at the end is whole: a calm rebuild of it, every answer
    // passed straight through, shows exactly the same. (A page whose own
    // request timed out may rightly show less: a failed list keeps its page
    // as it was.)
    void final_page() {
        QWidget* page = r_.app->root().page();
        if (QWidget* s = page ? page->findChild<QWidget*>(QStringLiteral("skeleton")) : nullptr) {
            QStringList in;
            for (QWidget* up = s->parentWidget(); up && up != page; up = up->parentWidget())
                if (!up->objectName().isEmpty()) in << up->objectName();
            faults_ << QStringLiteral("%1 is still loading with every answer in (in %2)")
                           .arg(r_.page(), in.join(QStringLiteral(" < ")));
        }
        if (!page) return;
        // A session the server has ended answers the rebuild with "auth": it
        // signs out, which says nothing of the page shown.
        if (ended_ && !!r_.app->session().signed_in()) return;
        // With the app waiting for nothing, every answer it did not get is one
        // it gave up on; the end of that connection reaches the gate from Qt's
        // network thread a moment later, so wait for it before asking.
        const auto dropped_all = [this] {
            if (r_.app->net().in_flight() != 0) return false;
            for (const auto& e : gate_.all())
                if (!e->delivered && e->app) return false;
            return true;
        };
        if (!wait_real(dropped_all)) {
            faults_ << stuck();
            return;
        }
        for (const ReplyGate::Exchange* e : gate_.abandoned()) {
            const auto from = sent_from_.find(e->id);
            if (from == sent_from_.end() || from->second == page) return;
        }
        if (gave_up_ && gave_up_->gave_up_on(page)) return;
        if (!painted_and_quiet()) return;
        const QString before = fingerprint(page);
        gate_.pass_through = true;
        r_.app->nav().reload();
        if (!painted_and_quiet() || !wait_real([this] { return r_.app->net().in_flight() == 0; }) ||
            !painted_and_quiet())
            return;
        const QString after = fingerprint(r_.app->root().page());
        ++f_.compared;
        if (before != after) {
            faults_ << QStringLiteral("%1 is not whole (shown, then rebuilt):\n%2")
                           .arg(r_.page(), first_difference(before, after));
            qInfo("shown:\n%s\nrebuilt:\n%s", qPrintable(before), qPrintable(after));
        }
    }

    DevServer& server_;
    QString other_; // the member who signs in after a sign-out
    StaleWatch watch_;
    std::optional<GiveUpWatch> gave_up_;
    ReplyGate gate_;
    AppRun r_;
    GateRest rest_{r_, gate_};
    std::mt19937 rng_;
    Mix mix_;
    Figures f_;
    QStringList faults_;
    std::map<int, QPointer<QWidget>> sent_from_;
    std::map<int, int> arrived_in_; // the step in which each request reached the gate
    int step_ = 0;
    bool signed_out_ = false;
    int sign_out_mark_ = 0;
    bool signing_in_ = false;
    bool signed_in_again_ = false;
    bool ended_ = false;
};

} // namespace

Q_DECLARE_METATYPE(Mix)

class TestRelOrder : public QObject {
    Q_OBJECT
    DevServer server;
    QString email = QStringLiteral("order-schedules@zarnel.test");
    QString other = QStringLiteral("order-schedules-2@zarnel.test");
    QString token;
    QJsonValue order; // the order in progress
    Figures all;

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        i18n::apply_lang(QStringLiteral("en"));
        token = member_token(server, email, 500);
        QVERIFY(!token.isEmpty());
        QVERIFY(server.createAccount(other, kPassword, false, 20).value("ok").toBool());
        const QJsonObject t{{"_t", token}};
        // An order in progress waiting for its blockchain check, so that the
        // order page polls; the polls are answered "checking" without
        // counting, so every schedule finds the same server.
        QVERIFY(server.setTaskScenario({{"id", "*"}, {"mode", "checking"}, {"polls", 1000}}));
        const QJsonArray open = server.api("tasks", t).value("open").toArray();
        QVERIFY(!open.isEmpty());
        QJsonObject take = t;
        take.insert("id", open.first().toObject().value("id"));
        const QJsonObject taken = server.api("task_take", take);
        QVERIFY2(taken.value("ok").toBool(), qPrintable(taken.value("error").toString()));
        QJsonObject confirm = t;
        confirm.insert("id", taken.value("task").toObject().value("id"));
        confirm.insert("txid", QStringLiteral("0x") + QString(64, QLatin1Char('a')));
        QVERIFY(server.api("task_confirm", confirm).value("ok").toBool());
        const QJsonArray mine = server.api("tasks", t).value("mine").toArray();
        QCOMPARE(mine.size(), 1);
        order = mine.first().toObject().value("id");
        const QString chk = mine.first().toObject().value("chk_msg").toString();
        const QJsonObject checking{{"ok", true}, {"status", "checking"}, {"msg", chk}};
        QVERIFY(server.fault("task_status", "canned",
                             {{"body", QString::fromUtf8(QJsonDocument(checking).toJson())}}));
        // The notifications read once, so that later visits all find them so.
        QVERIFY(server.api("notifs", t).value("ok").toBool());
        previous_abort = std::signal(SIGABRT, note_crash);
        previous_segv = std::signal(SIGSEGV, note_crash);
    }
    void cleanupTestCase() {
        std::signal(SIGABRT, previous_abort);
        std::signal(SIGSEGV, previous_segv);
        qInfo("in all: %d schedules, %d steps, %d answers released (%d overtaking an earlier one, "
              "%d to a replaced page, %d after sign-out), %d requests timed out, %d sign-outs, "
              "%d taps (%d covered), at most %d answers held at once, %d end pages compared "
              "with a calm rebuild",
              all.schedules, all.steps, all.released, all.overtaking, all.to_replaced,
              all.after_sign_out, all.timed_out, all.sign_outs, all.taps, all.swallowed,
              all.most_held, all.compared);
    }

    // Orderings that once went wrong, written out: each ends on the page
    // given, with the member given.
    void known_orderings_data() {
        QTest::addColumn<int>("scroll"); // the order page saved at this offset; -1: none
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("member"); // "" signed out
        const QStringList launch{"release pub", "release me", "clock 200"};
        QTest::newRow("an answer of the session that ended does not sign out the next")
            << -1 << launch + QStringList{"release ledger", "release missions", "end session",
                                          "tap tab:team",   "tap tab:profile",  "tap logout_btn",
                                          "sign in",        "release login",    "release me",
                                          "release team"}
            << "home" << other;
        QTest::newRow("coming back: the check of the member who signed out meanwhile is dropped")
            << -1
            << launch + QStringList{"away 5000",     "tap tab:profile", "tap logout_btn", "sign in",
                                    "release login", "release last me", "release me"}
            << "home" << other;
        QTest::newRow("a sign-in still loading its records ends with the next sign-in")
            << -1 << launch + QStringList{"tap tab:profile", "tap logout_btn", "sign in",
                                          "release login",   "clock 26000",    "sign in",
                                          "release login",   "release me",     "tap tab:profile",
                                          "tap logout_btn",  "clock 2000"}
            << "login"
            << "";
        QTest::newRow("signed out while the last order reopens")
            << 0 << launch + QStringList{"tap tab:profile", "tap logout_btn", "release tasks"}
            << "login"
            << "";
        QTest::newRow("a page opened while the last order reopens stays")
            << 0 << launch + QStringList{"tap tab:orders", "release orders", "release tasks"}
            << "orders" << email;
        QTest::newRow("the order reopens when nothing else was opened")
            << 0 << launch + QStringList{"release tasks"} << "task" << email;
        QTest::newRow("the saved offset scrolls the reopened page only")
            << 400
            << launch + QStringList{"release tasks", "clock 300", "tap tab:profile", "clock 400"}
            << "profile" << email;
    }
    void known_orderings() {
        QFETCH(int, scroll);
        QFETCH(QStringList, script);
        QFETCH(QString, page);
        QFETCH(QString, member);
        Schedule s(server, other, token, order, 0, Mix{});
        if (scroll >= 0) s.restore_order(order, scroll);
        const QString fault = s.run_script(script);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        AppRun& r = s.app();
        QCOMPARE(r.page(), page);
        QCOMPARE(!r.app->session().signed_in(), member.isEmpty());
        if (!member.isEmpty()) QCOMPARE(r.app->session().member().email, member);
        // Only the page the offset was saved for is scrolled.
        if (page != QLatin1String("task")) QCOMPARE(r.app->pages().scroll_offset(), 0);
        QVERIFY2(server.api("me", {{"_t", token}}).value("ok").toBool(), "the session ended");
    }

    // The mixes of events, by the part of the app they press on.
    static const std::vector<std::pair<const char*, Mix>>& mixes() {
        // focus; weights of release, tap, tick, poll, live, ended, sign_in, away, time_out;
        // percent restoring the order at launch
        static const std::vector<std::pair<const char*, Mix>> all{
            {"home: ledger and missions",
             Mix{{"tab:home", "hero_act"}, 12, 5, 3, 0, 0, 0, 0, 0, 0, 0}},
            {"fast tab and chip switches",
             Mix{{"tab:", "chip:", "hero_act"}, 8, 10, 2, 0, 0, 0, 0, 0, 0, 0}},
            {"order page polls",
             Mix{{"hero_act", "continue_btn", "tab:home"}, 10, 5, 2, 4, 0, 0, 0, 1, 1, 50}},
            {"live loop", Mix{{"tab:"}, 10, 5, 3, 1, 3, 0, 0, 1, 0, 0}},
            {"sign-out with replies pending",
             Mix{{"tab:profile", "logout_btn", "continue_btn"}, 10, 7, 2, 2, 1, 1, 3, 1, 1, 30}},
        };
        return all;
    }
    static Mix mix_named(const QString& name) {
        for (const auto& [n, m] : mixes())
            if (name == QLatin1String(n)) return m;
        return {};
    }

    // Seeds that once went wrong, beyond the ones every run covers.
    void known_seeds_data() {
        QTest::addColumn<QString>("mix");
        QTest::addColumn<int>("seed");
        // The launch's session check, queued behind six held answers, tried
        // again after a sign-out and another sign-in, with the next member's
        // session and then with none.
        QTest::newRow("a launch check outlives its session")
            << QStringLiteral("sign-out with replies pending") << 415;
        // Home's ledger, queued in Qt behind six held answers, timed out there
        // without reaching the gate: the page rightly shows no transactions.
        QTest::newRow("a request that timed out before it left")
            << QStringLiteral("order page polls") << 580;
    }
    void known_seeds() {
        QFETCH(QString, mix);
        QFETCH(int, seed);
        Schedule s(server, other, token, order, quint32(seed), mix_named(mix));
        const QString fault = s.run();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void schedules_data() {
        QTest::addColumn<Mix>("mix");
        for (const auto& [name, mix] : mixes())
            QTest::newRow(name) << mix;
    }
    void schedules() {
        QFETCH(Mix, mix);
        const int rows = 5;
        const auto [first, count] = row_seeds(rows, CI_SEEDS);
        Figures row;
        for (int seed = first; seed < first + count; ++seed) {
            running_schedule(seed);
            Schedule s(server, other, token, order, quint32(seed), mix);
            const QString fault = s.run();
            row.add(s.figures());
            QVERIFY2(fault.isEmpty(),
                     qPrintable(QStringLiteral("seed %1: %2\nreplay: ZARNEL_RELIABILITY_SEED=%1 "
                                               "ZARNEL_RELIABILITY_SEEDS=1 test_rel_order "
                                               "'schedules:%3'")
                                    .arg(seed)
                                    .arg(fault, QString::fromUtf8(QTest::currentDataTag()))));
        }
        all.add(row);
        qInfo("%d schedules from seed %d: %d answers released, %d overtaking, %d to a replaced "
              "page, %d after sign-out, %d timed out, %d compared",
              row.schedules, first, row.released, row.overtaking, row.to_replaced,
              row.after_sign_out, row.timed_out, row.compared);
    }
};

QTEST_MAIN(TestRelOrder)
#include "test_rel_order.moc"
