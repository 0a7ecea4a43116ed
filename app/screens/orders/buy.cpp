#include "screens/orders/buy.h"

#include "i18n/lang.h"
#include "logic/actions_orders.h"
#include "logic/async.h"
#include "logic/format.h"
#include "logic/json.h"
#include "logic/methods.h"
#include "logic/net.h"
#include "logic/session.h"
#include "shell/flow.h"
#include "shell/kept_answer.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/lazy_list.h"
#include "ui/style.h"

#include <QJsonArray>
#include <algorithm>
#include <functional>

namespace zarnel {

namespace {

namespace st {
const ui::CardStyle limits_card{ui::BLL, 28};
const ui::CardStyle done_card{ui::GRL, 28};
// The take button at the end of an open order's row.
const ui::ButtonStyle take{ui::GR, Qt::white, {}, 84, 27, 26};
const ui::TextStyle limit_text{24, ui::SL};
const ui::TextStyle mine_caption{22, ui::GR, true};
} // namespace st

const QStringList kSizeChips = {QStringLiteral("ছোট"), QStringLiteral("মাঝারি"),
                                QStringLiteral("বড়")};
// Side room of the take button around its text.
constexpr int TAKE_BTN_PAD = 60;

// One column of the limits card: its text over a bar, red once reached.
void limit_column(ui::Box* row, const QString& text, double used, double limit, bool reached,
                  const QString& name) {
    ui::Box* c = ui::named(ui::vb(row, 10), name);
    row->lay()->setStretchFactor(c, 1);
    ui::named(ui::tl(c, text, st::limit_text), name + QStringLiteral("_text"));
    ui::named(ui::thin_bar(c, used, limit, reached ? ui::RD : ui::BL),
              name + QStringLiteral("_bar"));
}

} // namespace

int size_class(double amount) {
    if (amount >= 200) return 2;
    if (amount >= 50) return 1;
    return 0;
}

Market::Market(ScreenParts parts, QObject* parent) : QObject(parent), p_(parts) {}

void Market::buy(std::optional<int> size) {
    if (size) btab_ = std::clamp(*size, 0, 2);
    const QString coin = p_.session.config().coin;
    ui::Box* col = p_.pages.route_page(QStringLiteral("buy"), {coin});
    ui::loading(col);
    detach(fill(col));
}

void Market::set_btab(int i) {
    p_.pages.keep_scroll();
    p_.nav.go(nav::routes::buy, i);
}

QCoro::Task<> Market::fill(ui::Box* col) {
    Flow flow = p_.flows.on_page(this, col);
    const std::optional<proto::TasksReply> r = co_await flow.wait(kept_answer<proto::TasksReply>(
        p_.nav, flow, std::bind_front(proto::tasks, std::ref(p_.net))));
    if (!r || !flow.page()) co_return;
    ui::drop_skeleton(col);
    if (!r->outcome.ok) {
        ui::toast(&p_.root, r->outcome.error_text());
        co_return;
    }
    show_tasks(col, *r);
}

void Market::show_tasks(ui::Box* col, const proto::TasksReply& r) {
    if (r.limit) limits_card(col, *r.limit);
    if (!r.mine.isEmpty()) {
        const auto mine = std::make_shared<const QList<proto::TaskRecord>>(r.mine);
        ui::attach_list(col,
                        new ui::LazyList(
                            int(mine->size()),
                            [this, mine](int i) { return mine_card(mine->at(i)); }, PAGE_SPACING));
    }
    const int btab = btab_;
    ui::chips(col, kSizeChips, btab, [this](int i) { set_btab(i); });
    // The reply's records, shared, and where those of the chosen size are:
    // a copy of each would double a long list.
    const auto all = std::make_shared<const QList<proto::OpenOrder>>(r.open);
    // Four bytes an entry: a reply under its size cap holds far fewer than 2^31.
    auto shown = std::make_shared<QList<int>>();
    for (int i = 0; i < int(all->size()); ++i)
        if (size_class(all->at(i).amount) == btab) shown->append(i);
    if (!shown->isEmpty())
        ui::attach_list(col,
                        new ui::LazyList(
                            int(shown->size()),
                            [this, all, shown](int i) { return open_card(all->at(shown->at(i))); },
                            PAGE_SPACING));
    else
        ui::empty(col, QStringLiteral("inbox"), QStringLiteral("এই ক্যাটাগরিতে এখন কোনো অর্ডার নেই"));
    p_.pages.complete(QStringLiteral("buy"));
}

void Market::limits_card(ui::Box* col, const proto::DayLimits& lim) {
    if (!lim.any()) return;
    ui::Card* c = ui::card(col, st::limits_card);
    c->setObjectName(QStringLiteral("limits_card"));
    c->lay()->setSpacing(ui::px(20));
    ui::Box* head = ui::hb(c, 12);
    ui::attach(head, ui::ico(QStringLiteral("clock"), 36, ui::BL), Qt::AlignVCenter);
    head->lay()->addWidget(ui::tl(nullptr, QStringLiteral("আজকের সীমা"), ui::st::item_title), 1,
                           Qt::AlignVCenter);
    if (lim.count_reached() || lim.amount_reached())
        ui::named(ui::chip(head, QStringLiteral("আজকের সীমা শেষ"), ui::RD),
                  QStringLiteral("limit_reached"));
    ui::Box* cols = ui::hb(c, 28);
    if (lim.tasks > 0)
        limit_column(cols,
                     i18n::Tf(QStringLiteral("অর্ডার %s / %s"),
                              {fmt_n(double(lim.used_tasks)), fmt_n(double(lim.tasks))}),
                     double(lim.used_tasks), double(lim.tasks), lim.count_reached(),
                     QStringLiteral("limit_count"));
    if (lim.amount > 0)
        limit_column(cols,
                     i18n::Tf(QStringLiteral("পরিমাণ $%s / $%s"),
                              {fmt_n(lim.used_amount), fmt_n(lim.amount)}),
                     lim.used_amount, lim.amount, lim.amount_reached(),
                     QStringLiteral("limit_amount"));
}

QWidget* Market::mine_card(const proto::TaskRecord& task) {
    const QString method = task.method;
    ui::Card* c = ui::card(nullptr, st::done_card);
    c->setObjectName(QStringLiteral("mine_card"));
    c->setProperty("order_id", task.id_text());
    c->lay()->setSpacing(ui::px(22));
    ui::Box* row = ui::hb(c, 20);
    ui::attach(row, ui::mlogo(method, 84), Qt::AlignVCenter);
    ui::Box* text = ui::vb(nullptr, 4);
    ui::tl(text, QStringLiteral("চলমান অর্ডার"), st::mine_caption);
    ui::named(ui::tl(text, dollars(task.amount), ui::st::heading), QStringLiteral("mine_amount"));
    ui::tl(text, mname(method), ui::st::caption);
    row->lay()->addWidget(text, 1, Qt::AlignVCenter);
    ui::Button* go_on = ui::named(ui::cbtn(
                                      c, QStringLiteral("চালিয়ে যান"),
                                      [this, task] { p_.nav.go(nav::routes::task, task); },
                                      ui::st::card_action.with_icon(QStringLiteral("right"))),
                                  QStringLiteral("continue_btn"));
    // Each order in progress has its own: it says which it goes on with.
    go_on->setAccessibleName(QStringList{i18n::T(QStringLiteral("চালিয়ে যান")),
                                         i18n::T(mname(method)), dollars(task.amount)}
                                 .join(QStringLiteral(", ")));
    return c;
}

QWidget* Market::open_card(const proto::OpenOrder& order) {
    const QString method = order.method;
    const QString id = json::id_text(order.id);
    const double total = order.amount + order.reward;
    ui::Card* c = ui::card(nullptr, ui::st::list_card);
    c->setObjectName(QStringLiteral("open_card"));
    c->setProperty("order_id", id);
    ui::Box* row = ui::hb(c, 20);
    ui::attach(row, ui::mlogo(method, 84), Qt::AlignVCenter);
    ui::Box* text = ui::vb(nullptr, 6);
    ui::named(ui::tl(text, dollars(order.amount), ui::st::figure), QStringLiteral("open_amount"));
    ui::Box* line = ui::hb(text, 12);
    ui::tl(line, mname(method), ui::st::caption);
    ui::Panel* reward = ui::named(ui::chip(line, fmt_gain(order.reward), ui::GR, 22),
                                  QStringLiteral("open_reward"));
    line->lay()->setAlignment(reward, Qt::AlignLeft | Qt::AlignVCenter);
    line->lay()->addStretch(1);
    ui::named(ui::tl(text, i18n::Tf(QStringLiteral("মোট পাবেন $%s"), {fmt(total)}),
                     ui::st::small_caption),
              QStringLiteral("open_total"));
    row->lay()->addWidget(text, 1, Qt::AlignVCenter);
    ui::Button* take_btn = ui::named(ui::cbtn(
                                         nullptr, QStringLiteral("অর্ডার নিন"),
                                         [this, id = order.id] { detach(take(id)); }, st::take),
                                     QStringLiteral("take_btn"));
    p_.flows.sent_by(take_intent(order.id), take_btn);
    take_btn->setMinimumWidth(take_btn->sizeHint().width() + ui::px(TAKE_BTN_PAD));
    take_btn->setAccessibleName(QStringList{i18n::T(QStringLiteral("অর্ডার নিন")),
                                            i18n::T(mname(method)), dollars(order.amount)}
                                    .join(QStringLiteral(", ")));
    row->lay()->addWidget(take_btn, 0, Qt::AlignVCenter);
    return c;
}

Intent take_intent(const QJsonValue& id) {
    return Intent::of(QStringLiteral("task_take"), id);
}

QCoro::Task<> Market::take(QJsonValue id) {
    // Whatever the member did meanwhile, the answer decides the page.
    Flow flow = p_.flows.unguarded(this);
    if (!flow.sends(take_intent(id))) co_return;
    const proto::TaskTakeReply r = co_await flow.wait(proto::task_take(p_.net, id));
    if (!flow.session()) co_return;
    if (r.outcome.ok && r.task) {
        if (flow.opens()) p_.nav.go(nav::routes::task, *r.task);
        co_return;
    }
    ui::toast(&p_.root, r.outcome.error_text());
    // The marketplace from the server again, whatever page shows now.
    if (flow.opens()) p_.nav.go(nav::routes::buy);
}

} // namespace zarnel
