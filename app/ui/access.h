#pragma once
// What screen readers are told about the kit's widgets: the same tree a
// phone's reader swipes through, touches (hit tests), double-taps (the
// default action) and listens to (announcements).
//
// The rules every builder follows:
// - a control exposes its role and a name in the current language: its
//   visible text, everything shown on it (a card that is one button), or a
//   name from the translation table when it shows only an icon; its state
//   (on, selected, expanded) is a state, not only a colour;
// - decorations (icons, logos, spacers, shadows, covers, dots, spinners) are
//   out of the tree, so each thing is read once and a touch lands on what it
//   belongs to;
// - a card that is not one button is one node named by the texts it shows
//   outside its controls, with its controls inside it;
// - only what a finger can reach is showing: a node scrolled out of its page,
//   or under the tab bar, is off screen; a modal layer holds the reader, and
//   what lies behind it is out of the tree and out of reach of actions;
// - a page change puts the reader on the new page's title and says it; a
//   toast, a banner or a failure text is announced as an alert.
#include <QRect>
#include <QString>

class QWidget;

namespace zarnel::ui {

// How a kit widget is announced.
enum class Role {
    Button,  // pressed to act
    Toggle,  // switched on and off; on is its checked state
    Tab,     // one of a set of pages; the shown one is selected
    Choice,  // one of a set of options; the chosen one is checked
    Text,    // a painted row of text, read by its name
    TabList, // holds the tabs of one set, in order
    Heading, // a page's or a dialog's title
    Alert,   // a message read out as it appears (toasts, banners, failures)
    Card,    // one node: the texts it shows outside its controls, its controls inside
};

// Makes `w` and everything inside it invisible to screen readers.
QWidget* decor(QWidget* w);
bool is_decor(const QWidget* w);

// The role and name a screen reader gives kit widget `b`.
void announce(QWidget* b, Role role, const QString& name);
// The role alone; the name stays what the widget shows.
void set_role(QWidget* w, Role role);
// The checked state of a toggle or choice, the selected state of a tab.
void set_checked_state(QWidget* b, bool on);

// Said of `card` after the texts it shows: what it tells by no text of its
// own (a notification not read yet).
void also_said(QWidget* card, const QString& text);

// `control` stands for the whole of `card` (a transparent button laid over
// it): its name is everything the card shows, in reading order, and nothing
// of the card is read apart from it.
void stands_for(QWidget* control, QWidget* card);

// The texts `w` shows (its labels, in reading order, hidden ones left out),
// joined by ", ".
QString shown_texts(const QWidget* w);

// `layer` is modal: a dialog named by its first text that holds the reader
// while it is up; what is beneath it is out of the tree. `layer` is a direct
// child of its window. Opening it puts the reader on its title.
void modal(QWidget* layer);
// The modal layer no longer holds the reader (it is fading away); the reader
// goes back to where it was before it opened.
void end_modal(QWidget* layer);
// The topmost modal layer of `window` that holds the reader, or null.
QWidget* holding_layer(const QWidget* window);

// Says `w` (shown now) at once, without moving the reader: a toast, a
// banner, a failure text. `w` takes the alert role.
void alert(QWidget* w);
// Puts the reader on `w` and says it (a page's title after a page change).
void move_reader(QWidget* w);
// Where the reader was put last, in `w`'s window (null: nowhere, or gone).
QWidget* reader_point(const QWidget* w);
// The first heading inside `w`, and the first text a reader meets there
// (not one drawn on a control); null when there is none.
QWidget* first_heading(const QWidget* w);
QWidget* first_text(const QWidget* w);

// What a finger can reach of `w`: the part of it inside the window and every
// scrolling page that holds it, in window pixels (empty when none).
QRect reachable_rect(const QWidget* w);
// `w` is shown to the reader: visible, not beneath a modal layer, some of
// it reachable and, for a control, its centre too (where a reader's click lands).
bool on_screen(const QWidget* w);
// The same, a modal layer left aside: what a reader is told of a node's
// state (beneath a layer, a node is out of the tree instead).
bool in_view(const QWidget* w);

// Has a listening screen reader read `w`'s states afresh: Qt 6.4's AT-SPI
// bridge passes on no change of "visible" or "expanded", and a reader keeps
// what it read of a node; it reads all of it again after a change of
// "selected", which the bridge passes on (a node with a selected state of its
// own is left alone). Called where those change.
void reread_states(QWidget* w);

// Installs the kit's accessibility with Qt (once; later calls do nothing).
void install_access();

} // namespace zarnel::ui
