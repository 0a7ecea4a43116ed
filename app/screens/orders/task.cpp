#include "screens/orders/task.h"

#include "i18n/lang.h"
#include "logic/actions_orders.h"
#include "logic/async.h"
#include "logic/clock.h"
#include "logic/format.h"
#include "logic/json.h"
#include "logic/methods.h"
#include "logic/net.h"
#include "logic/session.h"
#include "shell/flow.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/style.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace zarnel {

// A repeating timer on the app's clock. It is a child of the widget whose
// state it drives, so it ends with that widget's page.
class RepeatTimer : public QObject {
public:
    RepeatTimer(Clock& clock, int ms, QObject* owner, const QString& name)
        : QObject(owner), clock_(clock), ms_(ms) {
        setObjectName(name);
    }
    void start(std::function<void()> tick) {
        tick_ = std::move(tick);
        set_running(true);
        arm(++generation_);
    }
    void stop() {
        ++generation_;
        set_running(false);
    }
    bool running() const { return running_; }
    // A request started by a tick is still outstanding.
    bool waiting = false;
    // Ticks only while `w` is shown: hidden (its window minimized or in the
    // background) it stops, and shown again it ticks at once and goes on.
    void only_while_shown(QWidget* w) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide && running_) {
            stop();
            held_ = true;
        } else if (e->type() == QEvent::Show && held_) {
            held_ = false;
            start(tick_);
            tick_();
        }
        return false;
    }

private:
    void arm(int generation) {
        clock_.after(ms_, this, [this, generation] {
            if (generation != generation_) return;
            arm(generation);
            tick_();
        });
    }
    void set_running(bool on) {
        running_ = on;
        setProperty("running", on);
    }

    Clock& clock_;
    int ms_;
    std::function<void()> tick_;
    int generation_ = 0;
    bool running_ = false;
    bool held_ = false; // stopped while hidden
};

namespace {

namespace st {
const ui::CardStyle waiting_card{ui::AMBER_WASH, 30};
const ui::TextStyle task_amount{44, ui::DK, true};
} // namespace st

constexpr int COUNT_MS = 1000;
constexpr int POLL_MS = 6000;
constexpr int RED_BELOW_S = 300;
// Beyond any real window; keeps the seconds within an integer.
constexpr double MAX_LEFT_S = 1e12;
const QString kReviewText =
    QStringLiteral("আপনার ট্রানজেকশন অ্যাডমিন যাচাই করছেন। কিছুক্ষণ অপেক্ষা করুন।");
const QString kCheckingText =
    QStringLiteral("ট্রানজেকশন ব্লকচেইনে যাচাই হচ্ছে। এই পেজে থাকুন, স্বয়ংক্রিয়ভাবে সম্পন্ন হবে।");

// A server message: translated when it is a key, hidden while empty.
void show_message(QLabel* l, const QString& msg) {
    l->setText(i18n::T(msg));
    l->setVisible(!msg.isEmpty());
}

// The heading row of a pay step: the yellow numeral badge and the title.
void step_head(QWidget* step, const QString& numeral, const QString& title) {
    ui::Box* head = ui::hb(step, 16);
    auto* badge =
        ui::named(new ui::Panel(nullptr, ui::sb(ui::Y, 32)), QStringLiteral("step_badge"));
    badge->setFixedSize(ui::px(64), ui::px(64));
    auto* l = new QHBoxLayout(badge);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::tl(nullptr, numeral, ui::st::card_title), 0, Qt::AlignCenter);
    head->lay()->addWidget(badge, 0, Qt::AlignVCenter);
    head->lay()->addWidget(
        ui::named(ui::lbl(nullptr, title, ui::st::card_title), QStringLiteral("step_title")), 1,
        Qt::AlignVCenter);
}

} // namespace

TaskState task_state(const QString& status) {
    if (status == QLatin1String("review")) return TaskState::Review;
    if (status == QLatin1String("checking")) return TaskState::Checking;
    return TaskState::Pay;
}

TaskPage::TaskPage(ScreenParts parts, QObject* parent) : QObject(parent), p_(parts) {}

void TaskPage::task_detail(const proto::TaskRecord& t) {
    ui::Box* col = p_.pages.route_page(QStringLiteral("task"));
    header(col, t);
    const TaskState state = task_state(t.status);
    if (state != TaskState::Pay) {
        waiting(col, t, state == TaskState::Review);
        p_.pages.complete(QStringLiteral("task_wait"));
        return;
    }
    pay(col, t);
    p_.pages.complete(QStringLiteral("task"));
}

QCoro::Task<bool> TaskPage::reopen(QString id) {
    // While the list loads the frame can be used: a page the member opened
    // meanwhile stays, and a member who signed out is not shown the order.
    Flow flow = p_.flows.on_page(this);
    const proto::TasksReply r = co_await flow.wait(proto::tasks(p_.net));
    if (!flow.page() || !r.outcome.ok) co_return false;
    for (const proto::TaskRecord& t : r.mine) {
        if (t.id_text() != id) continue;
        if (!flow.opens()) co_return false;
        p_.nav.go(nav::routes::task, t);
        co_return true;
    }
    co_return false;
}

void TaskPage::header(ui::Box* col, const proto::TaskRecord& t) {
    const QString method = t.method;
    const double amount = t.amount;
    const double reward = t.reward;
    ui::Card* c = ui::card(col, ui::st::roomy_card);
    c->setObjectName(QStringLiteral("task_header"));
    c->lay()->setSpacing(ui::px(22));
    ui::Box* row = ui::hb(c, 22);
    ui::attach(row, ui::mlogo(method, 92), Qt::AlignVCenter);
    ui::Box* text = ui::vb(nullptr, 4);
    ui::named(ui::tl(text, mname(method), ui::st::note), QStringLiteral("task_method"));
    ui::named(ui::tl(text, dollars(amount), st::task_amount), QStringLiteral("task_amount"));
    row->lay()->addWidget(text, 1, Qt::AlignVCenter);
    ui::Box* foot = ui::hb(c, 12);
    ui::Panel* chip =
        ui::named(ui::chip(foot, i18n::Tf(QStringLiteral("পুরস্কার +%s"), {fmt(reward)}), ui::GR),
                  QStringLiteral("reward_chip"));
    foot->lay()->setAlignment(chip, Qt::AlignLeft | Qt::AlignVCenter);
    foot->lay()->addStretch(1);
    foot->lay()->addWidget(
        ui::named(ui::tl(nullptr,
                         i18n::Tf(QStringLiteral("মোট পাবেন  $%s"), {fmt(amount + reward)}),
                         ui::st::gain),
                  QStringLiteral("task_total")),
        0, Qt::AlignVCenter);
}

void TaskPage::waiting(ui::Box* col, const proto::TaskRecord& t, bool review) {
    ui::Card* c = ui::card(col, st::waiting_card);
    c->setObjectName(QStringLiteral("waiting_card"));
    ui::Box* row = ui::hb(c, 20);
    ui::attach(row, ui::ico(QStringLiteral("clock"), 44, ui::AM), Qt::AlignTop);
    ui::Box* text = ui::vb(row, 10);
    row->lay()->setStretchFactor(text, 1);
    QLabel* msg =
        ui::named(ui::lbl(text, review ? kReviewText : kCheckingText, ui::st::body_compact),
                  QStringLiteral("wait_msg"));
    QLabel* chk = ui::named(ui::lbl(text, QString(), ui::st::caption), QStringLiteral("chk_msg"));
    show_message(chk, t.chk_msg);
    if (review) return; // an administrator decides; nothing to ask the server
    auto* timer = new RepeatTimer(p_.clock, POLL_MS, msg, QStringLiteral("poll_timer"));
    const QPointer<QLabel> wait_p(msg), chk_p(chk);
    const QPointer<RepeatTimer> timer_p(timer);
    timer->start([this, id = t.id, wait_p, chk_p, timer_p] {
        if (wait_p) detach(poll_task(id, wait_p, chk_p, timer_p));
    });
}

void TaskPage::pay(ui::Box* col, const proto::TaskRecord& t) {
    const QJsonValue id = t.id;
    pay_step(col, t);
    hash_step(col, id);
    p_.flows.sent_by(Intent::of(QStringLiteral("task_cancel"), id),
                     ui::named(ui::cbtn(
                                   col, QStringLiteral("অর্ডার বাতিল করুন"),
                                   [this, id] { detach(cancel_task(id)); }, ui::st::destructive),
                               QStringLiteral("cancel_btn")));
}

void TaskPage::pay_step(ui::Box* col, const proto::TaskRecord& t) {
    const QString address = t.address;
    const QString note = t.note;
    ui::Card* c = ui::card(col, ui::st::roomy_card);
    c->setObjectName(QStringLiteral("pay_step"));
    c->lay()->setSpacing(ui::px(20));
    step_head(c, QStringLiteral("১"),
              i18n::Tf(QStringLiteral("এই ঠিকানায় ঠিক $%s পাঠান"), {fmt(t.amount)}));
    auto* box =
        ui::named(new ui::Panel(nullptr, ui::sb(ui::FILL, 22, 24)), QStringLiteral("address_box"));
    new QVBoxLayout(box);
    box->layout()->setContentsMargins(0, 0, 0, 0);
    ui::attach(c, box);
    ui::named(ui::break_anywhere(ui::lbl(box, address, ui::st::item_title)),
              QStringLiteral("task_address"));
    ui::named(ui::cbtn(
                  c, QStringLiteral("ঠিকানা কপি করুন"),
                  [this, address] { ui::copy(&p_.root, address); }, ui::st::copy_address),
              QStringLiteral("copy_address"));
    if (!note.isEmpty()) {
        ui::Box* row = ui::named(ui::hb(c, 14), QStringLiteral("task_note"));
        ui::attach(row, ui::ico(QStringLiteral("alert"), 32, ui::AM), Qt::AlignTop);
        ui::lbl(row, note, ui::st::caption);
    }
    countdown(c, t);
}

void TaskPage::countdown(QWidget* step, const proto::TaskRecord& t) {
    auto* strip = ui::named(new ui::Panel(nullptr, ui::sb(ui::RDL, 22, 22)),
                            QStringLiteral("countdown_strip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(ui::px(14));
    row->addWidget(ui::ico(QStringLiteral("clock"), 34, ui::RD), 0, Qt::AlignVCenter);
    row->addWidget(ui::tl(nullptr, QStringLiteral("সময় বাকি"), ui::st::explanation), 1,
                   Qt::AlignVCenter);
    QLabel* count = ui::named(ui::tl(nullptr, QStringLiteral("--:--"), ui::st::heading),
                              QStringLiteral("countdown"));
    row->addWidget(count, 0, Qt::AlignVCenter);
    ui::attach(step, strip);

    const double taken_at = t.taken_at;
    if (taken_at <= 0) {
        // The window has not started: its length is all there is to show.
        // As sent, unless no real window is that long: then in its short form.
        const QString minutes =
            std::fabs(t.minutes) < 1e9 ? json::text_of(t.minutes) : fmt_n(t.minutes);
        count->setText(i18n::Tf(QStringLiteral("%s মিনিট"), {minutes}));
        ui::set_text_colour(count, ui::RD);
        return;
    }
    const double end = taken_at + t.minutes * 60;
    auto* timer = new RepeatTimer(p_.clock, COUNT_MS, count, QStringLiteral("count_timer"));
    const QPointer<QLabel> count_p(count);
    timer->start([this, count_p, end] { upd_count(count_p, end, p_.clock); });
    timer->only_while_shown(count);
    upd_count(count, end, p_.clock);
}

void TaskPage::hash_step(ui::Box* col, const QJsonValue& id) {
    ui::Card* c = ui::card(col, ui::st::roomy_card);
    c->setObjectName(QStringLiteral("hash_step"));
    c->lay()->setSpacing(ui::px(20));
    step_head(c, QStringLiteral("২"), QStringLiteral("পাঠানোর পর ট্রানজেকশন হ্যাশ দিন"));
    QLineEdit* hash =
        ui::named(ui::field(c, QString(), QStringLiteral("Transaction Hash বা এক্সপ্লোরার লিংক")),
                  QStringLiteral("hash"));
    const QPointer<QLineEdit> hash_p(hash);
    p_.flows.sent_by(Intent::of(QStringLiteral("task_confirm"), id),
                     ui::named(ui::cbtn(
                                   c, QStringLiteral("পাঠিয়েছি, কনফার্ম করুন"),
                                   [this, id, hash_p] {
                                       if (hash_p) detach(confirm_task(id, hash_p->text()));
                                   },
                                   ui::st::save),
                               QStringLiteral("confirm_btn")));
}

void upd_count(QLabel* count, double end, const Clock& clock) {
    if (!count) return;
    // The window is the server's: a phone whose clock is off counts it down
    // on the server's clock, so it never shows time the server has not given.
    const double left = std::min(end - clock.server_now(), MAX_LEFT_S);
    const qint64 secs = left > 0 ? qint64(std::floor(left)) : 0;
    count->setText(QString::asprintf("%02lld:%02lld", secs / 60, secs % 60));
    ui::set_text_colour(count, secs < RED_BELOW_S ? ui::RD : ui::AM);
}

QCoro::Task<> TaskPage::poll_task(QJsonValue id, QLabel* wait_msg, QLabel* chk_msg,
                                  RepeatTimer* timer) {
    Flow flow = p_.flows.on_page(this, wait_msg);
    const QPointer<QLabel> wait(wait_msg), chk(chk_msg);
    const QPointer<RepeatTimer> tick(timer);
    if (!flow.page() || !tick) co_return;
    // On a slow network the previous answer may still be on its way; asking
    // again would only pile up requests.
    if (tick->waiting) co_return;
    tick->waiting = true;
    const proto::TaskStatusReply r = co_await flow.wait(proto::task_status(p_.net, id));
    // The timer goes with the page.
    if (!flow.page() || !tick) co_return;
    tick->waiting = false;
    if (!r.outcome.ok) co_return;
    const QString& status = r.status;
    const QString& msg = r.msg;
    if (status == QLatin1String("done")) {
        if (tick) tick->stop();
        ui::toast(&p_.root, QStringLiteral("নিশ্চিত হয়েছে! ব্যালেন্সে যোগ হয়েছে"), true);
        co_await flow.wait(refresh_and_go_home(flow));
    } else if (status == QLatin1String("review")) {
        if (tick) tick->stop();
        wait->setText(i18n::T(kReviewText));
        if (chk) show_message(chk, msg);
    } else if (status == QLatin1String("checking")) {
        if (chk) show_message(chk, msg);
    }
}

// The member's records follow the order done, whatever page shows now; home
// opens only from the flow's own page.
QCoro::Task<> TaskPage::refresh_and_go_home(Flow& flow) {
    const bool fresh = co_await flow.reread();
    if (!flow.opens()) co_return;
    Q_UNUSED(fresh);
    p_.nav.go(nav::routes::home);
}

QCoro::Task<> TaskPage::confirm_task(QJsonValue id, QString hash) {
    // Whatever the member opened meanwhile, the answer decides the next page.
    Flow flow = p_.flows.unguarded(this);
    if (!flow.sends(Intent::of(QStringLiteral("task_confirm"), id))) co_return;
    const proto::TaskConfirmReply r = co_await flow.wait(proto::task_confirm(p_.net, id, hash));
    if (!flow.session()) co_return;
    if (!r.outcome.ok) {
        // Stays on the page, the hash as typed.
        ui::toast(&p_.root, r.outcome.error_text());
        co_return;
    }
    if (r.state == QLatin1String("done")) {
        ui::toast(&p_.root, r.msg, true);
        co_await flow.wait(refresh_and_go_home(flow));
        co_return;
    }
    ui::toast(&p_.root, r.msg);
    const proto::TasksReply list = co_await flow.wait(proto::tasks(p_.net));
    if (!flow.opens()) co_return;
    if (list.outcome.ok) {
        for (const proto::TaskRecord& t : list.mine) {
            if (t.id_text() != json::id_text(id)) continue;
            p_.nav.go(nav::routes::task, t);
            co_return;
        }
    }
    p_.nav.go(nav::routes::orders);
}

QCoro::Task<> TaskPage::cancel_task(QJsonValue id) {
    // A cancelled order always ends on the marketplace, whatever the member
    // opened meanwhile and whatever the server said.
    Flow flow = p_.flows.unguarded(this);
    if (!flow.sends(Intent::of(QStringLiteral("task_cancel"), id))) co_return;
    co_await flow.wait(proto::task_cancel(p_.net, id));
    if (flow.opens()) p_.nav.go(nav::routes::buy);
}

} // namespace zarnel
