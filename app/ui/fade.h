#pragma once
class QWidget;

namespace zarnel::ui {

// Makes `w` transparent and fades it to opaque in 0.2 s.
void fade_in(QWidget* w, int ms = 200);

} // namespace zarnel::ui
