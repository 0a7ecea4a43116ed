#pragma once
// What screen readers are told about the kit's widgets. The rule every
// builder follows: a control exposes its role and a name in the current
// language (its visible text, or a name from the translation table when it
// shows only an icon), and its state (selected, on) as a state, not only as a
// colour. Decorations (icons, logos, spacers, a button's own inner label)
// are left out, so each control is read once.
#include <QString>

class QWidget;

namespace zarnel::ui {

// How a kit button is announced.
enum class Role {
    Button, // pressed to act
    Toggle, // switched on and off; on is its checked state
    Tab,    // one of a set of pages; the shown one is checked
    Choice, // one of a set of options; the chosen one is checked
    Text,   // a painted row of text, read by its name
};

// Makes `w` and everything inside it invisible to screen readers.
QWidget* decor(QWidget* w);
bool is_decor(const QWidget* w);

// The role and name a screen reader gives kit button `b`.
void announce(QWidget* b, Role role, const QString& name);
// The checked state of a toggle, tab or choice.
void set_checked_state(QWidget* b, bool on);

// Installs the kit's accessibility with Qt (once; later calls do nothing).
void install_access();

} // namespace zarnel::ui
