#pragma once
// What the tests make of the app saying that a page or overlay is complete
// (Root::page_complete). First the page as it will be drawn: its pending
// layouts done, and with them what is built on layout (a list's first rows),
// so that whoever listens next (the screen-reader walk, a benchmark's stop
// watch, a test's own check) meets it laid out. Then, when ZARNEL_SHOTS names
// a folder, the visual tour's picture: the window saved there as
// NAME_LANG.png a moment later on the kit's clock (after the fade-in), unless
// the page is gone by then.
#include "i18n/lang.h"
#include "logic/clock.h"
#include "shell/root.h"
#include "ui/kit.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace zarnel::test {

class CompletePages : public QObject {
public:
    // Connect before any other listener of `root`, which then finds the page laid out.
    explicit CompletePages(Root& root) {
        connect(&root, &Root::page_complete, this, &CompletePages::complete);
    }

private:
    static constexpr int kAfterFadeMs = 350;
    // A page's layout, then its scroll area's, then what the new size rebuilt.
    static constexpr int kLayoutPasses = 3;

    void complete(QWidget* shown, const QString& name) {
        for (int pass = 0; pass < kLayoutPasses; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QString dir = qEnvironmentVariable("ZARNEL_SHOTS");
        if (dir.isEmpty()) return;
        const QString file = QDir(dir).filePath(name + QLatin1Char('_') + i18n::lang() + ".png");
        QPointer<QWidget> guard = shown;
        ui::kit_of(shown).clock().after(kAfterFadeMs, shown, [guard, dir, file] {
            // A page replaced meanwhile is hidden, and not what the window shows.
            if (!guard || !guard->isVisible()) return;
            QDir().mkpath(dir);
            guard->window()->grab().save(file);
        });
    }
};

} // namespace zarnel::test
