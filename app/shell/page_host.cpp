#include "shell/page_host.h"

#include "i18n/lang.h"
#include "logic/nav.h"
#include "platform/platform.h"
#include "shell/root.h"
#include "ui/builders.h"
#include "ui/fade.h"
#include "ui/kit.h"
#include "ui/style.h"
#include "ui/touch.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zarnel {

PageHost::PageHost(Root& root, Platform& platform, ui::Touch* touch, QObject* parent)
    : QObject(parent), root_(root), platform_(platform), touch_(touch) {
    connect(&root_, &Root::resized, this, &PageHost::relayout);
}

void PageHost::new_frame(QWidget* bar) {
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
    root_.set_frame(frame, body, bar);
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
    back_ = back;
    sc_ = sc;
    root_.set_page(sc);
    if (touch_) touch_->set_page(sc, spacer);
    ui::fade_in(sc);
}

void PageHost::show_plain(QWidget* page) {
    back_.clear();
    sc_ = nullptr;
    root_.set_page(page);
    ui::fade_in(page);
}

ui::Box* PageHost::screen(const QString& title, const QString& back, const QString& name) {
    auto* holder = new QWidget;
    auto* hold = new QVBoxLayout(holder);
    hold->setContentsMargins(ui::px(side_margin()), ui::px(safe_top_ + 22), ui::px(side_margin()),
                             ui::px(56));
    QWidget* spacer = nullptr;
    QScrollArea* sc = page_area(name, holder, spacer);
    mreg(holder);
    ui::Box* column = ui::vb(holder, 26);
    column->setObjectName(QStringLiteral("content"));
    if (!title.isEmpty() || !back.isEmpty()) {
        ui::Box* row = ui::hb(column, 22);
        if (!back.isEmpty())
            ui::sqbtn(row, QStringLiteral("left"), [this, back] { emit back_button(back); });
        if (!title.isEmpty())
            row->lay()->addWidget(ui::tl(nullptr, title, 40, ui::DK, true), 1, Qt::AlignVCenter);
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
    if (sc_) sc_->verticalScrollBar()->setValue(offset);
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
