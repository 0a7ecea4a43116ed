#pragma once
// A finger is wider than a small control. Every button reaches at least
// TOUCH_MIN units each way, centred on it, without being drawn any larger: a
// press that lands on nothing that takes presses, inside that reach, goes to
// the nearest such button.
#include <QPoint>

class QAbstractButton;
class QWidget;

namespace zarnel::ui {

// 48 dp on a phone 360 dp wide, in canvas units.
inline constexpr double TOUCH_MIN = 96;

// The button a press at `at` (in `window`'s pixels) belongs to when it lands
// beside one: null when it lands on a button or a text field, or no button
// of the same layer of the window reaches it.
QAbstractButton* button_within_reach(QWidget* window, QPoint at);

} // namespace zarnel::ui
