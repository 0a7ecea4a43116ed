#include "ui/shots.h"

#include "i18n/lang.h"
#include "logic/clock.h"
#include "ui/kit.h"

#include <QDir>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace zarnel::ui {

namespace {
constexpr int kAfterFadeMs = 350;
}

void shot(QWidget* page, const QString& name) {
    if (!page) return;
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
