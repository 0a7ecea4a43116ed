#include "screens/orders/home.h"

#include "i18n/lang.h"
#include "logic/actions_missions.h"
#include "logic/actions_orders.h"
#include "logic/async.h"
#include "logic/clock.h"
#include "logic/format.h"
#include "logic/json.h"
#include "logic/net.h"
#include "logic/session.h"
#include "screens/orders/ledger_row.h"
#include "shell/flow.h"
#include "shell/kept_answer.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "ui/access.h"
#include "ui/box.h"
#include "ui/builders.h"
#include "ui/draw.h"
#include "ui/icons.h"
#include "ui/images.h"
#include "ui/style.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace zarnel {

namespace {

namespace st {
const ui::CardStyle quick_card{Qt::white, 26};
const ui::TextStyle hero_action{24, ui::DK, true};
const ui::TextStyle banner_title{36, Qt::white, true};
const ui::TextStyle banner_sub{26, Qt::white};
const ui::TextStyle stat_value{32, ui::DK, true};
const ui::TextStyle notice_text{24, ui::YD};
const ui::TextStyle quick_label{22, ui::DK, true};
} // namespace st

constexpr int BANNER_STEP_MS = 4000;
constexpr int BANNER_H = 300;
constexpr int RECENT_ROWS = 3;
constexpr int SELL_TAB = 1; // of the order history
const QString kBullets = QString(6, QChar(0x2022));
const QString kSlogan = QStringLiteral("নিরাপদ লেনদেন,\nদ্রুত আয়");
// The bonus-task teaser's own tints: its card and the track of its bar.
const QColor TEASER_BG{0xFF, 0xFB, 0xEB};
const QColor AMBER_EDGE{0xFD, 0xE6, 0x8A};

// A flat button: no face of its own, `content` centred on it.
ui::Button* flat_button(QWidget* content, std::function<void()> cb,
                        Qt::Alignment al = Qt::AlignCenter) {
    auto* b = new ui::Button(nullptr, ui::sbx(ui::CLR, 0), ui::sbx(ui::CLR, 0));
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(0, 0, 0, 0);
    if (content) l->addWidget(ui::ig(content), 0, al);
    if (cb) QObject::connect(b, &QAbstractButton::clicked, b, [cb = std::move(cb)] { cb(); });
    return b;
}

ui::Panel* icon_tile(const QString& icon, int sz, const QColor& wash, const QColor& tint) {
    auto* tile = new ui::Panel(nullptr, ui::sb(wash, 26));
    tile->setObjectName(QStringLiteral("tile"));
    tile->setFixedSize(ui::px(sz), ui::px(sz));
    auto* l = new QHBoxLayout(tile);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::ico(icon, int(sz * 0.5), tint), 0, Qt::AlignCenter);
    return ui::ig(tile);
}

// The teaser's progress bar: amber on an amber track instead of the kit's grey.
class TeaserBar : public ui::ThinBar {
public:
    TeaserBar(double val, double mx) : ui::ThinBar(nullptr, ui::AM, 12) { set(val, mx); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ui::paint_box(p, QRectF(rect()), ui::sb(AMBER_EDGE, 10));
        const double w = width() * fraction();
        if (w > 0) ui::paint_box(p, QRectF(0, 0, w, height()), ui::sb(colour(), 10));
    }
};

// The green picture panel with the headline and slogan. Server banners replace
// its contents in place; with more than one, it moves on every 4 s until it is
// gone (the clock's timers end with their context). While it is hidden (its
// window minimized or in the background) it stands still and wakes nothing;
// shown again, it moves on 4 s later. While a finger rests on it or a screen
// reader is on it, it stands still too: what is being read does not change
// under the reader.
class BannerPanel : public ui::Panel {
public:
    BannerPanel(Clock& clock, std::function<void(const QString&)> open, const QString& appname)
        : ui::Panel(nullptr, ui::sb(ui::GR, 40)), clock_(clock), open_(std::move(open)) {
        setObjectName(QStringLiteral("banner"));
        setFixedHeight(ui::px(BANNER_H));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        pic_ = new ui::Picture(this, ui::Picture::Fit::Cover);
        pic_->setObjectName(QStringLiteral("banner_pic"));
        pic_->set_corner(40);
        // At most as wide as a page's content, whatever the window.
        pic_->set_box(QSize(MAXW, BANNER_H));
        pic_->set_image(ui::tex(QStringLiteral("banner"), pic_->device_box(), ui::Fit::Cover));
        ui::ig(pic_)->lower();
        ui::Box* text = ui::vb(nullptr, 8);
        text->setContentsMargins(ui::px(40), ui::px(36), ui::px(40), ui::px(36));
        title_ = ui::tl(text, appname, st::banner_title);
        title_->setObjectName(QStringLiteral("banner_title"));
        sub_ = ui::tl(text, kSlogan, st::banner_sub);
        sub_->setObjectName(QStringLiteral("banner_sub"));
        // The covering button reads the banner's texts as its name.
        grid->addWidget(ui::decor(ui::ig(text)), 0, 0, Qt::AlignLeft | Qt::AlignTop);
        tap_ = flat_button(nullptr, [this] { open_(link_); });
        tap_->setObjectName(QStringLiteral("banner_tap"));
        // A button with nothing on it would take no height: it covers the whole banner.
        tap_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        name_tap();
        grid->addWidget(tap_, 0, 0);
    }

    void set_items(const QList<Banner>& items) {
        if (items.isEmpty()) return;
        items_ = items;
        apply(0);
        schedule();
    }
    int index() const { return index_; }

protected:
    // The picture keeps out of the layout (it would keep its own aspect there)
    // and covers the whole banner.
    void resizeEvent(QResizeEvent* e) override {
        ui::Panel::resizeEvent(e);
        pic_->setGeometry(rect());
    }
    void showEvent(QShowEvent* e) override {
        ui::Panel::showEvent(e);
        if (!held_) return;
        held_ = false;
        schedule();
    }
    // The step on its way is dropped.
    void hideEvent(QHideEvent* e) override {
        ui::Panel::hideEvent(e);
        held_ = true;
        ++turn_;
    }

private:
    void schedule() {
        if (items_.size() < 2) return;
        const int turn = ++turn_;
        clock_.after(BANNER_STEP_MS, this, [this, turn] {
            if (turn != turn_) return;
            if (!held_by_member()) apply((index_ + 1) % int(items_.size()));
            schedule();
        });
    }

    bool held_by_member() const {
        return tap_->underMouse() || tap_->isDown() || ui::reader_point(tap_) == tap_;
    }

    void apply(int i) {
        index_ = i;
        setProperty("index", i);
        const Banner& item = items_.at(i);
        if (!item.img.isEmpty()) detach(ui::rimg(pic_, item.img));
        show_text(title_, item.title);
        show_text(sub_, item.sub);
        link_ = item.link;
        name_tap();
    }

    // Its texts; a picture alone is told by its place in the carousel.
    void name_tap() {
        QStringList shown;
        for (const ui::Label* l : {title_, sub_})
            if (!l->isHidden() && !l->text().isEmpty()) shown << l->text();
        if (shown.isEmpty() && !items_.isEmpty())
            shown << i18n::Tf(QStringLiteral("ছবির ব্যানার, %s/%s"),
                              {QString::number(index_ + 1), QString::number(items_.size())});
        tap_->setAccessibleName(shown.join(QStringLiteral(", ")).replace('\n', ' '));
    }

    // Server texts are shown as sent, untranslated.
    static void show_text(ui::Label* l, const QString& t) {
        l->setText(t);
        l->setVisible(!t.isEmpty());
    }

    Clock& clock_;
    std::function<void(const QString&)> open_;
    ui::Picture* pic_;
    ui::Label* title_;
    ui::Label* sub_;
    ui::Button* tap_ = nullptr;
    QList<Banner> items_;
    int index_ = 0;
    int turn_ = 0;      // the step that may run; any other is stale
    bool held_ = false; // hidden, standing still
    QString link_;
};

} // namespace

void hero_act(QWidget* parent, const QString& icon, const QString& t, std::function<void()> cb,
              bool primary) {
    const QColor bg = primary ? ui::Y : QColor(255, 255, 255, 26);
    const QColor fg = primary ? ui::DK : QColor(Qt::white);
    auto* b = new ui::Button(nullptr, ui::sb(bg, 28), ui::sb(ui::shade(bg, 0.9), 28));
    b->setObjectName(QStringLiteral("hero_act"));
    b->setAccessibleName(i18n::T(t));
    b->setProperty("primary", primary);
    b->setMinimumHeight(ui::px(118));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui::Box* content = ui::vb(nullptr, 8);
    content->lay()->addWidget(ui::ico(icon, 40, fg), 0, Qt::AlignHCenter);
    content->lay()->addWidget(ui::tl(nullptr, t, st::hero_action.in(fg)), 0, Qt::AlignHCenter);
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::ig(content), 0, Qt::AlignCenter);
    ui::press_fx(b);
    QObject::connect(b, &QAbstractButton::clicked, b, [cb = std::move(cb)] {
        if (cb) cb();
    });
    ui::attach(parent, b, {}, 1);
}

void stat_card(QWidget* parent, const QString& icon, const QColor& tint, const QColor& light,
               const QString& caption, const QString& value, const QColor& value_col) {
    auto* card = new ui::Panel(nullptr, ui::sb(Qt::white, 34, 26, ui::LINE, 2, true));
    card->setObjectName(QStringLiteral("stat_card"));
    ui::set_role(card, ui::Role::Card);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(ui::px(18));
    row->addWidget(icon_tile(icon, 72, light, tint), 0, Qt::AlignVCenter);
    ui::Box* text = ui::vb(nullptr, 4);
    ui::tl(text, caption, ui::st::stamp);
    ui::tl(text, value, st::stat_value.in(value_col))->setObjectName(QStringLiteral("stat_value"));
    row->addWidget(text, 1, Qt::AlignVCenter);
    ui::attach(parent, card, {}, 1);
}

Home::Home(ScreenParts parts, QObject* parent) : QObject(parent), p_(parts) {}

QString Home::coin() const {
    return p_.session.config().coin;
}

// Bullets say nothing to a screen reader: a hidden balance is said to be hidden.
QString Home::balance_name() const {
    return hide_bal ? i18n::T(QStringLiteral("ব্যালেন্স লুকানো আছে")) : QString();
}

QString Home::balance_text() const {
    if (hide_bal) return kBullets;
    return fmt(p_.session.member().balance) + QStringLiteral(" ") + coin();
}

void Home::qa(const QString& dest) {
    if (dest == QLatin1String("sell")) return p_.nav.go(nav::routes::orders, SELL_TAB);
    if (const nav::Route* row = nav::route(dest)) p_.nav.open(*row);
}

void Home::home() {
    ui::Box* col = p_.pages.route_page(QStringLiteral("home"));
    greeting(col);
    notice_strip(col);
    balance_panel(col);
    figures(col);
    mission_slot(col);
    banner(col);
    quick_actions(col);
    recent(col);
}

void Home::greeting(ui::Box* col) {
    const Member me = p_.session.member();
    const QString uname = me.display_name();
    ui::Box* row = ui::hb(col, 20);
    row->setObjectName(QStringLiteral("greeting"));
    ui::Panel* avatar = ui::avatar_box(88, 44, me.avatar, me.initial(), 36, ui::Y, ui::DK);
    avatar->setObjectName(QStringLiteral("avatar"));
    row->lay()->addWidget(avatar, 0, Qt::AlignVCenter);
    ui::Box* names = ui::vb(nullptr, 2);
    ui::tl(names, QStringLiteral("স্বাগতম"), ui::st::caption);
    ui::tl(names, uname, ui::st::section_title)->setObjectName(QStringLiteral("uname"));
    row->lay()->addWidget(names, 1, Qt::AlignVCenter);
    ui::sqbtn(
        row, QStringLiteral("file"), [this] { p_.nav.go(nav::routes::ledger); }, 88,
        QStringLiteral("লেনদেনের বিবরণ"));
    ui::Button* bell = ui::sqbtn(
        row, QStringLiteral("bell"), [this] { p_.nav.go(nav::routes::notifs); }, 88,
        QStringLiteral("নোটিফিকেশন"));
    if (QWidget* dot = ui::badge_dot(bell, int(std::clamp<qint64>(me.unread, 0, 1)))) {
        dot->setObjectName(QStringLiteral("unread_dot"));
        // The dot is seen; the count is heard.
        bell->setAccessibleName(i18n::T(QStringLiteral("নোটিফিকেশন")) + QStringLiteral(", ") +
                                i18n::Tf(QStringLiteral("%s নতুন"), {QString::number(me.unread)}));
    }
}

void Home::notice_strip(ui::Box* col) {
    const QString notice = p_.session.config().notice;
    if (notice.isEmpty()) return;
    ui::BoxStyle st = ui::sb(ui::YL, 26, 24);
    auto* strip = new ui::Panel(nullptr, st);
    strip->setObjectName(QStringLiteral("notice"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(ui::px(16));
    row->addWidget(ui::ico(QStringLiteral("bell"), 34, ui::YD), 0, Qt::AlignTop);
    row->addWidget(ui::lbl(nullptr, notice, st::notice_text), 1);
    ui::attach(col, strip);
}

void Home::balance_panel(ui::Box* col) {
    QVBoxLayout* panel = ui::hero(col);
    QWidget* face = panel->parentWidget();
    face->setObjectName(QStringLiteral("balance_panel"));
    ui::Box* top = ui::hb(nullptr, 14);
    top->lay()->addWidget(ui::ico(QStringLiteral("wallet"), 34, ui::SLT), 0, Qt::AlignVCenter);
    top->lay()->addWidget(
        ui::tl(nullptr, i18n::Tf(QStringLiteral("%s ব্যালেন্স"), {coin()}), ui::st::on_dark_caption),
        1, Qt::AlignVCenter);
    ui::Icon* eye =
        ui::ico(hide_bal ? QStringLiteral("eye_off") : QStringLiteral("eye"), 38, ui::SLT);
    ui::Button* toggle = flat_button(eye, {});
    toggle->setObjectName(QStringLiteral("eye"));
    ui::announce(toggle, ui::Role::Toggle, i18n::T(QStringLiteral("ব্যালেন্স লুকান")));
    ui::set_checked_state(toggle, hide_bal);
    toggle->setFixedSize(ui::px(64), ui::px(64));
    top->lay()->addWidget(toggle, 0, Qt::AlignVCenter);
    panel->addWidget(top);
    ui::Label* balance = ui::tl(nullptr, balance_text(), ui::st::on_dark_figure);
    balance->setObjectName(QStringLiteral("balance"));
    balance->setAccessibleName(balance_name());
    panel->addWidget(balance);
    const QPointer<ui::Label> shown(balance);
    const QPointer<ui::Icon> eye_icon(eye);
    connect(toggle, &QAbstractButton::clicked, toggle, [this, toggle, shown, eye_icon] {
        hide_bal = !hide_bal;
        ui::set_checked_state(toggle, hide_bal);
        if (shown) {
            shown->setText(balance_text());
            shown->setAccessibleName(balance_name());
        }
        if (eye_icon)
            ui::set_ico(eye_icon, hide_bal ? QStringLiteral("eye_off") : QStringLiteral("eye"));
    });
    const QString rate = p_.session.branding().rate_text;
    ui::Box* chip_row = ui::hb(nullptr, 0);
    ui::chip(chip_row, QStringLiteral("1 ") + coin() + QStringLiteral(" = ") + rate, ui::Y)
        ->setObjectName(QStringLiteral("rate"));
    chip_row->lay()->setAlignment(Qt::AlignLeft);
    panel->addWidget(chip_row);
    ui::Box* acts = ui::hb(nullptr, 16);
    hero_act(
        acts, QStringLiteral("down"), QStringLiteral("কিনুন"),
        [this] { p_.nav.go(nav::routes::buy); }, true);
    hero_act(
        acts, QStringLiteral("up"), QStringLiteral("বিক্রি"), [this] { qa(QStringLiteral("sell")); },
        false);
    hero_act(
        acts, QStringLiteral("file"), QStringLiteral("বিবরণ"),
        [this] { p_.nav.go(nav::routes::ledger); }, false);
    panel->addWidget(acts);
}

void Home::figures(ui::Box* col) {
    ui::Box* row = ui::hb(col, 20);
    row->setObjectName(QStringLiteral("figures"));
    const TodayStats today = p_.session.today();
    stat_card(row, QStringLiteral("orders"), ui::BL, ui::BLL, QStringLiteral("আজকের অর্ডার"),
              QString::number(today.today_orders), ui::DK);
    stat_card(row, QStringLiteral("trend"), ui::GR, ui::GRL, QStringLiteral("আজকের মুনাফা"),
              fmt_gain(today.today_profit), ui::GR);
}

void Home::mission_slot(ui::Box* col) {
    ui::Box* slot = ui::vb(col, 0);
    slot->setObjectName(QStringLiteral("mission_slot"));
    slot->hide();
    detach(fill_mission_card(slot));
}

QCoro::Task<> Home::fill_mission_card(QWidget* slot) {
    Flow flow = p_.flows.on_page(this, slot);
    const std::optional<proto::MissionsReply> kept =
        co_await flow.wait(kept_answer<proto::MissionsReply>(
            p_.nav, flow, std::bind_front(proto::missions, std::ref(p_.net))));
    if (!kept || !flow.page()) co_return;
    const proto::MissionsReply& r = *kept;
    if (!r.outcome.ok) co_return;
    const proto::CardChoice choice = proto::card_choice(r.missions);
    if (!choice.any()) {
        slot->hide();
        co_return;
    }
    ui::attach(slot, mission_card(r.missions.at(choice.best), choice.ready > 0));
    slot->show();
}

QWidget* Home::mission_card(const proto::Mission& m, bool any_ready) {
    auto* card = new ui::Panel(nullptr, ui::sb(TEASER_BG, 34));
    card->setObjectName(QStringLiteral("mission_card"));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(0, 0, 0, 0);
    ui::Box* content = ui::vb(nullptr, 18);
    content->setContentsMargins(ui::px(28), ui::px(26), ui::px(28), ui::px(26));
    ui::Box* row = ui::hb(content, 18);
    row->lay()->addWidget(icon_tile(QStringLiteral("gift"), 76, ui::AMBER_WASH, ui::AM), 0,
                          Qt::AlignVCenter);
    ui::Box* names = ui::vb(nullptr, 2);
    ui::tl(names, QStringLiteral("বোনাস টাস্ক"), ui::st::stamp);
    ui::tl(names, m.title, ui::st::item_title)->setObjectName(QStringLiteral("mission_title"));
    row->lay()->addWidget(names, 1, Qt::AlignVCenter);
    const QString chip_text =
        any_ready ? QStringLiteral("ক্লেইম করুন") : QStringLiteral("+$") + fmt(m.reward);
    ui::chip(row, chip_text, any_ready ? ui::GR : ui::AM)
        ->setObjectName(QStringLiteral("mission_chip"));
    auto* bar = new TeaserBar(m.shown_progress(), m.target);
    bar->setObjectName(QStringLiteral("mission_bar"));
    ui::attach(content, bar);
    grid->addWidget(ui::ig(content), 0, 0);
    ui::Button* tap = flat_button(nullptr, [this] { p_.nav.go(nav::routes::missions); });
    tap->setObjectName(QStringLiteral("mission_tap"));
    // With nothing on it the button would take no height: it covers the whole card.
    tap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(tap, 0, 0);
    // The covering button reads the card's texts as its name.
    ui::stands_for(tap, card);
    return card;
}

void Home::banner(ui::Box* col) {
    ui::section(col, QStringLiteral("নতুন কী"));
    auto* b = new BannerPanel(
        p_.clock, [this](const QString& link) { p_.nav.open_link(link); }, p_.session.appname());
    ui::attach(col, b);
    b->set_items(p_.session.branding().banners);
}

void Home::quick_actions(ui::Box* col) {
    struct Quick {
        const char* icon;
        const char* label;
        const char* dest;
    };
    static constexpr Quick kQuick[] = {
        {"down", "কিনুন", "buy"},
        {"plus", "ওয়ালেট\nযোগ", "addw"},
        {"wallet", "আমার\nওয়ালেট", "wallets"},
        {"up", "বিক্রি", "sell"},
    };
    ui::Card* card = ui::card(col, st::quick_card);
    card->setObjectName(QStringLiteral("quick"));
    ui::Box* row = ui::hb(card, 8);
    for (const Quick& q : kQuick) {
        const QString dest = QString::fromLatin1(q.dest);
        ui::Box* content = ui::vb(nullptr, 10);
        content->lay()->addWidget(icon_tile(QString::fromLatin1(q.icon), 84, ui::YL, ui::YD), 0,
                                  Qt::AlignHCenter);
        ui::lbl(content, QString::fromUtf8(q.label), st::quick_label, Qt::AlignHCenter);
        // Top-aligned, so one-line and two-line labels keep their tiles level.
        ui::Button* b = flat_button(
            content, [this, dest] { qa(dest); }, Qt::AlignTop | Qt::AlignHCenter);
        b->setObjectName(QStringLiteral("qa"));
        b->setAccessibleName(i18n::T(QString::fromUtf8(q.label)).replace(QLatin1Char('\n'), ' '));
        b->setProperty("dest", dest);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        ui::press_fx(b);
        row->lay()->addWidget(b, 1);
    }
}

void Home::recent(ui::Box* col) {
    ui::Card* card = ui::card(col, ui::st::roomy_card);
    card->setObjectName(QStringLiteral("recent"));
    ui::Box* head = ui::hb(card, 12);
    head->lay()->addWidget(ui::tl(nullptr, QStringLiteral("সাম্প্রতিক লেনদেন"), ui::st::card_title),
                           1, Qt::AlignVCenter);
    ui::Button* all = flat_button(ui::tl(nullptr, QStringLiteral("সব দেখুন"), ui::st::caption),
                                  [this] { p_.nav.go(nav::routes::ledger); });
    all->setObjectName(QStringLiteral("view_all"));
    all->setAccessibleName(i18n::T(QStringLiteral("সব দেখুন")));
    head->lay()->addWidget(all, 0, Qt::AlignVCenter);
    ui::Box* list = ui::vb(card, 14);
    list->setObjectName(QStringLiteral("recent_list"));
    ui::skeleton(list, RECENT_ROWS, false);
    detach(fill_recent(list));
}

QCoro::Task<> Home::fill_recent(ui::Box* list) {
    Flow flow = p_.flows.on_page(this, list);
    const std::optional<proto::LedgerReply> kept =
        co_await flow.wait(kept_answer<proto::LedgerReply>(
            p_.nav, flow, std::bind_front(proto::ledger, std::ref(p_.net))));
    if (!kept || !flow.page()) co_return;
    const proto::LedgerReply& r = *kept;
    ui::drop_skeleton(list);
    const proto::LazyRecords<proto::LedgerEntry>& entries = r.entries;
    if (entries.isEmpty()) {
        ui::lbl(list, QStringLiteral("এখনো কোনো লেনদেন নেই"), ui::st::note, Qt::AlignHCenter)
            ->setObjectName(QStringLiteral("recent_empty"));
    }
    const int shown = std::min<int>(RECENT_ROWS, int(entries.size()));
    for (int i = 0; i < shown; ++i)
        ledger_row(list, entries.at(i), i == shown - 1);
    p_.pages.complete(QStringLiteral("home"), list);
}

} // namespace zarnel
