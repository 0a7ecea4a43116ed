#pragma once
class QWidget;

namespace zarnel::ui {

inline constexpr int FADE_IN_MS = 200;

// Brings a new page `w` out of the page background in `ms`: a cover of the
// background colour lies over it and clears frame by frame, on the clock of
// its window's kit. The page itself is drawn opaque from the start, so
// nothing that was on screen before it shows through while it fades.
void fade_in(QWidget* w, int ms = FADE_IN_MS);

} // namespace zarnel::ui
