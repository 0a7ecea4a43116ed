#include "screens/team/team.h"

#include "i18n/lang.h"
#include "logic/actions_team.h"
#include "logic/async.h"
#include "logic/format.h"
#include "logic/session.h"
#include "shell/flow.h"
#include "shell/kept_answer.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/builders.h"
#include "ui/draw.h"
#include "ui/icons.h"
#include "ui/lazy_list.h"
#include "ui/style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace zarnel {

namespace {

namespace st {
const ui::ButtonStyle copy_link{ui::Y, ui::DK, QStringLiteral("copy"), 88, 27};
const ui::ButtonStyle copy_code{QColor(255, 255, 255, 26), Qt::white, QStringLiteral("copy"), 88,
                                27};
const ui::TextStyle figure_value{34, ui::DK, true};
const ui::TextStyle active_total{44, ui::GR, true};
const ui::TextStyle rate{48, ui::DK, true};
const ui::TextStyle initial_letter{34, ui::DK, true};
const ui::TextStyle team_count{25, ui::SLT};
const ui::TextStyle bought{23, ui::SL};
const ui::TextStyle ref_link{27, ui::Y, true};
} // namespace st

constexpr int FIGURE_COLUMNS = 2;
constexpr int INITIAL = 84;
constexpr int TILE = 80;

// A square tile of `wash` with `icon` tinted `tint` in its middle.
ui::Panel* icon_tile(const QString& icon, int sz, const QColor& wash, const QColor& tint) {
    auto* tile = new ui::Panel(nullptr, ui::sb(wash, 24));
    tile->setFixedSize(ui::px(sz), ui::px(sz));
    auto* l = new QHBoxLayout(tile);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::ico(icon, sz / 2, tint), 0, Qt::AlignCenter);
    return ui::ig(tile);
}

// The copy buttons copy from the page they are on; a copy after the page
// went is dropped.
ui::Action copier(QWidget* anchor, const QString& value) {
    const QPointer<QWidget> on(anchor);
    return [on, value] {
        if (on) ui::copy(on, value);
    };
}

// Caption over value; a value that is a gain ("+…") is green.
QWidget* figure_card(const QString& key, const QString& caption, const QString& value) {
    ui::Card* c = ui::card(nullptr, ui::st::list_card);
    c->setObjectName(QStringLiteral("figure_") + key);
    ui::tl(c, caption, ui::st::small_caption);
    const QColor col = value.startsWith(QLatin1Char('+')) ? ui::GR : ui::DK;
    ui::named(ui::tl(c, value, st::figure_value.in(col)), QStringLiteral("figure_value"));
    return c;
}

void active_card(ui::Box* col, const proto::ActiveReferrals& a) {
    ui::Card* c = ui::card(col);
    c->setObjectName(QStringLiteral("active_card"));
    ui::Box* row = ui::hb(c, 22);
    row->lay()->addWidget(icon_tile(QStringLiteral("userplus"), TILE, ui::GRL, ui::GR), 0,
                          Qt::AlignVCenter);
    ui::Box* text = ui::vb(nullptr, 4);
    ui::tl(text, QStringLiteral("সক্রিয় রেফার"), ui::st::caption);
    ui::named(ui::tl(text, a.total, st::active_total), QStringLiteral("active_total"));
    row->lay()->addWidget(text, 1, Qt::AlignVCenter);
    const QString levels = i18n::Tf(QStringLiteral("লেভেল ১: %s · লেভেল ২: %s"),
                                    {QString::number(a.l1), QString::number(a.l2)});
    ui::named(ui::chip(row, levels, ui::GR), QStringLiteral("active_levels"));
    ui::named(ui::lbl(c,
                      i18n::Tf(QStringLiteral("মোট $%s কেনা সম্পন্ন করলে একজন রেফার সক্রিয় ধরা হয়।"),
                               {fmt_n(a.min)}),
                      ui::st::small_caption),
              QStringLiteral("active_min"));
}

void figures(ui::Box* col, const proto::TeamReply& t) {
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("figures"));
    auto* gl = new QGridLayout(grid);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(ui::px(20));
    const QString cells[][3] = {
        {QStringLiteral("today_orders"), QStringLiteral("আজকের অর্ডার"),
         QString::number(t.today_orders)},
        {QStringLiteral("today"), QStringLiteral("আজকের কমিশন"), fmt_gain(t.today)},
        {QStringLiteral("yesterday_orders"), QStringLiteral("গতকালের অর্ডার"),
         QString::number(t.yesterday_orders)},
        {QStringLiteral("yesterday"), QStringLiteral("গতকালের কমিশন"), fmt(t.yesterday)},
        {QStringLiteral("orders"), QStringLiteral("মোট অর্ডার"), QString::number(t.orders)},
        {QStringLiteral("members"), QStringLiteral("টিমের সদস্য"),
         QStringLiteral("%1 / %2").arg(t.l1).arg(t.l2)},
    };
    int i = 0;
    for (const auto& cell : cells) {
        gl->addWidget(figure_card(cell[0], cell[1], cell[2]), i / FIGURE_COLUMNS,
                      i % FIGURE_COLUMNS);
        ++i;
    }
    for (int c = 0; c < FIGURE_COLUMNS; ++c)
        gl->setColumnStretch(c, 1);
    ui::attach(col, grid);
}

void rates_card(ui::Box* col, const proto::TeamReply& t) {
    ui::Card* c = ui::card(col);
    c->setObjectName(QStringLiteral("rates_card"));
    ui::section(c, QStringLiteral("কমিশনের হার"));
    ui::Box* row = ui::hb(c, 20);
    const auto column = [row](const QString& rate, const QString& caption, const QColor& col,
                              const QString& name) {
        ui::Box* v = ui::vb(nullptr, 4);
        ui::named(ui::tl(v, rate + QStringLiteral("%"), st::rate.in(col)), name);
        ui::tl(v, caption, ui::st::small_caption);
        row->lay()->addWidget(v, 1);
    };
    column(t.rate_l1, QStringLiteral("লেভেল ১ (সরাসরি)"), ui::GR, QStringLiteral("rate_l1"));
    column(t.rate_l2, QStringLiteral("লেভেল ২"), ui::DK, QStringLiteral("rate_l2"));
}

// The round initial of a member: blue for level 1, purple for the rest.
QWidget* initial_disc(const QString& initial, bool direct) {
    auto* disc = new ui::Panel(nullptr, ui::sbx(direct ? ui::BLL : ui::PUL, INITIAL / 2));
    disc->setObjectName(QStringLiteral("member_initial"));
    disc->setProperty("initial", initial);
    disc->setFixedSize(ui::px(INITIAL), ui::px(INITIAL));
    auto* l = new QHBoxLayout(disc);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::tl(nullptr, initial, st::initial_letter.in(direct ? ui::BL : ui::PU)), 0,
                 Qt::AlignCenter);
    return ui::ig(disc);
}

} // namespace

Team::Team(ScreenParts parts, QObject* parent) : QObject(parent), p_(parts) {}

// ---------------------------------------------------------------- overview

void Team::team() {
    ui::Box* col = p_.pages.route_page(QStringLiteral("team"));
    ui::loading(col);
    detach(fill_team(col));
}

QCoro::Task<> Team::fill_team(ui::Box* col) {
    Flow flow = p_.flows.on_page(this, col);
    const std::optional<proto::TeamReply> t = co_await flow.wait(kept_answer<proto::TeamReply>(
        p_.nav, flow, std::bind_front(proto::team, std::ref(p_.net))));
    if (!t || !flow.page()) co_return;
    ui::drop_skeleton(col);
    if (t->complete)
        show_team(col, *t);
    else
        show_failure(col, *t);
    p_.pages.complete(t->complete ? QStringLiteral("team") : QStringLiteral("team_failed"));
}

void Team::show_team(ui::Box* col, const proto::TeamReply& t) {
    // Built detached and shown whole: each part shown on its own would lay
    // the page out again.
    ui::Box* body = ui::vb(nullptr, PAGE_SPACING);
    body->setObjectName(QStringLiteral("team_body"));
    panel(body, t);
    if (t.active) active_card(body, *t.active);
    ui::Box* from = ui::vb(body, 8);
    ui::section(from, QStringLiteral("টিমের সদস্যদের থেকে"));
    ui::lbl(
        from,
        QStringLiteral(
            "টিমের সদস্যদের যেসব অর্ডার থেকে আপনি কমিশন পেয়েছেন, সেগুলোর সংখ্যা ও প্রাপ্ত কমিশন এখানে দেখানো হয়েছে।"),
        ui::st::caption);
    figures(body, t);
    menu(body, t);
    rates_card(body, t);
    ui::attach(col, body);
}

void Team::show_failure(ui::Box* col, const proto::TeamReply& t) {
    ui::empty(col, QStringLiteral("alert"), t.outcome.error_text())->setProperty("failed", true);
    ui::cbtn(
        col, QStringLiteral("আবার চেষ্টা করুন"), [this] { p_.nav.go(nav::routes::team); },
        ui::st::main_action)
        ->setObjectName(QStringLiteral("retry_btn"));
}

void Team::panel(ui::Box* col, const proto::TeamReply& t) {
    QVBoxLayout* lay = ui::hero(col);
    QWidget* face = lay->parentWidget();
    face->setObjectName(QStringLiteral("team_panel"));
    ui::Box* top = ui::hb(face, 14);
    top->lay()->addWidget(ui::ico(QStringLiteral("userplus"), 34, ui::SLT), 0, Qt::AlignVCenter);
    top->lay()->addWidget(
        ui::tl(nullptr, i18n::Tf(QStringLiteral("মোট কমিশন (%s)"), {p_.session.config().coin}),
               ui::st::on_dark_caption),
        1, Qt::AlignVCenter);
    ui::named(ui::tl(face, fmt(t.total), ui::st::on_dark_figure), QStringLiteral("team_total"));
    ui::named(ui::tl(face,
                     i18n::Tf(QStringLiteral("টিমের সদস্য %s"), {QString::number(t.members())}),
                     st::team_count),
              QStringLiteral("team_count"));
    ui::gap(face, 6);
    const QString link =
        t.link.isEmpty() ? proto::ref_link_of(p_.session.run().site_url, t.invite) : t.link;
    ui::tl(face, QStringLiteral("আপনার রেফার লিংক"), ui::st::hint);
    ui::named(ui::break_anywhere(ui::lbl(face, proto::short_link(link), st::ref_link)),
              QStringLiteral("ref_link"));
    ui::cbtn(face, QStringLiteral("রেফার লিংক কপি করুন"), copier(face, link), st::copy_link)
        ->setObjectName(QStringLiteral("copy_link"));
    ui::cbtn(face, i18n::Tf(QStringLiteral("আমন্ত্রণ কোড: %s"), {t.invite}), copier(face, t.invite),
             st::copy_code)
        ->setObjectName(QStringLiteral("copy_code"));
}

void Team::menu(ui::Box* col, const proto::TeamReply& t) {
    ui::Box* group = ui::vb(col, 16);
    group->setObjectName(QStringLiteral("team_menu"));
    ui::section(group, QStringLiteral("টিম"));
    ui::Card* c = ui::card(group, ui::st::menu_card);
    c->lay()->setSpacing(0);
    ui::menu_row(
        c, QStringLiteral("team"), QStringLiteral("টিমের সদস্যদের তালিকা"),
        [this] { p_.nav.go(nav::routes::members); }, QString::number(t.members()))
        ->setObjectName(QStringLiteral("row_members"));
    ui::menu_row(
        c, QStringLiteral("card"), QStringLiteral("আমার বিজনেস কার্ড"),
        [this] { p_.nav.go(nav::routes::bizcard); }, {}, ui::MUT, true, true)
        ->setObjectName(QStringLiteral("row_bizcard"));
}

// ---------------------------------------------------------------- members

void Team::members_ui() {
    ui::Box* col = p_.pages.route_page(QStringLiteral("members"));
    ui::loading(col);
    detach(fill_members(col));
}

QCoro::Task<> Team::fill_members(ui::Box* col) {
    Flow flow = p_.flows.on_page(this, col);
    const std::optional<proto::TeamListReply> r =
        co_await flow.wait(kept_answer<proto::TeamListReply>(
            p_.nav, flow, std::bind_front(proto::team_list, std::ref(p_.net))));
    if (!r || !flow.page()) co_return;
    show_members(col, *r);
    p_.pages.complete(QStringLiteral("members"));
}

void Team::show_members(ui::Box* col, const proto::TeamListReply& r) {
    ui::drop_skeleton(col);
    if (r.members.isEmpty()) {
        ui::empty(col, QStringLiteral("team"), QStringLiteral("এখনো কেউ আপনার আমন্ত্রণে যোগ দেয়নি"));
        return;
    }
    const auto shown = std::make_shared<const proto::LazyRecords<proto::TeamMember>>(r.members);
    const double goal = r.goal();
    ui::attach_list(col, new ui::LazyList(
                             int(shown->size()),
                             [this, shown, goal](int i) { return member_card(shown->at(i), goal); },
                             PAGE_SPACING));
}

QWidget* Team::member_card(const proto::TeamMember& m, double goal) {
    ui::Card* c = ui::card(nullptr, ui::st::list_card);
    c->setObjectName(QStringLiteral("member_card"));
    const bool direct = m.level == 1;

    ui::Box* head = ui::hb(c, 20);
    head->lay()->addWidget(initial_disc(m.initial(), direct), 0, Qt::AlignTop);
    ui::Box* names = ui::vb(nullptr, 4);
    if (!m.name.isEmpty())
        ui::named(ui::tl(names, m.name, ui::st::item_title), QStringLiteral("member_name"));
    if (!m.uid.isEmpty())
        ui::named(
            ui::tl(names, i18n::Tf(QStringLiteral("ইউআইডি %s"), {m.uid}), ui::st::small_caption),
            QStringLiteral("member_uid"));
    ui::named(ui::tl(names, i18n::Tf(QStringLiteral("যোগ দিয়েছেন %s"), {tm(m.joined).left(10)}),
                     ui::st::small_caption),
              QStringLiteral("member_joined"));
    head->lay()->addWidget(names, 1, Qt::AlignVCenter);

    ui::Box* right = ui::vb(nullptr, 6);
    ui::Box* chip_row = ui::hb(right, 0);
    ui::named(ui::chip(chip_row, i18n::Tf(QStringLiteral("লেভেল %s"), {QString::number(m.level)}),
                       direct ? ui::BL : ui::PU),
              QStringLiteral("level_chip"));
    if (m.commission)
        ui::named(ui::tl(right, fmt_gain(*m.commission), ui::st::gain),
                  QStringLiteral("member_commission"))
            ->setAlignment(Qt::AlignRight);
    if (m.orders)
        ui::named(ui::tl(right, i18n::Tf(QStringLiteral("%s অর্ডার"), {QString::number(*m.orders)}),
                         ui::st::stamp),
                  QStringLiteral("member_orders"))
            ->setAlignment(Qt::AlignRight);
    head->lay()->addWidget(right, 0, Qt::AlignTop);

    if (m.bought) {
        ui::Box* line = ui::hb(c, 12);
        line->setObjectName(QStringLiteral("bought_line"));
        const QString text =
            goal > 0 ? i18n::Tf(QStringLiteral("কেনা $%s / $%s"), {fmt(*m.bought), fmt_n(goal)})
                     : i18n::Tf(QStringLiteral("কেনা $%s"), {fmt(*m.bought)});
        line->lay()->addWidget(
            ui::named(ui::tl(nullptr, text, st::bought), QStringLiteral("bought")), 1,
            Qt::AlignVCenter);
        if (m.active)
            ui::named(ui::chip(line, QStringLiteral("সক্রিয়"), ui::GR),
                      QStringLiteral("active_chip"));
        if (goal > 0)
            ui::named(ui::thin_bar(c, *m.bought, goal, m.active ? ui::GR : ui::AM, 10),
                      QStringLiteral("bought_bar"))
                ->setAccessibleName(text);
    }
    return c;
}

} // namespace zarnel
