#pragma once
class QWidget;

namespace zarnel::ui {

// The app's built-in logo, `size` canvas units square.
QWidget* logo(QWidget* parent, int size);

} // namespace zarnel::ui
