#pragma once
// Pages and overlays announce that they are complete, and the visual tour
// pictures them: when ZARNEL_SHOTS names a folder, each is saved there as
// NAME_LANG.png once it is complete (built and faded in).
class QWidget;
class QString;

namespace zarnel::ui {

// Call when `page` is complete: its window's kit says so at once
// (Kit::page_complete), and with ZARNEL_SHOTS its window is saved a moment
// later on the kit's clock (after the fade-in), unless the page is gone by then.
void shot(QWidget* page, const QString& name);

} // namespace zarnel::ui
