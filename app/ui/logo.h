#pragma once
class QWidget;

namespace zarnel::ui {

// The packaged app logo (`logo_tex` of "logo"), `size` canvas units square,
// attached to `parent`.
QWidget* logo(QWidget* parent, int size);

} // namespace zarnel::ui
