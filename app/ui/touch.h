#pragma once
// Touch scrolling of the page, the fling after a flick, cancelling a button
// press once the finger scrolls, closing the keyboard by a tap elsewhere, and
// keeping a focused field above the keyboard. The page's scroll area does not
// drag by itself; this controller moves it.
//
// Raw input is read at the window, before any widget, and never consumed, so
// every widget still gets every event; the one exception is a press beside a
// small button, which goes to that button instead (reach.h). On the desktop the left mouse button
// is the finger; the wheel stays with the scroll area.
//
// Units: distances in canvas units (style.h), speeds in units per second.
// Scroll positions are whole window pixels; the accumulators carry the rest.
#include <QAbstractButton>
#include <QPointF>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

namespace zarnel {
class Clock;
class KeyboardSource;
} // namespace zarnel

class QWindow;

namespace zarnel::ui {

// How far a finger may move and still tap.
inline constexpr double TAP_SLOP = 12;
// Around a focused field, the margin in which a tap keeps the keyboard.
inline constexpr double FIELD_SLOP = 8;
// A flick starts a fling only if the finger moved this recently and this fast.
inline constexpr int FLICK_MAX_AGE_MS = 90;
inline constexpr double FLICK_MIN_SPEED = 300;
inline constexpr double FLING_MAX = 7000;
inline constexpr double FLING_STOP = 30;
inline constexpr double FLING_DECAY = 3;  // per second: speed × e^(−3·dt)
inline constexpr double KB_DEAD_BAND = 2; // keyboard changes this small are flicker
inline constexpr double KB_GAP = 36;      // between a focused field and the keyboard
inline constexpr int KB_WAIT_MS = 350;    // for the keyboard to finish opening
inline constexpr int FRAME_MS = 16;

// Single-line entries and multi-line boxes.
bool is_text_field(const QObject* w);

// The handler's state; names as the design uses them.
struct TouchState {
    QPointF touch_pos;          // where the current touch went down
    bool touch_moved = false;   // it moved more than TAP_SLOP from there
    bool touch_in_sc = false;   // it went down inside the page, no announcement open
    double drag_acc = 0;        // drag distance not yet applied
    double drag_v = 0;          // finger speed of the last drag, positive downward
    qint64 last_drag_ms = 0;    // time of the last drag
    double fling = 0;           // page speed, positive towards the end; 0: none
    double fling_acc = 0;       // fling distance not yet applied
    QPointer<QWidget> press_fo; // what had focus when the touch went down
    bool press_in_fo = false;   // the touch went down on or near that field
    double kb_h = 0;            // keyboard height last acted on
};

struct TouchParts {
    Clock& clock;
    KeyboardSource& keyboard;
    // The app's window: its height relates keyboard pixels to canvas units.
    QWidget* window = nullptr;
    // Drives step() from a frame timer while something moves. Tests that
    // call step() themselves switch it off.
    bool frame_timer = true;
};

class Touch : public QObject {
    Q_OBJECT
public:
    explicit Touch(TouchParts parts, QObject* parent = nullptr);
    ~Touch() override;

    // Reads raw input and hooks every widget from now on (and those already
    // shown): a text field scrolls above the keyboard when it gains focus, a
    // button plays the sound its "snd" property names ("tap" without one)
    // through its window's kit when pressed, and only text fields take the focus by a tap. Call
    // once, before the first page is built.
    void install();

    // The page just built: its scroll area and the keyboard spacer at the end
    // of its content (which gets the current keyboard height here). Stops any
    // fling. Either may be null (pages without scrolling).
    void set_page(QScrollArea* sc, QWidget* spacer);
    QScrollArea* cur_sc() const { return cur_sc_; }
    QWidget* cur_sp() const { return cur_sp_; }
    // The keyboard height a new page's spacer starts with, in canvas units.
    double kb_h() const { return st_.kb_h; }

    // The on-screen keyboard's height in canvas units; 0 when closed.
    double kb_vp_height() const;
    // After KB_WAIT_MS, kb_scroll(n), if n is still there.
    void kb_wait_scroll(QWidget* n);
    // Scrolls the page so that n's bottom edge is KB_GAP above the keyboard.
    void kb_scroll(QWidget* n);
    // Drops every button press in progress inside the page.
    void cancel_presses();
    // Reopens the keyboard on resume_fo, KB_WAIT_MS after the app came back.
    QCoro::Task<> kb_restore();
    // The focused single- or multi-line field, if any.
    QWidget* focused_text_field() const;

    // One frame: the fling and the keyboard check. Allocates nothing.
    void step(double dt);
    bool frame_running() const { return frames_.isActive(); }

    const TouchState& state() const { return st_; }

    // The text field that had focus when the app went to the background.
    QPointer<QWidget> resume_fo;
    // True while the announcement popup is open; drags then leave the page.
    std::function<bool()> announce_open;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Hook;
    friend class Hook;

    void hook(QWidget* w);
    void on_button_press(QAbstractButton* b);

    // Each returns whether the event went to a button within reach instead
    // (reach.h), and so is not the window's any more.
    bool on_touch(QWindow* window, QEvent* event);
    bool on_mouse(QWindow* window, QEvent* event);
    bool reach_press(QWindow* window, QPoint at);
    bool reach_release();
    void touch_down(QPointF at);
    void touch_drag(QPointF at, double vy, bool has_vy);
    void touch_up();
    void finish_tap(QWidget* press_fo, bool press_in_fo);

    double drag_speed(double dy, qint64 now) const;
    bool inside_focused_field(QPointF at) const;
    bool inside_page(QPointF at) const;
    int scroll_by(double& acc, int* moved = nullptr);
    void step_fling(double dt);
    void step_keyboard();

    void wake(int watch_frames = 0);
    void frame();

    Clock& clock_;
    KeyboardSource& keyboard_;
    QPointer<QWidget> window_;
    bool frame_timer_;
    Hook* hook_;
    QTimer frames_;
    qint64 last_frame_ms_ = 0;
    int watch_frames_ = 0;

    TouchState st_;
    QPointer<QScrollArea> cur_sc_;
    QPointer<QWidget> cur_sp_;
    QPointer<QAbstractButton> pressed_;
    QPointer<QAbstractButton> reached_; // pressed from beside it
    bool reaching_ = false;             // the current touch or press went to reached_
    bool finger_down_ = false;
    int finger_id_ = -1;
    QPointF last_pos_;
    qint64 last_move_ms_ = 0;
};

} // namespace zarnel::ui
