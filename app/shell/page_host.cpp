#include "shell/page_host.h"

#include "i18n/lang.h"
#include "logic/clock.h"
#include "logic/nav.h"
#include "platform/platform.h"
#include "shell/page_memory.h"
#include "shell/root.h"
#include "shell/tabs.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/fade.h"
#include "ui/kit.h"
#include "ui/style.h"
#include "ui/touch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace zarnel {

namespace {

// How long a page being filled is held at the scroll offset it opened at.
constexpr int HOLD_SCROLL_MS = 3000;
// A window being resized settles for this long before its page is rebuilt.
constexpr int RESCALE_SETTLE_MS = 150;

// Where `w` sits in `page`: each step down, a child's object name and its
// place among the siblings of that name. A page built again the same way has
// the same places.
QStringList place_of(const QWidget* page, const QWidget* w) {
    QStringList place;
    if (!page || !w || !page->isAncestorOf(w)) return place;
    for (; w && w != page; w = w->parentWidget()) {
        int nth = 0;
        for (const QObject* o : w->parentWidget()->children()) {
            if (o == w) break;
            if (o->isWidgetType() && o->objectName() == w->objectName()) ++nth;
        }
        place.prepend(w->objectName() + QLatin1Char('#') + QString::number(nth));
    }
    return place;
}

QWidget* at_place(QWidget* page, const QStringList& place) {
    QWidget* w = page;
    for (const QString& step : place) {
        const QString name = step.section(QLatin1Char('#'), 0, 0);
        int nth = step.section(QLatin1Char('#'), 1).toInt();
        QWidget* next = nullptr;
        for (QObject* o : w->children())
            if (o->isWidgetType() && o->objectName() == name && nth-- == 0) {
                next = static_cast<QWidget*>(o);
                break;
            }
        if (!next) return nullptr;
        w = next;
    }
    return w;
}

// The name of a page that shows no title: its tab's.
QString untitled_name(const QString& page) {
    for (const Tab& t : TABS)
        if (page == QLatin1String(t.route)) return i18n::T(QString::fromUtf8(t.label));
    return {};
}

// A new page: the reader is put on its title (or on the page, named after
// its tab, when it shows none) and hears it.
void greet(QWidget* page) {
    QWidget* title = ui::first_heading(page);
    if (!title) {
        if (page->accessibleName().isEmpty())
            page->setAccessibleName(untitled_name(page->objectName()));
        title = page->accessibleName().isEmpty() ? ui::first_text(page) : nullptr;
    }
    ui::move_reader(title ? title : page);
}

// The same page built again after the member's own action: once it is
// complete, the reader is put back on what it was on.
// A page's layout, then its scroll area's, then what the new size rebuilt.
constexpr int LAYOUT_PASSES = 3;

void keep_reader(Root& root, QWidget* page, const QStringList& place) {
    // The reader was on the page itself, or not on it: the page greets it.
    if (place.isEmpty()) return greet(page);
    auto* once = new QObject(page);
    QObject::connect(&root, &Root::page_complete, once, [page, place, once] {
        // The place may be a row that a list builds as it is laid out.
        for (int pass = 0; pass < LAYOUT_PASSES; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (QWidget* at = at_place(page, place); at && at->isVisible()) ui::move_reader(at);
        once->deleteLater();
    });
}

} // namespace

PageHost::PageHost(Root& root, Platform& platform, ui::Touch* touch, QObject* parent)
    : QObject(parent), root_(root), platform_(platform), touch_(touch) {
    connect(&root_, &Root::resizing, this, &PageHost::hold_place);
    connect(&root_, &Root::resized, this, [this] {
        relayout();
        watch_scale();
    });
}

void PageHost::new_frame(QWidget* bar, Layers layers) {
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
    bar_ = bar;
    if (bar) {
        bar->setParent(frame);
        col->addWidget(bar);
    }
    root_.set_frame(frame, body, bar, layers);
    built_scale_ = ui::canvas_scale();
    resize_units_.reset();
    relayout();
}

QScrollArea* PageHost::page_area(const QString& name, QWidget* body, QWidget*& spacer) {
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
    spacer->setFixedHeight(touch_ ? ui::px(touch_->kb_h()) : 0);
    outer->addWidget(spacer);
    outer->addStretch(1);
    sc->setWidget(content);
    return sc;
}

void PageHost::show_page(QScrollArea* sc, QWidget* spacer, const QString& back) {
    const bool same_page = !root_.page_name().isEmpty() && sc->objectName() == root_.page_name();
    const QStringList reader_at =
        same_page ? place_of(root_.page(), ui::reader_point(&root_)) : QStringList();
    const int offset = opening_offset(sc->objectName(), back);
    back_ = back;
    sc_ = sc;
    root_.set_page(sc);
    if (touch_) touch_->set_page(sc, spacer);
    ui::fade_in(sc);
    if (offset > 0) set_scroll_offset(offset);
    if (same_page)
        keep_reader(root_, sc, reader_at);
    else
        greet(sc);
}

// Where a page named `name` opens: where keep_scroll() asked, or, going back
// to the page the current one was opened from, where that page was left.
int PageHost::opening_offset(const QString& name, const QString& back) {
    const QString leaving = root_.page_name();
    int offset = kept_units_ >= 0 ? int(std::lround(kept_units_ * ui::canvas_scale())) : -1;
    kept_units_ = -1;
    if (offset < 0 && name == back_ && name == return_.page) offset = return_.offset;
    return_ = back == leaving && !leaving.isEmpty() ? Return{leaving, scroll_offset()} : Return{};
    return offset;
}

void PageHost::show_plain(QWidget* page) {
    kept_units_ = -1;
    return_ = {};
    back_.clear();
    sc_ = nullptr;
    root_.set_page(page);
    ui::fade_in(page);
    // Its content is added after: the reader is greeted once it is complete.
    auto* once = new QObject(page);
    QObject::connect(&root_, &Root::page_complete, once, [page, once] {
        greet(page);
        once->deleteLater();
    });
}

void PageHost::complete(const QString& name, QWidget* part) {
    root_.complete(part ? part : root_.page(), name);
}

ui::Box* PageHost::screen(const QString& title, const QString& back, const QString& name) {
    auto* holder = new QWidget;
    auto* hold = new QVBoxLayout(holder);
    hold->setContentsMargins(ui::px(side_margin()), ui::px(safe_top_ + 22), ui::px(side_margin()),
                             ui::px(56));
    QWidget* spacer = nullptr;
    QScrollArea* sc = page_area(name, holder, spacer);
    mreg(holder);
    ui::Box* column = ui::vb(holder, PAGE_SPACING);
    column->setObjectName(QStringLiteral("content"));
    if (!title.isEmpty() || !back.isEmpty()) {
        ui::Box* row = ui::hb(column, 22);
        if (!back.isEmpty())
            ui::sqbtn(row, QStringLiteral("left"), [this, back] { emit back_button(back); });
        if (!title.isEmpty()) {
            ui::Label* heading = ui::tl(nullptr, title, ui::st::page_title);
            ui::set_role(heading, ui::Role::Heading);
            row->lay()->addWidget(heading, 1, Qt::AlignVCenter);
        }
    }
    show_page(sc, spacer, back);
    return column;
}

ui::Box* PageHost::route_page(const QString& route, const QStringList& title_args) {
    const nav::Route* row = nav::route(route);
    if (!row) return screen({}, {}, route);
    const QString key = QString::fromUtf8(row->title);
    const QString title = title_args.isEmpty() ? i18n::T(key) : i18n::Tf(key, title_args);
    return screen(title, QString::fromLatin1(row->back), route);
}

int PageHost::scroll_offset() const {
    return sc_ ? sc_->verticalScrollBar()->value() : 0;
}

void PageHost::set_scroll_offset(int offset) {
    if (sc_)
        hold_scroll(sc_->verticalScrollBar(), offset, ui::kit_of(&root_).clock(), HOLD_SCROLL_MS);
}

// Kept in canvas units: a page built again at a new scale opens at the same
// content.
void PageHost::keep_scroll() {
    kept_units_ = resize_units_.value_or(scroll_offset() / built_or_current_scale());
}

double PageHost::built_or_current_scale() const {
    return built_scale_ > 0 ? built_scale_ : ui::canvas_scale();
}

// A page at its old scale in a larger window loses its scroll offset before
// it is rebuilt: the place is taken when a resize begins.
void PageHost::hold_place() {
    if (!resize_units_) resize_units_ = scroll_offset() / built_or_current_scale();
}

void PageHost::shows_records() {
    records_page_ = root_.page();
}

bool PageHost::shown_from_records() const {
    return records_page_ && records_page_ == root_.page();
}

// Every size the window takes while it is dragged would rebuild the page:
// only the one it rests at does.
void PageHost::watch_scale() {
    if (built_scale_ <= 0 || ui::canvas_scale() == built_scale_) {
        resize_units_.reset(); // nothing to rebuild: the page keeps its own offset
        return;
    }
    const int n = ++resize_n_;
    ui::kit_of(&root_).clock().after(RESCALE_SETTLE_MS, this, [this, n] {
        if (n == resize_n_ && ui::canvas_scale() != built_scale_) emit rescale_due();
    });
}

int PageHost::side_margin() const {
    const double canvas_w = ui::canvas_scale() > 0 ? root_.width() / ui::canvas_scale() : 720;
    return std::max(32, int((canvas_w - MAXW) / 2));
}

void PageHost::mreg(QWidget* holder, int extra) {
    margins_.append(Margin{holder, extra});
    relayout();
}

void PageHost::relayout() {
    const int m = side_margin();
    margins_.removeIf([](const Margin& r) { return !r.holder; });
    for (const Margin& r : margins_) {
        QMargins cm = r.holder->layout() ? r.holder->layout()->contentsMargins() : QMargins();
        cm.setLeft(ui::px(m + r.extra));
        cm.setRight(ui::px(m + r.extra));
        if (r.holder->layout()) r.holder->layout()->setContentsMargins(cm);
    }
    if (bar_ && bar_->layout())
        bar_->layout()->setContentsMargins(ui::px(m), ui::px(10), ui::px(m),
                                           ui::px(10 + safe_bot_));
}

void PageHost::calc_safe() {
    const QRect safe = platform_.safe_area();
    const int window_h = root_.height();
    if (window_h <= 0 || safe.height() <= 0) return;
    safe_top_ = 0;
    safe_bot_ = std::max(0.0, (window_h - (safe.top() + safe.height())) / ui::canvas_scale());
    ui::kit_of(&root_).set_safe_bottom(safe_bot_);
}

} // namespace zarnel
