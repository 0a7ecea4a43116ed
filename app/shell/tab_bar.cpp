/*
 * Builds one button per entry of TABS and keeps its parts in tabs_ under the tab's route. Control
 * runs both ways by that route: a click goes out as chosen(route), and light() comes back from
 * outside with the route to mark. A click alone changes no colour, so whoever handles chosen has
 * to call light() for the bar to follow.
 */
#include "shell/tab_bar.h"

#include "i18n/lang.h"
#include "shell/tabs.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/style.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zarnel {

namespace {

namespace st {
const ui::TextStyle tab_label{24, ui::MUT, true};
} // namespace st

} // namespace

TabBar::TabBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bar"));
    ui::set_role(this, ui::Role::TabList);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    for (const Tab& t : TABS) {
        const QString route = QString::fromLatin1(t.route);
        auto* b = new ui::Button(this, ui::sb(ui::CLR), ui::sb(ui::CLR));
        b->setObjectName(QStringLiteral("tab:") + route);
        b->setProperty("snd", QStringLiteral("nav"));
        ui::announce(b, ui::Role::Tab, i18n::T(QString::fromUtf8(t.label)));
        // Starts each tab as explicitly unselected, so its state property exists before the first
        // light().
        ui::set_checked_state(b, false);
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
        ui::Label* label = ui::tl(nullptr, QString::fromUtf8(t.label), st::tab_label);
        col->addStretch(1);
        col->addWidget(pill, 0, Qt::AlignHCenter);
        col->addWidget(label, 0, Qt::AlignHCenter);
        col->addStretch(1);
        ui::ig(pill);
        ui::ig(label);
        connect(b, &QAbstractButton::clicked, this, [this, route] { emit chosen(route); });
        // Equal stretch shares spare width evenly among the tabs.
        row->addWidget(b, 1);
        // Routes in TABS must differ: a second insert under the same key replaces the first, and
        // light() would no longer reach the earlier button.
        tabs_.insert(route, TabParts{b, pill, icon, label});
    }
}

// Restyles each stored tab on each call, so the previously lit one needs no remembering. With
// "orders", that tab gets YD on a YL pill and the other three go back to MUT on CLR.
void TabBar::light(const QString& tab) {
    for (auto it = tabs_.begin(); it != tabs_.end(); ++it) {
        const bool on = it.key() == tab;
        const QColor col = on ? ui::YD : ui::MUT;
        if (it->button) ui::set_checked_state(it->button, on);
        // The cast gives null for a part already destroyed, which is then skipped.
        if (auto* pill = qobject_cast<ui::Panel*>(it->pill.data()))
            pill->set_box(ui::sbx(on ? ui::YL : ui::CLR, 28));
        if (it->icon) ui::icol(it->icon, col, on);
        if (auto* label = qobject_cast<QLabel*>(it->label.data())) ui::set_text_colour(label, col);
    }
}

// White, with its 2-unit hairline on top.
void TabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // At a small scale 2 units may round to 0 pixels; the max keeps the line at least one pixel
    // high.
    p.fillRect(QRect(0, 0, width(), std::max(1, ui::px(2))), ui::LINE);
}

} // namespace zarnel
