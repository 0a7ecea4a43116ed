// Changes the member sends, raced. The real app runs against the local server
// behind a gate that holds every answer. For each change a member can send
// (every control of the app that changes the server's state), a seeded
// schedule taps its control 2 to 5 times, 0 to 400 ms apart on the manual
// clock, and mixes in back presses, the end of the session (an "auth" answer
// to another request), a trip to the background and the next member's
// sign-in, while the held answers go to the app in random order. The oracle,
// after every step and at the end:
// - each intent reaches the server at most once: no request for a change is
//   sent while an earlier one for the same record, of the same session, is
//   still out;
// - once every answer is in, the app's member records equal a fresh `me`;
// - nothing is done to a page that was replaced;
// - nothing at all follows a session that ended;
// - the member is told the outcome of every change whose session still stands.
//
// CI runs a short version; ZARNEL_RELIABILITY_SEEDS=<n> runs n schedules (in
// all, shared among the changes) from ZARNEL_RELIABILITY_SEED (default 1). A
// failure prints its seed and the command that replays it.
#include "i18n/lang.h"
#include "logic/json.h"
#include "logic/session.h"
#include "shell/launch.h"
#include "shell/live_notices.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "support/app_run.h"
#include "support/open_page.h"
#include "support/reply_gate.h"
#include "support/schedules.h"
#include "support/tap.h"
#include "ui/code_entry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QtTest>
#include <map>
#include <random>

using namespace zarnel;
using namespace zarnel::test;

namespace {

constexpr int CI_SEEDS = 66; // in all, three for each change
const QString kPassword = QStringLiteral("Secret123");
const QString kNetwork = QStringLiteral("Network problem, please try again");

// One change the member can send, and where from.
struct Change {
    const char* action;
    const char* route;         // the page it is sent from
    const char* control;       // the object name of what is pressed; "code" a six-digit entry
    const char* told;          // what tells its success: a toast's or celebration's text, "*" any
                               // toast, "" the page itself
    bool signed_out = false;   // sent from the signed-out pages
    bool codes_on = false;     // the member has authenticator codes on
    bool tells_failure = true; // a refusal is told in a toast
    bool ends_session = false; // its success ends the session (and tells so after)
};

const std::vector<Change>& changes() {
    static const std::vector<Change> all{
        {"task_take", "buy", "take_btn", ""},
        {"task_confirm", "task", "confirm_btn", "*"},
        // Cancelled or refused alike, the order ends on the marketplace, untold.
        {"task_cancel", "task", "cancel_btn", "", false, false, false},
        {"mission_claim", "missions", "claim_btn", "Congratulations!"},
        {"wallet_add", "addw", "save_btn", "Wallet added"},
        {"wallet_del", "wallet_del", "del_btn", ""},
        {"wallet_default", "wallets", "default_btn", ""},
        {"set_pin", "pin", "save_btn", "PIN set"},
        {"change_password", "pass", "save_btn", "Password changed"},
        {"account_freeze", "freeze", "freeze_btn", "Your account has been blocked", false, false,
         true, true},
        {"logout_all", "devices", "logout_all_btn", "Logged out from all other devices"},
        {"logout", "profile", "logout_btn", ""},
        {"totp_setup", "totp", "totp_generate", ""},
        {"totp_enable", "totp", "code", "Protection enabled"},
        {"totp_disable", "totp", "code", "Google Authenticator disabled", false, true},
        {"ticket_create", "tnew", "send_btn", "Complaint submitted"},
        {"ticket_reply", "tv", "reply_btn", ""},
        {"set_referrer", "referrer", "set_btn", "Referrer set"},
        {"avatar_set", "avatar", "avatar_cell", "Profile picture updated"},
        {"profile_update", "phone", "save_btn", "Saved"},
        {"login", "login", "login_btn", "", true},
        {"register", "register", "register_btn", "", true},
    };
    return all;
}

// Actions that change the server's state: each intent of one may reach the server once.
bool changing(const QString& action) {
    for (const Change& c : changes())
        if (action == QLatin1String(c.action)) return action != QLatin1String("logout");
    return false;
}

// The sign-in page takes another sign-in while the records of the last one
// load (the later one ends that start), so a sign-in may be sent again from it.
bool signs_in(const QString& action) {
    return action == QLatin1String("login") || action == QLatin1String("register");
}

// What an intent is about: the action, its record, and whose session sends it.
QString intent_of(const QString& action, const QJsonObject& body) {
    QString record = json::id_text(body.value(QStringLiteral("id")));
    if (action == QLatin1String("avatar_set")) record.clear(); // one picture: the member's
    if (action == QLatin1String("profile_update"))
        record = body.contains(QStringLiteral("phone")) ? QStringLiteral("phone")
                                                        : QStringLiteral("telegram");
    // A sign-in or sign-up is nobody's session's: its answer begins one.
    if (signs_in(action)) return action + '|' + body.value(QStringLiteral("email")).toString();
    return action + '|' + record + '|' + body.value(QStringLiteral("_t")).toString();
}

// Toasts and celebrations, noted as they show (a toast lasts seconds on the
// clock, and the clock moves between notes by less), with the session then.
class ToldWatch {
public:
    struct Told {
        QString text;
        int at;          // the step
        quint64 session; // the session's generation then
        bool signed_in;
    };
    void note(const QWidget& root, int step, quint64 session, bool signed_in) {
        for (QWidget* w : root.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QString name = w->objectName();
            const bool toast = name == QLatin1String("toast");
            if ((!toast && name != QLatin1String("celebrate")) || seen_.contains(w)) continue;
            seen_.append(w);
            auto* l = w->findChild<QLabel*>(toast ? QStringLiteral("toast_text")
                                                  : QStringLiteral("title"));
            told.append({l ? l->text() : QString(), step, session, signed_in});
        }
    }
    QList<Told> told;

private:
    QList<QPointer<QWidget>> seen_;
};

// What the oracle needs of one request the app sent.
struct Sent {
    QString action;
    QString intent;
    int sent_at = 0;
    int ended_at = -1;             // answered or given up; -1 still out
    quint64 session = 0;           // the app's session when it was sent
    quint64 session_at_answer = 0; // and when its answer was let go
    quint64 page = 0;              // the page it was sent from (the root's count of pages shown)
    bool ok = false;
    QString error; // of the answer; the network's failure when given up
};

// What a run of schedules did, for its report.
struct Figures {
    int schedules = 0;
    int taps = 0;  // on the change's control (or six digits typed)
    int sent = 0;  // requests of the change that reached the server
    int ok = 0;    // of those, answered ok
    int lost = 0;  // given up on by the app (the network's failure)
    int backs = 0; // back presses
    int aways = 0; // trips to the background
    int ended = 0; // sessions the server ended mid-way
    int next = 0;  // next members signed in
    void add(const Figures& o) {
        schedules += o.schedules, taps += o.taps, sent += o.sent, ok += o.ok, lost += o.lost;
        backs += o.backs, aways += o.aways, ended += o.ended, next += o.next;
    }
    QString text() const {
        return QStringLiteral("%1 schedules: %2 taps, %3 sent (%4 ok, %5 refused, %6 lost), %7 "
                              "back presses, %8 trips away, %9 sessions ended, %10 next sign-ins")
            .arg(schedules)
            .arg(taps)
            .arg(sent)
            .arg(ok)
            .arg(sent - ok - lost)
            .arg(lost)
            .arg(backs)
            .arg(aways)
            .arg(ended)
            .arg(next);
    }
};

class Schedule {
public:
    Schedule(DevServer& server, const Change& change, quint32 seed, const QString& next_member,
             const QString& referrer_code)
        : server_(server), change_(change), next_member_(next_member),
          referrer_code_(referrer_code), gate_(server, false), r_(server), rng_(seeded(seed)) {
        static int n = 0;
        email_ = QStringLiteral("change%1-%2@zarnel.test").arg(seed).arg(++n);
        r_.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
    }

    // Runs it; "" when it held, else what went wrong.
    QString run() {
        if (!set_up()) return faults_.isEmpty() ? QStringLiteral("no set-up") : faults_.join("; ");
        race();
        if (faults_.isEmpty()) drain();
        if (faults_.isEmpty()) final_checks();
        faults_ += watch_.faults;
        return faults_.join(QStringLiteral("; "));
    }

    Figures figures() const {
        Figures f = figures_;
        f.schedules = 1;
        for (const auto& [id, sent] : sent_) {
            if (sent.action != QLatin1String(change_.action)) continue;
            ++f.sent;
            f.ok += sent.ok ? 1 : 0;
            f.lost += sent.error == kNetwork ? 1 : 0;
        }
        return f;
    }

private:
    // One seed's schedules differ from change to change.
    std::mt19937 seeded(quint32 seed) const {
        std::seed_seq seq{seed, quint32(&change_ - changes().data())};
        return std::mt19937(seq);
    }

    // ------------------------------------------------------------ set-up

    QString token_of(const QString& email, bool codes) {
        QJsonObject login{{"email", email}, {"password", kPassword}};
        if (codes) login.insert(QStringLiteral("code"), server_.totpCode(email));
        return server_.api(QStringLiteral("login"), login).value("token").toString();
    }
    QJsonObject api(const QString& action, QJsonObject fields) {
        fields.insert(QStringLiteral("_t"), token_);
        return server_.api(action, fields);
    }

    // The member, the server's state the change needs, and the app on the
    // change's page with its fields filled, every answer let through.
    bool set_up() {
        const QString a = QString::fromLatin1(change_.action);
        if (a != QLatin1String("register")) {
            server_.createAccount(email_, kPassword, change_.codes_on, 500);
            if (!change_.signed_out) token_ = token_of(email_, change_.codes_on);
        }
        r_.memory.value = token_;
        if (!server_state(a)) return false;
        gate_.pass_through = true;
        gate_.answer_here = [this](const QString& action, const QByteArray& body) {
            return own_answer(action, body);
        };
        if (!gate_.listen()) return fault(QStringLiteral("the gate did not listen"));
        r_.run.base_url = gate_.baseUrl();
        r_.start();
        if (!r_.rested()) return fault(QStringLiteral("the launch did not rest"));
        first_session_ = r_.app->session().generation();
        return open_page(a) && rest();
    }

    bool server_state(const QString& a) {
        if (a == QLatin1String("task_confirm") || a == QLatin1String("task_cancel")) {
            const QJsonArray open = api(QStringLiteral("tasks"), {}).value("open").toArray();
            if (open.isEmpty()) return fault(QStringLiteral("no open order"));
            const QJsonObject taken =
                api(QStringLiteral("task_take"), {{"id", open.first().toObject().value("id")}});
            task_ = taken.value("task").toObject();
            if (task_.isEmpty()) return fault(QStringLiteral("no order taken"));
        } else if (a == QLatin1String("mission_claim")) {
            const QJsonObject goal{
                {"title", "First steps"}, {"desc", ""},  {"type", "count"}, {"target", 0},
                {"reward", 2.5},          {"starts", 0}, {"expires", 0}};
            server_.control(QStringLiteral("/control/missions"),
                            {{"email", email_}, {"missions", QJsonArray{goal}}});
        } else if (a == QLatin1String("wallet_del") || a == QLatin1String("wallet_default")) {
            for (const char* name : {"First", "Second"})
                api(QStringLiteral("wallet_add"), {{"type", "bkash"},
                                                   {"name", name},
                                                   {"address", "01712345678"},
                                                   {"pin", "1234"}});
        } else if (a == QLatin1String("ticket_reply")) {
            ticket_ = api(QStringLiteral("ticket_create"),
                          {{"subject", "Late payout"}, {"message", "Order 7"}})
                          .value("id");
        }
        return true;
    }

    bool open_page(const QString& a) {
        Navigator& nav = r_.app->nav();
        const QString route = QString::fromLatin1(change_.route);
        if (a == QLatin1String("task_confirm") || a == QLatin1String("task_cancel")) {
            zarnel::test::open_page(nav, QStringLiteral("task"), task_);
            if (a == QLatin1String("task_confirm"))
                return type(QStringLiteral("hash"), QStringLiteral("0x") + QString(64, 'a'));
            return true;
        }
        if (a == QLatin1String("wallet_del")) {
            nav.go(nav::routes::wallets);
            return rest() && press(QStringLiteral("delete_btn")) && rest() &&
                   type(QStringLiteral("del_pin"), QStringLiteral("1234"));
        }
        if (a == QLatin1String("ticket_reply")) {
            nav.go(nav::routes::tickets);
            if (!rest() || !press(QStringLiteral("ticket_card")) || !rest()) return false;
            auto* box = find<QTextEdit>(QStringLiteral("reply_box"));
            if (!box) return fault(QStringLiteral("no reply box"));
            box->setPlainText(QStringLiteral("Still waiting"));
            return true;
        }
        if (!change_.signed_out || route != QLatin1String("login"))
            zarnel::test::open_page(nav, route);
        if (!rest()) return false;
        return fill(a);
    }

    bool fill(const QString& a) {
        if (a == QLatin1String("wallet_add"))
            return type(QStringLiteral("name"), QStringLiteral("Mine")) &&
                   type(QStringLiteral("address"), QStringLiteral("01712345678")) &&
                   type(QStringLiteral("pin"), QStringLiteral("1234"));
        if (a == QLatin1String("set_pin")) return type(QStringLiteral("new_pin"), "4321");
        if (a == QLatin1String("change_password"))
            return type(QStringLiteral("old_password"), kPassword) &&
                   type(QStringLiteral("new_password"), QStringLiteral("Secret456"));
        if (a == QLatin1String("account_freeze"))
            return type(QStringLiteral("freeze_password"), kPassword);
        if (a == QLatin1String("ticket_create")) {
            auto* details = find<QTextEdit>(QStringLiteral("details"));
            if (!details) return fault(QStringLiteral("no details"));
            details->setPlainText(QStringLiteral("Order 7"));
            return type(QStringLiteral("subject"), QStringLiteral("Late payout"));
        }
        if (a == QLatin1String("set_referrer"))
            return type(QStringLiteral("ref_code"), referrer_code_);
        if (a == QLatin1String("profile_update"))
            return type(QStringLiteral("detail"), QStringLiteral("01812345678"));
        if (a == QLatin1String("login"))
            return type(QStringLiteral("email"), email_) &&
                   type(QStringLiteral("password"), kPassword);
        if (a == QLatin1String("register"))
            return type(QStringLiteral("email"), email_) &&
                   type(QStringLiteral("password"), kPassword) &&
                   type(QStringLiteral("password2"), kPassword);
        if (a == QLatin1String("totp_enable"))
            return press(QStringLiteral("totp_generate")) && rest();
        if (a == QLatin1String("totp_disable"))
            return press(QStringLiteral("totp_disable_toggle")) &&
                   type(QStringLiteral("totp_password"), kPassword);
        return true;
    }

    // ------------------------------------------------------------ the race

    void race() {
        gate_.pass_through = false;
        const int taps = 2 + int(rng_() % 4);
        // Where, among the taps, each of the others comes (-1: not in this schedule).
        const auto at = [&](int percent) {
            return int(rng_() % 100) < percent ? int(rng_() % quint32(taps)) : -1;
        };
        const int back = at(40);
        const int away = at(30);
        const bool can_end = !change_.signed_out;
        const int ended = can_end ? at(35) : -1;
        const bool next_member = ended >= 0 && rng_() % 2 == 0;
        for (int i = 0; i < taps && faults_.isEmpty(); ++i) {
            if (i > 0) advance(int(rng_() % 401));
            tap_control();
            settle_and_check();
            if (i == back) back_presses(1 + int(rng_() % 2));
            if (i == away) go_away(rng_() % 2 ? 5000 : 11 * 60 * 1000);
            settle_and_check(); // what the app gave up on meanwhile reaches the gate
            if (i == ended) end_session();
            if (i == ended && next_member) sign_in_next();
            // Now and then an answer goes in between taps.
            if (!gate_.held().isEmpty() && rng_() % 3 == 0) release_one();
            settle_and_check();
        }
    }

    void tap_control() {
        const QString name = QString::fromLatin1(change_.control);
        if (name == QLatin1String("code")) return enter_code();
        QList<QWidget*> shown;
        for (QWidget* w : r_.app->root().findChildren<QWidget*>(name))
            if (w->isVisible() && !is_retired(w)) shown << w;
        if (shown.isEmpty()) return trace(QStringLiteral("no %1 to tap").arg(name));
        // Of several (avatar cells, wallets), any one.
        QWidget* w = shown.at(int(rng_() % quint32(shown.size())));
        trace(QStringLiteral("tap %1").arg(name));
        if (tap_quietly(w)) ++figures_.taps;
    }

    // Six digits typed into the entry, as a keyboard would; a locked entry
    // takes none.
    void enter_code() {
        QWidget* page = r_.app->root().page();
        auto* entry = page ? page->findChild<ui::OtpEdit*>() : nullptr;
        if (!entry || !entry->isVisible() || is_retired(entry)) return trace("no code entry");
        if (!entry->hasFocus() && !tap_quietly(entry)) return;
        trace(QStringLiteral("type the code"));
        QTest::keyClicks(entry, server_.totpCode(email_));
        ++figures_.taps;
    }

    bool tap_quietly(QWidget* w) {
        if (QScrollArea* sc = r_.app->pages().scroll_area(); sc && sc->isAncestorOf(w)) {
            sc->ensureWidgetVisible(w);
            QCoreApplication::processEvents();
        }
        if (!unreachable(w).isEmpty()) return false; // under the busy overlay
        note_sent();
        press_at(w->window(), w->mapTo(w->window(), w->rect().center()));
        note_sent();
        return true;
    }

    void back_presses(int n) {
        for (int k = 0; k < n; ++k) {
            trace(QStringLiteral("back"));
            ++figures_.backs;
            emit r_.app->root().back_pressed();
            QCoreApplication::processEvents();
        }
    }

    void go_away(int ms) {
        trace(QStringLiteral("away for %1 s").arg(ms / 1000));
        ++figures_.aways;
        emit r_.platform.went_background();
        QCoreApplication::processEvents();
        advance(ms);
        emit r_.platform.came_back();
        QCoreApplication::processEvents();
    }

    // The server ends the session; the next request the app makes (a live
    // poll) is answered "auth" and signs the member out.
    void end_session() {
        if (!r_.app->session().signed_in()) return trace(QStringLiteral("signed out already"));
        trace(QStringLiteral("the server ends the session"));
        ended_ = true;
        ++figures_.ended;
        const QCoro::Task<> poll = r_.app->launch().notices().live_poll();
        settle_and_check();
        if (!gate_.held().isEmpty()) release_action(QStringLiteral("notif_new"));
        settle_and_check();
    }

    // On the sign-in page, the next member signs in, and that sign-in is let
    // through; what the first member's session still had out stays held.
    void sign_in_next() {
        if (!wait_real([this] { return r_.page() == QLatin1String("login"); }, 2000)) return;
        trace(QStringLiteral("the next member signs in"));
        ended_ = false;
        ++figures_.next;
        if (!type(QStringLiteral("email"), next_member_) ||
            !type(QStringLiteral("password"), kPassword) ||
            !tap_quietly(find(QStringLiteral("login_btn"))))
            return;
        for (int k = 0; k < 20 && !r_.app->session().signed_in() && faults_.isEmpty(); ++k) {
            settle_and_check();
            release_action(QStringLiteral("login"));
        }
        for (int k = 0; k < 20 && r_.page() != QLatin1String("home") && faults_.isEmpty(); ++k) {
            settle_and_check();
            release_action(QStringLiteral("me"));
            advance(1000);
        }
    }

    std::optional<QByteArray> own_answer(const QString& action, const QByteArray&) {
        // The other pages of a sign-out and a sign-in need no server.
        if (action == QLatin1String("logout") || action == QLatin1String("push_unreg"))
            return QByteArray(R"({"ok":true})");
        if (ended_ && action != QLatin1String("login"))
            return QByteArray(R"({"ok":false,"error":"auth"})");
        return std::nullopt;
    }

    // ------------------------------------------------------------ answers

    // The held answers in an order that does not depend on which of two
    // requests sent together reached the gate first.
    QList<const ReplyGate::Exchange*> held_in_order() {
        note_sent();
        QList<const ReplyGate::Exchange*> held = gate_.held();
        std::stable_sort(held.begin(), held.end(), [this](const auto* a, const auto* b) {
            return std::tuple(sent_[a->id].sent_at, a->action, a->request) <
                   std::tuple(sent_[b->id].sent_at, b->action, b->request);
        });
        return held;
    }
    void release_one() {
        const QList<const ReplyGate::Exchange*> held = held_in_order();
        if (held.isEmpty()) return;
        release(held.at(int(rng_() % quint32(held.size()))));
    }
    void release_action(const QString& action) {
        for (const ReplyGate::Exchange* e : held_in_order())
            if (e->action == action) return release(e);
    }
    void release(const ReplyGate::Exchange* e) {
        trace(QStringLiteral("release %1 #%2").arg(e->action).arg(e->id));
        Sent& s = sent_[e->id];
        if (s.ended_at >= 0) return; // given up on by the app
        s.ended_at = ++step_;
        s.session_at_answer = r_.app->session().generation();
        const QJsonObject answer = QJsonDocument::fromJson(e->body).object();
        s.ok = e->status > 0 && answer.value(QStringLiteral("ok")).toBool();
        s.error = e->failed ? kNetwork : answer.value(QStringLiteral("error")).toString();
        gate_.release(e->id);
    }

    // Every request the gate saw, with its intent and session; those the app
    // gave up on end as network failures.
    void note_sent() {
        for (const auto& e : gate_.all()) {
            auto [it, fresh] = sent_.try_emplace(e->id);
            Sent& s = it->second;
            if (fresh) {
                const QJsonObject body = QJsonDocument::fromJson(e->request).object();
                s.action = e->action;
                s.intent = intent_of(e->action, body);
                s.sent_at = ++step_;
                s.session = r_.app->session().generation();
                s.page = r_.app->root().pages_shown();
            }
            if (s.ended_at < 0 && !e->delivered && !e->app) {
                s.ended_at = ++step_;
                s.session_at_answer = r_.app->session().generation();
                s.error = kNetwork;
            }
        }
    }

    void advance(int ms) {
        trace(QStringLiteral("clock +%1 ms").arg(ms));
        r_.clock.advance(ms);
        QCoreApplication::processEvents();
    }

    // ------------------------------------------------------------ checks

    void settle_and_check() {
        if (!faults_.isEmpty() || !rest()) return;
        note_sent();
        told_.note(r_.app->root(), ++step_, r_.app->session().generation(),
                   r_.app->session().signed_in());
        once_per_intent();
        nothing_after_the_session();
        faults_ += watch_.faults;
        watch_.faults.clear();
    }

    // No change sent while an earlier one of the same intent was out.
    void once_per_intent() {
        for (const auto& [id, s] : sent_) {
            if (!changing(s.action)) continue;
            for (const auto& [other_id, o] : sent_) {
                if (other_id >= id || o.intent != s.intent) continue;
                if (o.ended_at < 0 || o.ended_at > s.sent_at)
                    fault(QStringLiteral("%1 sent again while #%2 was out")
                              .arg(s.action)
                              .arg(other_id));
                else if (o.ok && o.page == s.page && !signs_in(s.action))
                    fault(QStringLiteral("%1 sent again from the page #%2 was made from")
                              .arg(s.action)
                              .arg(other_id));
            }
        }
    }

    // From the end of a session to the next sign-in: the sign-in page, and
    // nothing told (but that the account was blocked, by its own freeze, and
    // what the sign-in page's own back button says).
    void nothing_after_the_session() {
        Session& s = r_.app->session();
        if (s.generation() == first_session_ || s.signed_in()) return;
        if (r_.page() != QLatin1String("login") && r_.page() != QLatin1String("register"))
            fault(QStringLiteral("after the session ended the page is %1").arg(r_.page()));
        const QString own = i18n::T(QString::fromLatin1(change_.told));
        for (const ToldWatch::Told& t : told_.told)
            if (!t.signed_in && !(change_.ends_session && t.text == own) &&
                t.text != QLatin1String("Press back again to exit"))
                fault(QStringLiteral("\"%1\" told after the session ended").arg(t.text));
    }

    // Every answer in, in seeded order, with the checks after each; the
    // member looks at the page a moment after each, and at the end, so that
    // short waits run out.
    void drain() {
        gate_.pass_through = false;
        for (int round = 0; round < 200 && faults_.isEmpty(); ++round) {
            settle_and_check();
            if (gate_.held().isEmpty() && r_.app->net().in_flight() == 0) break;
            release_one();
            settle_and_check();
            advance(400);
        }
        for (int look = 0; look < 2 && faults_.isEmpty(); ++look) {
            advance(400);
            settle_and_check();
        }
        note_sent();
    }

    void final_checks() {
        told_outcomes();
        records_are_the_servers();
        told_only_in_their_session();
    }

    // The outcome of each change is told when its session stands to the end
    // (or, for a change that ends its session, just after).
    void told_outcomes() {
        Session& s = r_.app->session();
        for (const auto& [id, sent] : sent_) {
            if (sent.action != QLatin1String(change_.action) || !changing(sent.action)) continue;
            const quint64 told_in =
                sent.ok && change_.ends_session ? sent.session + 1 : sent.session;
            // An answer to a session that ended first: nothing follows it.
            if (told_in != s.generation() || sent.ended_at < 0 ||
                sent.session_at_answer != sent.session)
                continue;
            if (sent.error == QLatin1String("auth")) continue; // signed out: nothing follows
            if (!sent.ok && !change_.tells_failure) continue;
            QString want = sent.ok ? QString::fromLatin1(change_.told) : sent.error;
            if (want.isEmpty()) continue;
            bool seen = false;
            for (const ToldWatch::Told& t : told_.told)
                seen = seen || (t.at >= sent.ended_at && t.session == told_in &&
                                (want == QLatin1String("*") || t.text == i18n::T(want)));
            if (!seen)
                fault(QStringLiteral("%1 #%2 answered %3, not told \"%4\"")
                          .arg(sent.action)
                          .arg(id)
                          .arg(sent.ok ? QStringLiteral("ok") : sent.error, want));
        }
    }

    // What a change tells is told in the session that sent it, never in the next.
    void told_only_in_their_session() {
        const QString text = i18n::T(QString::fromLatin1(change_.told));
        if (text.isEmpty() || text == QLatin1String("*")) return;
        for (const ToldWatch::Told& t : told_.told) {
            if (t.text != text) continue;
            bool sent_in_it = false;
            const quint64 sent_in = change_.ends_session ? t.session - 1 : t.session;
            for (const auto& [id, sent] : sent_)
                sent_in_it = sent_in_it || (sent.action == QLatin1String(change_.action) &&
                                            sent.session == sent_in);
            if (!sent_in_it)
                fault(QStringLiteral("\"%1\" told in a session that sent no %2")
                          .arg(t.text, change_.action));
        }
    }

    // Once the answers are in, the member's records are the server's.
    void records_are_the_servers() {
        Session& s = r_.app->session();
        if (!s.signed_in() || ended_) return;
        const QJsonObject fresh = server_.api(QStringLiteral("me"), {{"_t", s.envelope_token()}});
        if (!fresh.value("ok").toBool()) return; // the session the server ended (a freeze)
        const QJsonObject server_me = fresh.value("user").toObject();
        if (server_me != s.me())
            fault(QStringLiteral("the records are not the server's:\n app %1\n server %2")
                      .arg(QString::fromUtf8(QJsonDocument(s.me()).toJson(QJsonDocument::Compact)),
                           QString::fromUtf8(
                               QJsonDocument(server_me).toJson(QJsonDocument::Compact))));
    }

    // ------------------------------------------------------------ helpers

    bool rest() {
        if (rest_.quiet()) return true;
        return fault(rest_.stuck());
    }
    template <class W = QWidget> W* find(const QString& name) {
        QWidget* page = r_.app->root().page();
        return page ? page->findChild<W*>(name) : nullptr;
    }
    bool type(const QString& field, const QString& text) {
        auto* e = find<QLineEdit>(field);
        if (!e) return fault(QStringLiteral("no field %1 on %2").arg(field, r_.page()));
        e->setText(text);
        return true;
    }
    bool press(const QString& name) {
        QWidget* w = find(name);
        if (!w || !tap_quietly(w)) return fault(QStringLiteral("%1 cannot be pressed").arg(name));
        return true;
    }
    bool fault(const QString& what) {
        faults_ << what;
        return false;
    }
    void trace(const QString& what) {
        if (tracing()) qInfo("  [%s] %s", qPrintable(r_.page()), qPrintable(what));
    }

    DevServer& server_;
    const Change& change_;
    QString next_member_;
    QString referrer_code_;
    QString email_;
    QString token_;
    QJsonObject task_;
    QJsonValue ticket_;
    StaleWatch watch_;
    ReplyGate gate_;
    AppRun r_;
    GateRest rest_{r_, gate_};
    ToldWatch told_;
    std::mt19937 rng_;
    std::map<int, Sent> sent_;
    QStringList faults_;
    int step_ = 0;
    Figures figures_;
    quint64 first_session_ = 0;
    bool ended_ = false;
};

} // namespace

class TestRelChanges : public QObject {
    Q_OBJECT
    DevServer server;
    QString next_member = QStringLiteral("changes-next@zarnel.test");
    QString referrer_code;
    Figures in_all;

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        i18n::apply_lang(QStringLiteral("en"));
        QVERIFY(server.createAccount(next_member, kPassword, false, 20).value("ok").toBool());
        const QString referrer = QStringLiteral("changes-referrer@zarnel.test");
        QVERIFY(server.createAccount(referrer, kPassword).value("ok").toBool());
        const QString token = server.api("login", {{"email", referrer}, {"password", kPassword}})
                                  .value("token")
                                  .toString();
        referrer_code =
            server.api("me", {{"_t", token}}).value("user").toObject().value("invite").toString();
        QVERIFY(!referrer_code.isEmpty());
        // Pictures to choose from, for every member.
        QJsonArray avatars;
        for (int i = 1; i <= 3; ++i)
            avatars.append(QJsonObject{{"id", i}, {"url", ""}});
        QVERIFY(server.setState({{"cfg", QJsonObject{{"avatars", avatars}}}}));
        previous_abort = std::signal(SIGABRT, note_crash);
        previous_segv = std::signal(SIGSEGV, note_crash);
    }
    void cleanupTestCase() {
        qInfo("in all, %s", qPrintable(in_all.text()));
        std::signal(SIGABRT, previous_abort);
        std::signal(SIGSEGV, previous_segv);
    }

    void schedules_data() {
        QTest::addColumn<int>("change");
        for (int i = 0; i < int(changes().size()); ++i)
            QTest::newRow(changes()[std::size_t(i)].action) << i;
    }
    void schedules() {
        QFETCH(int, change);
        const int rows = int(changes().size());
        const auto [first, count] = row_seeds(rows, CI_SEEDS);
        Figures row;
        for (int seed = first; seed < first + count; ++seed) {
            running_schedule(seed);
            Schedule s(server, changes()[std::size_t(change)], quint32(seed), next_member,
                       referrer_code);
            const QString fault = s.run();
            row.add(s.figures());
            if (!fault.isEmpty()) in_all.add(row);
            QVERIFY2(fault.isEmpty(),
                     qPrintable(QStringLiteral("seed %1: %2\nreplay: ZARNEL_RELIABILITY_SEED=%1 "
                                               "ZARNEL_RELIABILITY_SEEDS=%3 test_rel_changes "
                                               "'schedules:%4'")
                                    .arg(seed)
                                    .arg(fault)
                                    .arg(rows)
                                    .arg(QString::fromUtf8(QTest::currentDataTag()))));
        }
        in_all.add(row);
        qInfo("from seed %d, %s", first, qPrintable(row.text()));
    }
};

QTEST_MAIN(TestRelChanges)
#include "test_rel_changes.moc"
