#include "screens/orders/history.h"

#include "i18n/lang.h"
#include "logic/actions_orders.h"
#include "logic/async.h"
#include "logic/format.h"
#include "logic/json.h"
#include "logic/methods.h"
#include "logic/net.h"
#include "screens/orders/ledger_row.h"
#include "shell/flow.h"
#include "shell/kept_answer.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/lazy_list.h"
#include "ui/paint.h"
#include "ui/style.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <functional>
#include <limits>

namespace zarnel {

namespace {

namespace st {
const ui::CardStyle notice_card{ui::FAIL_WASH, 28};
const ui::CardStyle waiting_card{ui::YL, 28};
const ui::TextStyle text_link{25, ui::DK, true};
const ui::TextStyle income{24, ui::GR, true};
const ui::TextStyle waiting_text{26, ui::YD};
const ui::TextStyle failure_heading{25, ui::RD, true};
const ui::TextStyle last_error_caption{23, ui::MUT, true};
} // namespace st

constexpr int LIST_LOGO = 80;
constexpr int HEAD_GAP = 20; // between the logo, the names and the amount
constexpr int NAMES_GAP = 4; // between the name and the time
constexpr int RIGHT_GAP = 8; // between the amount and the status chip
// The most the amount and status ask of a narrow row.
constexpr int RIGHT_MIN_CAP = 200;
constexpr int COPY_SMALL = 56;

// The status chip of `key`, from ST.
ui::Panel* status_chip(QWidget* parent, const QString& key) {
    const Status s = status_of(key);
    ui::Panel* c = ui::named(ui::chip(parent, s.label, s.col), QStringLiteral("status_chip"));
    c->setProperty("status", key);
    return c;
}

// The top of an order card, painted by one widget (histories run to
// thousands of cards): the method's logo tile, its name over the time, and
// the amount over the status chip. Its texts are kept as properties
// ("method", "time", "amount", "status", "status_label", "status_colour")
// and in its accessible name.
class OrderHead : public QWidget {
public:
    OrderHead(const QString& method, const QString& time, const QString& amount,
              const QString& status)
        : method_(method), name_(i18n::T(mname(method))), time_(time), amount_(amount),
          status_(status_of(status)) {
        setObjectName(QStringLiteral("order_head"));
        setProperty("method", method);
        setProperty("time", time);
        setProperty("amount", amount);
        setProperty("status", status);
        setProperty("status_label", i18n::T(status_.label));
        setProperty("status_colour", status_.col);
        ui::announce(
            this, ui::Role::Text,
            QStringList{name_, time, amount, i18n::T(status_.label)}.join(QStringLiteral(", ")));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const int names =
            std::max(ui::line_width(name_font(), name_), ui::line_width(time_font(), time_));
        return {ui::px(LIST_LOGO + 2 * HEAD_GAP) + names + right_w(), row_h()};
    }
    QSize minimumSizeHint() const override {
        return {ui::px(LIST_LOGO + 2 * HEAD_GAP) + std::min(right_w(), ui::px(RIGHT_MIN_CAP)),
                row_h()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ui::paint_mlogo(p, QPoint(0, (height() - ui::px(LIST_LOGO)) / 2), method_, LIST_LOGO);
        const int left = ui::px(LIST_LOGO + HEAD_GAP);
        // An amount or status too wide for the row takes at most half of what is beside the logo.
        const int rw = std::min(right_w(), std::max(0, width() - left) / 2);
        const int names_w = std::max(0, width() - left - ui::px(HEAD_GAP) - rw);
        const int nh = line_h(name_font()), th = line_h(time_font());
        const int top = (height() - (nh + ui::px(NAMES_GAP) + th)) / 2;
        ui::paint_line(p, name_font(), ui::DK, QRect(left, top, names_w, nh), name_);
        ui::paint_line(p, time_font(), ui::MUT,
                       QRect(left, top + nh + ui::px(NAMES_GAP), names_w, th), time_);
        const int ah = line_h(amount_font());
        const QSize chip =
            ui::chip_size(status_.label).boundedTo(QSize(rw, std::numeric_limits<int>::max()));
        const int rtop = (height() - (ah + ui::px(RIGHT_GAP) + chip.height())) / 2;
        ui::paint_line(p, amount_font(), ui::DK, QRect(width() - rw, rtop, rw, ah), amount_,
                       Qt::AlignRight);
        ui::paint_chip(p, QPoint(width() - chip.width(), rtop + ah + ui::px(RIGHT_GAP)),
                       status_.label, status_.col, 23, rw);
    }

private:
    static QFont name_font() { return ui::font(29, true); }
    static QFont time_font() { return ui::font(23); }
    static QFont amount_font() { return ui::font(31, true); }
    static int line_h(const QFont& f) { return QFontMetrics(f).height(); }
    int right_w() const {
        return std::max(ui::line_width(amount_font(), amount_),
                        ui::chip_size(status_.label).width());
    }
    int row_h() const {
        const int names = line_h(name_font()) + ui::px(NAMES_GAP) + line_h(time_font());
        const int right =
            line_h(amount_font()) + ui::px(RIGHT_GAP) + ui::chip_size(status_.label).height();
        return std::max({ui::px(LIST_LOGO), names, right});
    }

    QString method_, name_, time_, amount_;
    Status status_;
};

// A button with no face of its own showing `t`: the text links of a card.
ui::Button* text_button(const QString& t, const QColor& col, ui::Action cb) {
    ui::BoxStyle normal = ui::sb(ui::CLR, 20);
    ui::BoxStyle pressed = ui::sb(ui::FILL, 20);
    normal.pad = pressed.pad = QMargins(12, 8, 4, 8);
    auto* b = new ui::Button(nullptr, normal, pressed);
    b->setAccessibleName(i18n::T(t));
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::ig(ui::tl(nullptr, t, st::text_link.in(col))), 0, Qt::AlignCenter);
    QObject::connect(b, &QAbstractButton::clicked, b, [cb = std::move(cb)] {
        if (cb) cb();
    });
    return b;
}

// A tinted card with an icon at the top left and a column of text beside it,
// which it returns.
ui::Box* notice_card(QWidget* parent, const QColor& wash, const QString& icon, const QColor& tint,
                     const QString& name) {
    ui::Card* card = ui::card(parent, st::notice_card.in(wash));
    card->setObjectName(name);
    ui::Box* row = ui::hb(card, 18);
    row->lay()->addWidget(ui::ico(icon, 40, tint), 0, Qt::AlignTop);
    ui::Box* text = ui::vb(nullptr, 8);
    row->lay()->addWidget(text, 1);
    return text;
}

// A card of the buy tab earns; the sell tab never shows an income.
void income_line(ui::Box* row, double income) {
    ui::Box* line = ui::named(ui::hb(nullptr, 6), QStringLiteral("order_income"));
    line->lay()->addWidget(ui::ico(QStringLiteral("trend"), 30, ui::GR), 0, Qt::AlignVCenter);
    ui::tl(line, i18n::Tf(QStringLiteral("আয় +%s"), {fmt(income)}), st::income);
    row->lay()->addWidget(line, 0, Qt::AlignVCenter);
}

void waiting_card(QWidget* col, double waiting) {
    ui::Card* card = ui::card(col, st::waiting_card);
    card->setObjectName(QStringLiteral("waiting_card"));
    ui::Box* row = ui::hb(card, 18);
    row->lay()->addWidget(ui::ico(QStringLiteral("clock"), 40, ui::YD), 0, Qt::AlignVCenter);
    row->lay()->addWidget(ui::lbl(nullptr, QStringLiteral("বিক্রির জন্য অপেক্ষমান"), st::waiting_text),
                          1, Qt::AlignVCenter);
    row->lay()->addWidget(ui::named(ui::tl(nullptr, fmt(waiting), ui::st::section_title),
                                    QStringLiteral("waiting_amount")),
                          0, Qt::AlignVCenter);
}

void detail_header(QWidget* col, const proto::OrderRecord& o) {
    ui::Card* card = ui::card(col);
    card->setObjectName(QStringLiteral("detail_header"));
    ui::Box* row = ui::hb(card, 20);
    const QString method = o.method;
    row->lay()->addWidget(ui::mlogo(method), 0, Qt::AlignVCenter);
    ui::Box* names = ui::vb(nullptr, 4);
    ui::tl(names, mname(method), ui::st::note);
    ui::named(ui::tl(names, dollars(o.amount), ui::st::page_title),
              QStringLiteral("detail_amount"));
    row->lay()->addWidget(names, 1, Qt::AlignVCenter);
    status_chip(row, o.status);
}

void buy_rows(QWidget* card, const proto::OrderRecord& o) {
    const double income = o.income;
    if (income > 0)
        ui::kv(card, QStringLiteral("আয়"), fmt_gain(income), false, ui::GR)
            ->setProperty("key", QStringLiteral("income"));
    const QString& address = o.address;
    if (!address.isEmpty())
        ui::kv(card, QStringLiteral("প্রাপক ঠিকানা"), address, true)->setProperty("key", "address");
    if (!o.txid.isEmpty())
        ui::kv(card, QStringLiteral("Transaction Hash"), o.txid, true)->setProperty("key", "txid");
}

// A missing wallet counts as an empty one; a wallet that is not an object
// (null included) shows no wallet rows at all.
void sell_rows(QWidget* card, const proto::OrderRecord& o) {
    if (o.wallet) {
        const QString shown =
            o.wallet->name + QStringLiteral(" · ") + i18n::T(mname(o.wallet->type));
        ui::kv(card, QStringLiteral("ওয়ালেট"), shown)->setProperty("key", "wallet");
        ui::kv(card, QStringLiteral("ঠিকানা"), o.wallet->address, true)
            ->setProperty("key", "wallet_address");
    }
    if (!o.txid.isEmpty())
        ui::kv(card, QStringLiteral("পাঠানোর রেফারেন্স"), o.txid, true)
            ->setProperty("key", "reference");
}

void failure_card(QWidget* col, const QString& reason, const QString& detail) {
    ui::Box* text = notice_card(col, ui::FAIL_WASH, QStringLiteral("alert"), ui::RD,
                                QStringLiteral("failure_card"));
    ui::lbl(text, QStringLiteral("ব্যর্থ হওয়ার কারণ"), st::failure_heading);
    ui::named(ui::lbl(text, reason, ui::st::small_body), QStringLiteral("failure_reason"));
    if (detail.isEmpty()) return;
    ui::gap(text, 6);
    ui::named(ui::lbl(text, QStringLiteral("সর্বশেষ ত্রুটি"), st::last_error_caption),
              QStringLiteral("last_error_caption"));
    ui::named(ui::lbl(text, detail, ui::st::small_caption), QStringLiteral("last_error"));
}

} // namespace

const QHash<QString, Status>& ST() {
    static const QHash<QString, Status> table = {
        {QStringLiteral("done"), {QStringLiteral("সফল"), ui::GR}},
        {QStringLiteral("success"), {QStringLiteral("সফল"), ui::GR}},
        {QStringLiteral("review"), {QStringLiteral("অ্যাডমিন যাচাই"), ui::AM}},
        {QStringLiteral("checking"), {QStringLiteral("যাচাই চলছে"), ui::AM}},
        {QStringLiteral("pending"), {QStringLiteral("অপেক্ষমান"), ui::AM}},
        {QStringLiteral("processing"), {QStringLiteral("প্রক্রিয়াধীন"), ui::AM}},
        {QStringLiteral("rejected"), {QStringLiteral("বাতিল"), ui::RD}},
        {QStringLiteral("cancelled"), {QStringLiteral("বাতিল"), ui::RD}},
        {QStringLiteral("failed"), {QStringLiteral("ব্যর্থ"), ui::RD}},
    };
    return table;
}

Status status_of(const QString& key) {
    return ST().value(key, Status{key, ui::MUT});
}

History::History(ScreenParts parts, QObject* parent) : QObject(parent), p_(parts) {}

// ---------------------------------------------------------------- history

void History::orders(std::optional<int> tab) {
    if (tab) otab_ = *tab == 1 ? 1 : 0;
    const bool sell = otab_ == 1;
    ui::Box* col = p_.pages.route_page(QStringLiteral("orders"));
    ui::utabs(col, {QStringLiteral("কিনুন"), QStringLiteral("বিক্রি")}, sell ? 1 : 0,
              [this](int i) { set_otab(i); });
    ui::loading(col);
    detach(fill_orders(col, sell));
}

void History::set_otab(int i) {
    p_.pages.keep_scroll();
    p_.nav.go(nav::routes::orders, i);
}

QCoro::Task<> History::fill_orders(ui::Box* col, bool sell) {
    Flow flow = p_.flows.on_page(this, col);
    const std::optional<proto::OrdersReply> r = co_await flow.wait(kept_answer<proto::OrdersReply>(
        p_.nav, flow, std::bind_front(proto::orders, std::ref(p_.net))));
    if (!r || !flow.page()) co_return;
    ui::drop_skeleton(col);
    show_orders(col, *r, sell);
    p_.pages.complete(sell ? QStringLiteral("orders_sell") : QStringLiteral("orders"));
}

void History::show_orders(ui::Box* col, const proto::OrdersReply& reply, bool sell) {
    // Filled detached and shown as a whole: parts shown one by one into a
    // visible page would each lay out the whole page again.
    ui::Box* list = ui::vb(nullptr, PAGE_SPACING);
    list->setObjectName(QStringLiteral("order_list"));
    if (sell) waiting_card(list, reply.waiting);
    const auto shown = std::make_shared<const proto::LazyRecords<proto::OrderRecord>>(
        sell ? reply.sells : reply.buys);
    if (shown->isEmpty())
        ui::empty(list, QStringLiteral("inbox"), QStringLiteral("কোনো অর্ডার নেই"));
    else
        ui::attach_list(list,
                        new ui::LazyList(
                            int(shown->size()),
                            [this, shown, sell](int i) { return order_card(shown->at(i), !sell); },
                            PAGE_SPACING));
    ui::attach(col, list);
}

QWidget* History::order_card(const proto::OrderRecord& o, bool buy) {
    ui::Card* card = ui::card(nullptr, ui::st::roomy_card);
    card->setObjectName(QStringLiteral("order_card"));
    const QString id = json::id_text(o.id);
    card->setProperty("order_id", id);
    ui::attach(card, new OrderHead(o.method, tm(o.time), dollars(o.amount), o.status));
    if (!o.reason.isEmpty())
        ui::named(ui::lbl(card, o.reason, ui::st::error_caption), QStringLiteral("order_reason"));
    ui::hline(card);

    ui::Box* foot = ui::hb(card, 14);
    foot->lay()->addWidget(ui::named(ui::tl(nullptr, QStringLiteral("# ") + id, ui::st::caption),
                                     QStringLiteral("order_id")),
                           1, Qt::AlignVCenter);
    ui::Button* copy_id = ui::named(ui::sqbtn(foot, QStringLiteral("copy"), {}, COPY_SMALL),
                                    QStringLiteral("copy_id"));
    connect(copy_id, &QAbstractButton::clicked, copy_id, [copy_id, id] { ui::copy(copy_id, id); });
    // Every order has these two: each says which order it acts on.
    const QString number = QStringLiteral("# ") + id;
    copy_id->setAccessibleName(i18n::Tf(QStringLiteral("%s কপি করুন"), {number}));
    if (buy && o.income > 0) income_line(foot, o.income);
    ui::Button* details = text_button(QStringLiteral("বিস্তারিত ›"), ui::YD, [this, o, buy] {
        p_.nav.go(nav::routes::order_detail, {o, buy});
    });
    details->setAccessibleName(i18n::T(QStringLiteral("বিস্তারিত ›")) + QStringLiteral(", ") +
                               number);
    foot->lay()->addWidget(ui::named(details, QStringLiteral("details_btn")), 0, Qt::AlignVCenter);
    return card;
}

// ---------------------------------------------------------------- details

void History::order_detail(const proto::HistoryOrder& shown) {
    const proto::OrderRecord& o = shown.order;
    const bool buy = shown.buy;
    ui::Box* col = p_.pages.screen(i18n::T(QStringLiteral("অর্ডারের বিবরণ")),
                                   QStringLiteral("orders"), QStringLiteral("order_detail"));
    detail_header(col, o);

    ui::Card* rows = ui::card(col);
    rows->setObjectName(QStringLiteral("detail_rows"));
    ui::kv(rows, QStringLiteral("অর্ডার নং"), json::id_text(o.id), true)->setProperty("key", "id");
    ui::kv(rows, QStringLiteral("সময়"), tm(o.time))->setProperty("key", "time");
    if (buy)
        buy_rows(rows, o);
    else
        sell_rows(rows, o);

    const QString& chk = o.chk_msg;
    if (!chk.isEmpty()) {
        ui::Box* text = notice_card(col, ui::AMBER_WASH, QStringLiteral("alert"), ui::AM,
                                    QStringLiteral("check_card"));
        ui::named(ui::lbl(text, chk, ui::st::small_body), QStringLiteral("check_message"));
    }
    if (!o.reason.isEmpty()) failure_card(col, o.reason, o.detail);
    p_.pages.complete(QStringLiteral("order_detail"));
}

// ---------------------------------------------------------------- ledger

void History::ledger() {
    ui::Box* col = p_.pages.route_page(QStringLiteral("ledger"));
    ui::loading(col);
    detach(fill_ledger(col));
}

QCoro::Task<> History::fill_ledger(ui::Box* col) {
    Flow flow = p_.flows.on_page(this, col);
    const std::optional<proto::LedgerReply> r = co_await flow.wait(kept_answer<proto::LedgerReply>(
        p_.nav, flow, std::bind_front(proto::ledger, std::ref(p_.net))));
    if (!r || !flow.page()) co_return;
    show_ledger(col, *r);
    p_.pages.complete(QStringLiteral("ledger"));
}

void History::show_ledger(ui::Box* col, const proto::LedgerReply& reply) {
    ui::drop_skeleton(col);
    const proto::LazyRecords<proto::LedgerEntry>& entries = reply.entries;
    if (entries.isEmpty()) {
        ui::empty(col, QStringLiteral("file"), QStringLiteral("এখনো কোনো লেনদেন নেই"));
        return;
    }
    // Built detached and shown once complete: rows added to a card on screen
    // would each be shown, and the page laid out, on their own.
    ui::Card* card = ui::card(nullptr, ui::st::roomy_card);
    card->setObjectName(QStringLiteral("ledger_card"));
    const auto rows = std::make_shared<const proto::LazyRecords<proto::LedgerEntry>>(entries);
    const int last = int(rows->size()) - 1;
    ui::attach_list(card,
                    new ui::LazyList(
                        last + 1,
                        [rows, last](int i) { return ledger_row_block(rows->at(i), i == last); },
                        ui::CARD_SPACING));
    ui::attach(col, card);
}

} // namespace zarnel
