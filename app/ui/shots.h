#pragma once
// A visual tour: when ZARNEL_SHOTS names a folder, each page and overlay is
// saved there as NAME_LANG.png once it is complete (built and faded in).
class QWidget;
class QString;

namespace zarnel::ui {

// Call when `page` is complete; saves its window a moment later (after the
// fade-in), unless the page is gone by then.
void shot(QWidget* page, const QString& name);

} // namespace zarnel::ui
