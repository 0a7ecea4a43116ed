#include "screens/support/support.h"

#include "i18n/lang.h"
#include "logic/actions_support.h"
#include "logic/async.h"
#include "logic/format.h"
#include "logic/json.h"
#include "logic/links.h"
#include "logic/nav.h"
#include "logic/net.h"
#include "logic/session.h"
#include "platform/platform.h"
#include "shell/flow.h"
#include "shell/kept_answer.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/lazy_list.h"
#include "ui/long_text.h"
#include "ui/style.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace zarnel {

namespace {

// What a thread's page keeps across its redraws: the thread as the server sent it.
struct ShownThread {
    std::optional<proto::TicketThread> thread;
};

namespace st {
const ui::TextStyle bubble_caption{22, ui::MUT, true};
} // namespace st

constexpr int BUBBLE_INDENT = 110;
constexpr int CARD_PAD = 28;

// A full-width button of the support pages.
ui::Button* wide_button(QWidget* col, const QString& t, const ui::ButtonStyle& look, ui::Action cb,
                        const QString& name) {
    ui::Button* b = ui::cbtn(col, t, std::move(cb), look);
    b->setObjectName(name);
    return b;
}

// The column inside a panel, laid out within the panel's inner margin.
ui::Box* panel_body(ui::Panel* panel, int sep) {
    auto* l = new QVBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    ui::Box* body = ui::vb(nullptr, sep);
    l->addWidget(body);
    return body;
}

// One message: the member's sits on the right, pale yellow; support's on the
// left, white with a border.
QWidget* bubble(const proto::TicketMessage& m) {
    auto* row = new QWidget;
    row->setObjectName(m.from_member ? QStringLiteral("bubble_user")
                                     : QStringLiteral("bubble_support"));
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    const ui::BoxStyle look =
        m.from_member ? ui::sb(ui::YL, 28, 24) : ui::sb(Qt::white, 28, 24, ui::LINE, 2);
    auto* panel = new ui::Panel(nullptr, look);
    panel->setObjectName(QStringLiteral("bubble"));
    ui::Box* body = panel_body(panel, 6);
    ui::named(ui::tl(body, m.from_member ? QStringLiteral("আপনি") : QStringLiteral("সাপোর্ট"),
                     st::bubble_caption),
              QStringLiteral("bubble_caption"));
    ui::named(ui::long_text(body, m.text, ui::st::body_compact), QStringLiteral("bubble_text"));
    ui::named(ui::tl(body, tm(m.t), ui::st::hint_fine), QStringLiteral("bubble_time"));
    if (m.from_member) l->addSpacing(ui::px(BUBBLE_INDENT));
    l->addWidget(panel, 1);
    if (!m.from_member) l->addSpacing(ui::px(BUBBLE_INDENT));
    return row;
}

} // namespace

Support::Support(ScreenParts parts, QObject* parent) : QObject(parent), p_(parts) {}

// ---------------------------------------------------------------- customer service

void Support::support_ui() {
    // Reached from the profile page, and back there.
    ui::Box* col = p_.pages.screen(QStringLiteral("গ্রাহক সেবা"), QStringLiteral("profile"),
                                   QStringLiteral("support"));
    const MemberConfig cfg = p_.session.config();
    const QString& text = cfg.support_text;
    const QString& live = cfg.support;

    ui::Card* c = ui::card(col);
    c->setObjectName(QStringLiteral("support_card"));
    ui::Box* row = ui::hb(c, 22);
    row->lay()->addWidget(ui::ico(QStringLiteral("headset"), 56, ui::PU), 0, Qt::AlignTop);
    row->lay()->addWidget(ui::named(ui::long_text(nullptr, text, ui::st::explanation),
                                    QStringLiteral("support_text")),
                          1, Qt::AlignVCenter);
    if (!live.isEmpty())
        wide_button(
            col, QStringLiteral("লাইভ সাপোর্টে যোগাযোগ"),
            ui::st::confirm.with_icon(QStringLiteral("link")),
            [this, live] {
                if (!links::open(p_.platform, links::Place::LiveSupport, QUrl(live)))
                    ui::toast(&p_.root, error_text({}));
            },
            QStringLiteral("live_btn"));
    wide_button(
        col, QStringLiteral("নতুন অভিযোগ জানান"),
        ui::st::main_action.with_icon(QStringLiteral("plus")),
        [this] { p_.nav.go(nav::routes::tnew); }, QStringLiteral("tnew_btn"));
    wide_button(
        col, QStringLiteral("আমার অভিযোগ"), ui::st::secondary.with_icon(QStringLiteral("inbox")),
        [this] { p_.nav.go(nav::routes::tickets); }, QStringLiteral("tickets_btn"));
    p_.pages.complete(QStringLiteral("support"));
}

// ---------------------------------------------------------------- list

void Support::tickets_ui() {
    ui::Box* col = p_.pages.route_page(QStringLiteral("tickets"));
    wide_button(
        col, QStringLiteral("নতুন অভিযোগ"), ui::st::main_action.with_icon(QStringLiteral("plus")),
        [this] { p_.nav.go(nav::routes::tnew); }, QStringLiteral("tnew_btn"));
    ui::loading(col);
    detach(fill_tickets(col));
}

QCoro::Task<> Support::fill_tickets(ui::Box* col) {
    Flow flow = p_.flows.on_page(this, col);
    const std::optional<proto::TicketsReply> r =
        co_await flow.wait(kept_answer<proto::TicketsReply>(
            p_.nav, flow, std::bind_front(proto::tickets, std::ref(p_.net))));
    if (!r || !flow.page()) co_return;
    show_tickets(col, *r);
    p_.pages.complete(QStringLiteral("tickets"));
}

void Support::show_tickets(ui::Box* col, const proto::TicketsReply& r) {
    ui::drop_skeleton(col);
    // A failed call is shown as no complaints: nothing tells them apart here.
    if (r.tickets.isEmpty()) {
        ui::empty(col, QStringLiteral("inbox"), QStringLiteral("কোনো অভিযোগ নেই"));
        return;
    }
    const auto shown = std::make_shared<const proto::LazyRecords<proto::TicketSummary>>(r.tickets);
    ui::attach_list(col,
                    new ui::LazyList(
                        int(shown->size()),
                        [this, shown](int i) { return ticket_card(shown->at(i)); }, PAGE_SPACING));
}

QWidget* Support::ticket_card(const proto::TicketSummary& t) {
    auto* b = new ui::Button(nullptr, ui::sb(Qt::white, 34, CARD_PAD, ui::LINE, 2, true),
                             ui::sb(ui::FILL, 34, CARD_PAD, ui::LINE, 2, true));
    b->setObjectName(QStringLiteral("ticket_card"));
    b->setProperty("ticket_id", t.id.toVariant());
    const QString state = t.open() ? QStringLiteral("খোলা") : QStringLiteral("বন্ধ");
    // The card is the button itself: its column goes straight into it.
    ui::Box* body = ui::vb(nullptr, ui::CARD_SPACING);
    auto* l = new QVBoxLayout(b);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::ig(body));

    ui::Box* head = ui::hb(body, 16);
    head->lay()->addWidget(ui::named(ui::lbl(nullptr, t.subject, ui::st::list_title),
                                     QStringLiteral("ticket_subject")),
                           1, Qt::AlignVCenter);
    ui::named(ui::chip(head, state, t.open() ? ui::AM : ui::GR), QStringLiteral("status_chip"));
    ui::named(ui::long_text(body, t.last, ui::st::detail), QStringLiteral("ticket_last"));
    ui::Box* foot = ui::hb(body, 16);
    foot->lay()->addWidget(
        ui::named(ui::tl(nullptr, tm(t.updated), ui::st::hint), QStringLiteral("ticket_time")), 1,
        Qt::AlignVCenter);
    if (t.from_admin)
        ui::named(ui::chip(foot, QStringLiteral("নতুন উত্তর"), ui::GR), QStringLiteral("reply_chip"));

    QObject::connect(b, &QAbstractButton::clicked, this, [this, id = t.id] { ticket_view(id); });
    return b;
}

// ---------------------------------------------------------------- new complaint

void Support::tnew_ui() {
    ui::Box* col = p_.pages.route_page(QStringLiteral("tnew"));
    ui::Card* c = ui::card(col);
    c->setObjectName(QStringLiteral("tnew_form"));
    QLineEdit* subject =
        ui::named(ui::field(c, QStringLiteral("বিষয়"), QStringLiteral("সংক্ষেপে সমস্যাটি লিখুন")),
                  QStringLiteral("subject"));
    QTextEdit* details =
        ui::named(ui::area(c, QStringLiteral("বিস্তারিত"),
                           QStringLiteral("কী সমস্যা হয়েছে লিখুন (অর্ডার নং থাকলে দিন)"), 240),
                  QStringLiteral("details"));
    const QPointer<QLineEdit> s(subject);
    const QPointer<QTextEdit> d(details);
    ui::Button* send = wide_button(
        col, QStringLiteral("পাঠান"), ui::st::save,
        [this, s, d] {
            if (s && d) detach(do_ticket(s->text(), d->toPlainText()));
        },
        QStringLiteral("send_btn"));
    p_.flows.sent_by(Intent::of(QStringLiteral("ticket_create")), send);
    ui::chain_fields({subject}, send);
    p_.pages.complete(QStringLiteral("tnew"));
}

QCoro::Task<> Support::do_ticket(QString subject, QString message) {
    Flow flow = p_.flows.on_page(this, p_.root.page());
    if (!flow.sends(Intent::of(QStringLiteral("ticket_create")))) co_return;
    const proto::TicketCreateReply r =
        co_await flow.wait(proto::ticket_create(p_.net, subject, message));
    if (!flow.session()) co_return;
    if (!r.outcome.ok) {
        // The form keeps its text.
        ui::toast(&p_.root, r.outcome.error_text());
        co_return;
    }
    // The complaint is on the server whatever page shows now.
    ui::toast(&p_.root, QStringLiteral("অভিযোগ পাঠানো হয়েছে"), true);
    if (flow.opens()) ticket_view(r.id);
}

// ---------------------------------------------------------------- thread

void Support::ticket_view(const QJsonValue& id) {
    // Saved as the last page with the id as text; the bar's lit tab stays.
    p_.nav.go(nav::routes::tv, id);
}

QCoro::Task<bool> Support::reopen(QString id) {
    ticket_view(QJsonValue(id));
    co_return true;
}

void Support::thread_page(const QJsonValue& id) {
    ui::Box* col =
        p_.pages.screen(QStringLiteral("অভিযোগ"), QStringLiteral("tickets"), QStringLiteral("tv"));
    if (const std::optional<proto::TicketThread>& kept = p_.nav.kept<ShownThread>().thread) {
        show_thread(col, id, *kept);
        return;
    }
    ui::loading(col);
    detach(fill_thread(col, id));
}

QCoro::Task<> Support::fill_thread(ui::Box* col, QJsonValue id) {
    Flow flow = p_.flows.on_page(this, col);
    const proto::TicketViewReply r = co_await flow.wait(proto::ticket_view(p_.net, id));
    if (!flow.page()) co_return;
    ui::drop_skeleton(col);
    if (!r.shown()) {
        ui::toast(&p_.root, r.outcome.error_text());
        p_.pages.complete(QStringLiteral("ticket_failed"));
        co_return;
    }
    p_.nav.kept<ShownThread>().thread = *r.ticket;
    show_thread(col, id, *r.ticket);
    p_.pages.complete(r.ticket->open() ? QStringLiteral("ticket")
                                       : QStringLiteral("ticket_closed"));
}

void Support::show_thread(ui::Box* col, const QJsonValue& id, const proto::TicketThread& t) {
    ui::named(ui::lbl(col, t.subject, ui::st::heading), QStringLiteral("thread_subject"));
    const auto msgs = std::make_shared<const proto::LazyRecords<proto::TicketMessage>>(t.msgs);
    auto* list = new ui::LazyList(
        int(msgs->size()), [msgs](int i) { return bubble(msgs->at(i)); }, 18);
    list->setObjectName(QStringLiteral("thread"));
    ui::attach_list(col, list);
    if (!t.open()) {
        ui::named(ui::lbl(col,
                          QStringLiteral("এই অভিযোগটি বন্ধ হয়ে গেছে। নতুন সমস্যা হলে নতুন অভিযোগ করুন।"),
                          ui::st::detail, Qt::AlignHCenter),
                  QStringLiteral("closed_line"));
        return;
    }
    ui::Card* c = ui::card(col);
    c->setObjectName(QStringLiteral("reply_card"));
    QTextEdit* box = ui::named(ui::area(c, QString(), QStringLiteral("আপনার উত্তর লিখুন..."), 140),
                               QStringLiteral("reply_box"));
    const QPointer<QTextEdit> entry(box);
    p_.flows.sent_by(Intent::of(QStringLiteral("ticket_reply"), id),
                     wide_button(
                         c, QStringLiteral("পাঠান"), ui::st::save,
                         [this, entry, id] {
                             if (entry) detach(do_reply(id, entry->toPlainText()));
                         },
                         QStringLiteral("reply_btn")));
}

QCoro::Task<> Support::do_reply(QJsonValue id, QString text) {
    Flow flow = p_.flows.on_page(this, p_.root.page());
    if (!flow.sends(Intent::of(QStringLiteral("ticket_reply"), id))) co_return;
    const proto::Outcome r = co_await flow.wait(proto::ticket_reply(p_.net, id, text));
    if (!flow.session()) co_return;
    if (!r.ok) {
        // The typed reply stays.
        ui::toast(&p_.root, r.error_text());
        co_return;
    }
    if (flow.opens()) ticket_view(id);
}

} // namespace zarnel
