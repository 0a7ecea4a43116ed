#pragma once
// The gallery: every builder family, the overlays and the dark panels drawn
// offscreen at canvas size, for looking at them side by side with their rules.
#include <QString>
#include <QStringList>

class QWidget;

namespace zarnel::ui {

// The families, in the order they are rendered: the page families first, then
// those drawn over a whole screen (toast, celebration, busy overlay).
QStringList gallery_families();

// Builds the page of one page family, 720 units wide, parentless (the caller
// owns it); nullptr for a name that is not a page family.
QWidget* gallery_page(const QString& family);

// Writes DIR/<family>_<lang>.png for every family in English ("en") and
// Chinese ("zh") at a canvas scale of 1 (720 pixels wide). Returns the number
// of files written, or -1 when DIR cannot be made.
int render_gallery(const QString& dir);

} // namespace zarnel::ui
