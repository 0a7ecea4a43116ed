#include "ui/shots.h"

#include "i18n/lang.h"
#include "logic/clock.h"
#include "ui/kit.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace zarnel::ui {

namespace {
constexpr int kAfterFadeMs = 350;
// A page's layout, then its scroll area's, then what the new size rebuilt.
constexpr int LAYOUT_PASSES = 3;
} // namespace

void shot(QWidget* page, const QString& name) {
    if (!page) return;
    // The page as it will be drawn: its pending layouts done, and with them
    // what is built on layout (a list's first rows).
    for (int pass = 0; pass < LAYOUT_PASSES; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    emit kit_of(page).page_complete(page, name);
    const QString dir = qEnvironmentVariable("ZARNEL_SHOTS");
    if (dir.isEmpty()) return;
    const QString file = QDir(dir).filePath(name + QLatin1Char('_') + i18n::lang() + ".png");
    QPointer<QWidget> guard = page;
    kit_of(page).clock().after(kAfterFadeMs, page, [guard, dir, file] {
        // A page replaced meanwhile is hidden, and not what the window shows.
        if (!guard || !guard->isVisible()) return;
        QDir().mkpath(dir);
        guard->window()->grab().save(file);
    });
}

} // namespace zarnel::ui
