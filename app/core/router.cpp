/*
 * Turns route names into pages and keeps what surrounds them: the frame with its tab bar, the
 * margins, the back key and the saved place. go() records the route, lights its tab and runs the
 * registered builder, which usually calls screen() to make a scrolling page and show it. Showing a
 * page updates cur_back, cur_sc and cur_sp, and the back key and scroll saving work from these. A
 * saved place is read back by restore_nav(), which opens the page again and then scrolls it.
 */
#include "core/router.h"

#include "core/clock.h"
#include "core/frame.h"
#include "core/json.h"
#include "core/nav.h"
#include "core/net.h"
#include "core/session.h"
#include "core/tabs.h"
#include "i18n/lang.h"
#include "platform/platform.h"
#include "ui/builders.h"
#include "ui/fade.h"
#include "ui/icons.h"
#include "ui/shots.h"
#include "ui/style.h"
#include "ui/touch.h"
#include "update/update.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace zarnel {

namespace {

// The title is UTF-8 text. An empty back means that the page gets no back button and that the back
// key falls through to the general rules in on_back().
struct Placeholder {
    const char* route;
    const char* title;
    const char* back;
};

// Routes whose screens arrive with later work open a page with their title.
constexpr Placeholder kPlaceholders[] = {
    {"team", "আমার টিম", ""},
    {"profile", "প্রোফাইল", ""},
    {"pin", "লেনদেন পিন", ""},
    {"notifs", "নোটিফিকেশন", "profile"},
    {"pass", "লগইন পাসওয়ার্ড", ""},
    {"referrer", "আমার রেফারকারী", ""},
    {"phone", "মোবাইল নম্বর", ""},
    {"tg", "টেলিগ্রাম", ""},
    {"totp", "গুগল অথেনটিকেটর", ""},
    {"devices", "ডিভাইস", ""},
    {"support", "গ্রাহক সেবা", ""},
    {"tickets", "আমার অভিযোগ", "support"},
    {"tnew", "নতুন অভিযোগ", "support"},
    {"faq", "সচরাচর জিজ্ঞাসিত প্রশ্ন", ""},
    {"articles", "প্রবন্ধ", ""},
    {"lang", "ভাষা", "profile"},
    {"freeze", "অ্যাকাউন্ট ব্লক", ""},
    {"members", "টিমের সদস্যদের তালিকা", ""},
    {"bizcard", "আমার বিজনেস কার্ড", ""},
    {"missions", "বোনাস টাস্ক", ""},
    {"avatar", "প্রোফাইল ছবি", ""},
};

// The white bottom bar with its 2-unit hairline on top.
class Bar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The hairline is at least one pixel, since on a small scale two units could round to nothing.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.fillRect(QRect(0, 0, width(), std::max(1, ui::px(2))), ui::LINE);
    }
};

} // namespace

// Placeholders are registered first, so a later set_builder() for the same route takes their
// place. The route is captured by value because the loop variable is gone when the builder runs.
Router::Router(RouterParts parts, QObject* parent) : QObject(parent), p_(parts) {
    for (const Placeholder& ph : kPlaceholders) {
        const QString route = QString::fromLatin1(ph.route);
        routes_.insert(route, [this, route] { titled(route); });
    }
    connect(&p_.root, &Root::resized, this, &Router::relayout);
    connect(&p_.root, &Root::back_pressed, this, &Router::on_back);
}

void Router::set_builder(const QString& route, Builder b) {
    routes_.insert(route, std::move(b));
}

QString Router::nav_file() const {
    return p_.session.file(QStringLiteral("nav.cfg"));
}

void Router::titled(const QString& route) {
    for (const Placeholder& ph : kPlaceholders) {
        if (route != QLatin1String(ph.route)) continue;
        ui::shot(screen(QString::fromUtf8(ph.title), QString::fromLatin1(ph.back)), route);
        return;
    }
}

// Builds a fresh frame. The tab parts of the old bar are forgotten first, so light() works only on
// the new one. Without navigation bar_ is null and relayout() skips it. No tab is lit until
// light() runs, usually through go().
void Router::shell(bool show_nav) {
    navb_.clear();
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("frame"));
    auto* col = new QVBoxLayout(frame);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* body = new QWidget(frame);
    body->setObjectName(QStringLiteral("body"));
    auto* host = new QVBoxLayout(body);
    host->setContentsMargins(0, 0, 0, 0);
    col->addWidget(body, 1);
    bar_ = show_nav ? build_bar(frame) : nullptr;
    if (bar_) col->addWidget(bar_);
    p_.root.set_frame(frame, body, bar_);
    relayout();
}

// Each tab's pill, icon and label are kept under its route, so that light() can recolour them
// without rebuilding the bar.
QWidget* Router::build_bar(QWidget* frame) {
    auto* bar = new Bar(frame);
    bar->setObjectName(QStringLiteral("bar"));
    auto* row = new QHBoxLayout(bar);
    row->setSpacing(0);
    for (const Tab& t : TABS) {
        const QString route = QString::fromLatin1(t.route);
        auto* b = new ui::Button(bar, ui::sb(ui::CLR), ui::sb(ui::CLR));
        b->setObjectName(QStringLiteral("tab:") + route);
        b->setProperty("snd", QStringLiteral("nav"));
        b->setAccessibleName(i18n::T(QString::fromUtf8(t.label)));
        b->setFixedHeight(ui::px(124));
        auto* col = new QVBoxLayout(b);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(ui::px(4));
        auto* pill = new ui::Panel(nullptr, ui::sbx(ui::CLR, 28));
        pill->setFixedSize(ui::px(92), ui::px(56));
        auto* in_pill = new QVBoxLayout(pill);
        in_pill->setContentsMargins(0, 0, 0, 0);
        ui::Icon* icon = ui::ico(QString::fromLatin1(t.icon), 38, ui::MUT);
        in_pill->addWidget(icon, 0, Qt::AlignCenter);
        ui::Label* label = ui::tl(nullptr, QString::fromUtf8(t.label), 24, ui::MUT, true);
        col->addStretch(1);
        col->addWidget(pill, 0, Qt::AlignHCenter);
        col->addWidget(label, 0, Qt::AlignHCenter);
        col->addStretch(1);
        ui::ig(pill);
        ui::ig(label);
        connect(b, &QAbstractButton::clicked, this, [this, route] { go(route); });
        row->addWidget(b, 1);
        navb_.insert(route, TabParts{pill, icon, label});
    }
    return bar;
}

// Every tab is repainted, which also turns off the one lit before. For "wallets" the "profile" tab
// lights; for a route without a tab all of them go muted.
void Router::light(const QString& route) {
    const QString lit = nav::highlight(route);
    for (auto it = navb_.begin(); it != navb_.end(); ++it) {
        const bool on = it.key() == lit;
        const QColor col = on ? ui::YD : ui::MUT;
        if (auto* pill = qobject_cast<ui::Panel*>(it->pill.data()))
            pill->set_box(ui::sbx(on ? ui::YL : ui::CLR, 28));
        if (it->icon) ui::icol(it->icon, col, on);
        if (auto* label = qobject_cast<QLabel*>(it->label.data())) ui::set_text_colour(label, col);
    }
}

// Wraps the body in a scroll area and returns the keyboard spacer through the last parameter. The
// spacer starts at the keyboard's current height, so a page built while the keyboard is open has
// room below its content. The stretch takes up the remaining height and keeps a short body at the
// top. Hidden scroll bars still hold the scroll position, which save_scroll() reads.
QScrollArea* Router::page_area(const QString& name, QWidget* body, QWidget*& spacer) {
    auto* sc = new QScrollArea;
    sc->setObjectName(name);
    sc->setFrameShape(QFrame::NoFrame);
    sc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sc->setWidgetResizable(true);
    // Touch scrolling belongs to the app, not to the scroll area.
    sc->viewport()->ungrabGesture(Qt::PanGesture);
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(body);
    spacer = new QWidget(content);
    spacer->setObjectName(QStringLiteral("kb_spacer"));
    spacer->setFixedHeight(p_.touch ? ui::px(p_.touch->kb_h()) : 0);
    outer->addWidget(spacer);
    outer->addStretch(1);
    sc->setWidget(content);
    return sc;
}

// The back target, the scroll area and the spacer change together, so the back key, scroll saving
// and touch handling all refer to the page now shown.
void Router::show_page(QScrollArea* sc, QWidget* spacer, const QString& back) {
    cur_back = back;
    cur_sc = sc;
    cur_sp = spacer;
    p_.root.set_page(sc);
    if (p_.touch) p_.touch->set_page(sc, spacer);
    ui::fade_in(sc);
}

// Returns the empty column for the caller to fill; the page is already on show by then. The title
// row is left out when both title and back are empty. The holder is registered with mreg(), so its
// side margins follow later changes of the window's width.
ui::Box* Router::screen(const QString& title, const QString& back, const QString& name) {
    auto* holder = new QWidget;
    auto* hold = new QVBoxLayout(holder);
    hold->setContentsMargins(ui::px(side_margin()), ui::px(safe_top + 22), ui::px(side_margin()),
                             ui::px(56));
    QWidget* spacer = nullptr;
    // An explicit name wins, then the route go() is opening, then "page".
    const QString page_name = !name.isEmpty()        ? name
                              : page_name_.isEmpty() ? QStringLiteral("page")
                                                     : page_name_;
    QScrollArea* sc = page_area(page_name, holder, spacer);
    mreg(holder);
    ui::Box* column = ui::vb(holder, 26);
    column->setObjectName(QStringLiteral("content"));
    if (!title.isEmpty() || !back.isEmpty()) {
        ui::Box* row = ui::hb(column, 22);
        if (!back.isEmpty()) ui::sqbtn(row, QStringLiteral("left"), [this, back] { go(back); });
        if (!title.isEmpty())
            row->lay()->addWidget(ui::tl(nullptr, title, 40, ui::DK, true), 1, Qt::AlignVCenter);
    }
    show_page(sc, spacer, back);
    return column;
}

// The route is saved and lit even when no builder is registered for it; the page on show then
// stays.
void Router::go(const QString& route) {
    tab = route;
    save_nav(route);
    light(route);
    const auto it = routes_.constFind(route);
    if (it == routes_.constEnd()) return;
    // Set only while the builder call runs. A builder that waits and calls screen() afterwards
    // finds it empty, so it should pass its own name.
    page_name_ = route;
    (*it)();
    page_name_.clear();
}

// The inner tab is set before go(), so the builder already runs with it.
void Router::go_sell() {
    otab = 1;
    go(QStringLiteral("orders"));
}

// Runs the builder directly instead of through go(): the saved place, the current tab and the
// bar's light stay as they are.
void Router::set_btab(int i) {
    btab = i;
    if (auto it = routes_.constFind(QStringLiteral("buy")); it != routes_.constEnd()) (*it)();
}

void Router::set_otab(int i) {
    otab = i;
    if (auto it = routes_.constFind(QStringLiteral("orders")); it != routes_.constEnd()) (*it)();
}

// The first case that applies uses up the key press: an update overlay blocks it, an open
// announcement closes, a focused text field loses focus, then the page's own back target opens.
// With no target a signed-in member goes to home, and only from there, or when signed out, does
// the key lead to quitting.
void Router::on_back() {
    if (p_.updater.upd_up()) return;
    if (announce_open && announce_open()) {
        if (close_announce) close_announce();
        return;
    }
    if (QWidget* f = QApplication::focusWidget(); f && ui::is_text_field(f)) {
        f->clearFocus();
        return;
    }
    // The sign-in page is opened through its own callback, not through the route table.
    if (cur_back == QLatin1String("login")) {
        if (login_ui) login_ui();
        return;
    }
    if (!cur_back.isEmpty()) return go(cur_back);
    if (!p_.session.token.isEmpty() && tab != QLatin1String("home"))
        return go(QStringLiteral("home"));
    // A second press within two seconds quits. After a press at 10000 ms, one at 11500 quits,
    // while one at 12000 counts as a first press again and shows the hint.
    const qint64 now = p_.clock.mono_ms();
    if (last_back > 0 && now - last_back < 2000) {
        if (quit) quit();
        return;
    }
    last_back = now;
    ui::toast(&p_.root, QStringLiteral("বের হতে আবার ব্যাক চাপুন"));
}

// The result is in canvas units, not pixels. Content is centred at a width of MAXW, with at least
// 32 units on each side: a canvas of MAXW + 200 gives 100, while MAXW + 40 would give 20 and is
// raised to 32. Without a valid scale a width of 720 is assumed.
int Router::side_margin() const {
    const double canvas_w = ui::canvas_scale() > 0 ? p_.root.width() / ui::canvas_scale() : 720;
    return std::max(32, int((canvas_w - MAXW) / 2));
}

// extra is added to the side margin on both sides. The holder needs its layout already set, as the
// margins are applied at once.
void Router::mreg(QWidget* holder, int extra) {
    margins_.append(Margin{holder, extra});
    relayout();
}

// Runs on each resize, for each new holder and for each new frame. Only the left and right margins
// of a holder change; its top and bottom stay as its builder set them.
void Router::relayout() {
    const int m = side_margin();
    // Holders of replaced pages are dropped here, before the loop dereferences the rest.
    margins_.removeIf([](const Margin& r) { return !r.holder; });
    for (const Margin& r : margins_) {
        QMargins cm = r.holder->layout() ? r.holder->layout()->contentsMargins() : QMargins();
        cm.setLeft(ui::px(m + r.extra));
        cm.setRight(ui::px(m + r.extra));
        if (r.holder->layout()) r.holder->layout()->setContentsMargins(cm);
    }
    if (bar_ && bar_->layout())
        bar_->layout()->setContentsMargins(ui::px(m), ui::px(10), ui::px(m), ui::px(10 + safe_bot));
}

// Converts the space below the safe area from pixels to canvas units. With a window 1600 high, a
// safe area from 60 with height 1500 and a scale of 2, the bottom inset is (1600 - 1560) / 2 = 20.
// When the window or the safe area has no height yet, the earlier values stay.
void Router::calc_safe() {
    const QRect safe = p_.platform.safe_area();
    const int window_h = p_.root.height();
    if (window_h <= 0 || safe.height() <= 0) return;
    safe_top = 0;
    safe_bot = std::max(0.0, (window_h - (safe.top() + safe.height())) / ui::canvas_scale());
    ui::set_safe_bottom(safe_bot);
}

// Nothing is saved while signed out. The scroll position starts at 0, so the position of the page
// before is not carried over to this one.
void Router::save_nav(const QString& name, const QString& arg) {
    if (p_.session.token.isEmpty()) return;
    nav::write_nav(nav_file(), nav::Entry{name, arg, p_.clock.unix_now(), 0});
}

// Reads the entry back to keep its name and argument, and changes only the scroll position and the
// time. The new time also restarts the restore window. Without a readable entry there is no page
// to attach a position to, so nothing is written.
void Router::save_scroll() {
    if (p_.session.token.isEmpty() || !cur_sc) return;
    std::optional<nav::Entry> e = nav::read_nav(nav_file());
    if (!e) return;
    e->scroll = cur_sc->verticalScrollBar()->value();
    e->t = p_.clock.unix_now();
    nav::write_nav(nav_file(), *e);
}

// Gives true when a saved page was opened and false when none was, which leaves the choice of page
// to the caller. An entry exactly 43200 seconds old is still accepted; one second more is too old.
QCoro::Task<bool> Router::restore_nav() {
    const std::optional<nav::Entry> e = nav::read_nav(nav_file());
    if (!e) co_return false;
    if (e->name.isEmpty() || e->name == QLatin1String("home") ||
        p_.clock.unix_now() - e->t > nav::RESTORE_WINDOW_S)
        co_return false;
    if (e->name == QLatin1String("task")) {
        // Only the order's id was saved, so the order itself is fetched again. An order no longer
        // in the list, or a failed request, ends the restore.
        const QJsonObject r = co_await p_.net.api(QString::fromLatin1("tasks"));
        QJsonObject found;
        for (const QJsonValue& v : json::list(r, QString::fromLatin1("mine")))
            if (json::id_text(v.toObject().value(QString::fromLatin1("id"))) == e->arg)
                found = v.toObject();
        if (!is_ok(r) || found.isEmpty() || !task_detail) co_return false;
        task_detail(found);
    } else if (e->name == QLatin1String("tv")) {
        if (!ticket_view) co_return false;
        ticket_view(e->arg);
    } else if (nav::restorable(e->name)) {
        // go() writes a new entry with scroll 0 to the file; the old position survives in the copy
        // read above.
        go(e->name);
    } else {
        co_return false;
    }
    if (e->scroll > 0) {
        // A scroll bar limits a value to its present range, so a position set before the page has
        // its full height would be cut short. The page may be replaced during the wait, hence the
        // check afterwards.
        co_await p_.clock.sleep(600);
        if (cur_sc) cur_sc->verticalScrollBar()->setValue(int(e->scroll));
    }
    co_return true;
}

// Text starting with "http", which includes "https", goes to the platform. Anything else counts as
// a route name and opens only if it is in the link table; other text is ignored.
void Router::open_link(const QString& link) {
    if (link.isEmpty()) return;
    if (link.startsWith(QLatin1String("http"))) {
        p_.platform.open_url(QUrl(link));
        return;
    }
    if (nav::link_route(link)) go(link);
}

} // namespace zarnel
