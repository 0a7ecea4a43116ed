#include "ui/touch.h"

#include "logic/clock.h"
#include "platform/keyboard.h"
#include "ui/kit.h"
#include "ui/reach.h"
#include "ui/style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QLineF>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTouchEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace zarnel::ui {

namespace {

// After a keyboard or window change, frames keep running this long (about
// half a second) so that a keyboard still sliding in is followed to its end.
constexpr int WATCH_FRAMES = 30;
// The id of the mouse when it stands in for a finger.
constexpr int MOUSE_ID = -2;

QPointF to_units(QPointF window_px) {
    return window_px / canvas_scale();
}

// A widget's rectangle on the screen, in canvas units.
QRectF screen_rect(const QWidget* w) {
    const QPointF top_left = to_units(QPointF(w->mapToGlobal(QPoint(0, 0))));
    return QRectF(top_left, QSizeF(w->size()) / canvas_scale());
}

// Qt keeps its own record of a press and takes it up again when the finger
// comes back over the button; a release away from the button ends it without
// a click. Sent to the button alone, so nothing else sees a stray release.
void end_press_record(QAbstractButton* b) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    static_cast<QObject*>(b)->event(&release);
}

} // namespace

bool is_text_field(const QObject* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// The per-widget part of the hook: focus on text fields, presses on buttons.
class Touch::Hook : public QObject {
public:
    explicit Hook(Touch* touch) : QObject(touch), touch_(touch) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && is_text_field(watched)) {
            touch_->kb_wait_scroll(static_cast<QWidget*>(watched));
        } else if (event->type() == QEvent::MouseButtonPress ||
                   event->type() == QEvent::MouseButtonDblClick) {
            // A quick second tap arrives as a double click only.
            auto* b = qobject_cast<QAbstractButton*>(watched);
            if (b && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                touch_->on_button_press(b);
        }
        return false;
    }

private:
    Touch* touch_;
};

Touch::Touch(TouchParts parts, QObject* parent)
    : QObject(parent), clock_(parts.clock), keyboard_(parts.keyboard), window_(parts.window),
      frame_timer_(parts.frame_timer), hook_(new Hook(this)) {
    // Frames run only while something moves: a fling, or a keyboard or window
    // change being followed. Both start from known events (the flick, the
    // input method's or the window's change), so an idle app never wakes up
    // sixty times a second for nothing, and a moving page loses no frame.
    frames_.setTimerType(Qt::PreciseTimer);
    frames_.setInterval(FRAME_MS);
    connect(&frames_, &QTimer::timeout, this, &Touch::frame);
    connect(&keyboard_, &KeyboardSource::changed, this, [this] { wake(WATCH_FRAMES); });
}

Touch::~Touch() = default;

void Touch::install() {
    qApp->installEventFilter(this);
    const QWidgetList shown = QApplication::allWidgets();
    for (QWidget* w : shown)
        if (w->testAttribute(Qt::WA_WState_Polished)) hook(w);
}

void Touch::set_page(QScrollArea* sc, QWidget* spacer) {
    cur_sc_ = sc;
    cur_sp_ = spacer;
    st_.fling = 0;
    st_.fling_acc = 0;
    if (spacer) spacer->setFixedHeight(px(st_.kb_h));
}

// ---------------------------------------------------------------- widget hook

void Touch::hook(QWidget* w) {
    // Touches need no pass-through here: the handler reads them at the window
    // before any widget, so a button that takes its press (Qt hands a widget
    // its touches as mouse presses, and passes on to its ancestors what it
    // ignores) never keeps the page from scrolling. Scroll areas keep their
    // own handling, and the modal dim layers keep swallowing presses, so they
    // still block the page beneath.
    if (is_text_field(w) || qobject_cast<QAbstractButton*>(w)) w->installEventFilter(hook_);
    // Only text fields take the focus by a tap. Qt would hand it to the
    // nearest ancestor that takes click focus (the scroll area, the window),
    // taking it from a focused field before the tap rule could keep it for a
    // tap close by. Tab focus stays, for the desktop's keyboard.
    if (!is_text_field(w) && (w->focusPolicy() & Qt::ClickFocus))
        w->setFocusPolicy((w->focusPolicy() & Qt::TabFocus) ? Qt::TabFocus : Qt::NoFocus);
}

void Touch::on_button_press(QAbstractButton* b) {
    if (!b->isEnabled()) return;
    pressed_ = b;
    const QString snd = b->property("snd").toString();
    kit_of(b).play(snd.isEmpty() ? QStringLiteral("tap") : snd);
}

// ---------------------------------------------------------------- raw input

bool Touch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Polish:
        if (watched->isWidgetType()) hook(static_cast<QWidget*>(watched));
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (watched->isWindowType()) return on_touch(static_cast<QWindow*>(watched), event);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (watched->isWindowType()) return on_mouse(static_cast<QWindow*>(watched), event);
        break;
    case QEvent::Resize:
        if (watched == window_) wake(WATCH_FRAMES);
        break;
    default:
        break;
    }
    return false;
}

bool Touch::on_touch(QWindow* window, QEvent* event) {
    auto* te = static_cast<QTouchEvent*>(event);
    if (event->type() == QEvent::TouchCancel) {
        finger_down_ = false;
        st_.touch_moved = true; // a cancelled touch presses nothing
        return reach_release();
    }
    bool reached = reaching_;
    const bool has_velocity = te->pointingDevice() && te->pointingDevice()->capabilities().testFlag(
                                                          QInputDevice::Capability::Velocity);
    for (const QEventPoint& p : te->points()) {
        const QPointF at = to_units(p.globalPosition());
        const bool mine = finger_down_ && p.id() == finger_id_;
        if (p.state() == QEventPoint::Pressed) {
            // Any finger going down starts a new touch; it is the one followed.
            finger_down_ = true;
            finger_id_ = p.id();
            touch_down(at);
            if (event->type() == QEvent::TouchBegin)
                reached = reach_press(window, p.position().toPoint());
        } else if (p.state() == QEventPoint::Updated && mine) {
            touch_drag(at, p.velocity().y() / canvas_scale(), has_velocity);
        } else if (p.state() == QEventPoint::Released && mine) {
            finger_down_ = false;
            touch_up();
            reach_release();
        }
    }
    return reached;
}

bool Touch::on_mouse(QWindow* window, QEvent* event) {
    auto* me = static_cast<QMouseEvent*>(event);
    // Presses that Qt made from a touch were already seen as that touch.
    if (me->source() != Qt::MouseEventNotSynthesized) return false;
    if (me->pointingDevice() &&
        me->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen)
        return false;
    const QPointF at = to_units(me->globalPosition());
    const bool mine = finger_down_ && finger_id_ == MOUSE_ID;
    if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
        finger_down_ = true;
        finger_id_ = MOUSE_ID;
        touch_down(at);
        return reach_press(window, me->position().toPoint());
    }
    if (event->type() == QEvent::MouseMove && mine && (me->buttons() & Qt::LeftButton)) {
        touch_drag(at, 0, false);
    } else if (event->type() == QEvent::MouseButtonRelease && mine &&
               me->button() == Qt::LeftButton) {
        finger_down_ = false;
        touch_up();
        return reach_release();
    }
    return false;
}

// ---------------------------------------------------------------- reach

namespace {

QWidget* widget_of(const QWindow* window) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) return w;
    return nullptr;
}

void send_mouse(QAbstractButton* b, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton;
    QMouseEvent e(type, at, b->mapTo(b->window(), at), b->mapToGlobal(at), Qt::LeftButton, held,
                  Qt::NoModifier);
    QApplication::sendEvent(b, &e);
}

} // namespace

// A press beside a small button is that button's: it is pressed at its
// middle, and the window never sees the press.
bool Touch::reach_press(QWindow* window, QPoint at) {
    reaching_ = false;
    QAbstractButton* b = button_within_reach(widget_of(window), at);
    if (!b) return false;
    reached_ = b;
    reaching_ = true;
    send_mouse(b, QEvent::MouseButtonPress, QRectF(b->rect()).center());
    return true;
}

// Lifted where it went down, it clicks; after a drag it lets go outside.
bool Touch::reach_release() {
    if (!reaching_) return false;
    reaching_ = false;
    if (QAbstractButton* b = reached_) {
        reached_ = nullptr;
        const QPointF at = st_.touch_moved ? QPointF(-1, -1) : QRectF(b->rect()).center();
        send_mouse(b, QEvent::MouseButtonRelease, at);
    }
    return true;
}

void Touch::touch_down(QPointF at) {
    st_.fling = 0;
    st_.drag_acc = 0;
    st_.touch_pos = at;
    st_.touch_moved = false;
    st_.press_fo = QApplication::focusWidget();
    st_.press_in_fo = is_text_field(st_.press_fo) && inside_focused_field(at);
    st_.touch_in_sc = cur_sc_ && !(announce_open && announce_open()) && inside_page(at);
    last_pos_ = at;
    last_move_ms_ = clock_.mono_ms();
}

void Touch::touch_drag(QPointF at, double vy, bool has_vy) {
    const qint64 now = clock_.mono_ms();
    const double dy = at.y() - last_pos_.y();
    if (!st_.touch_moved && QLineF(at, st_.touch_pos).length() > TAP_SLOP) {
        st_.touch_moved = true;
        if (st_.touch_in_sc) cancel_presses();
    }
    if (st_.touch_moved && st_.touch_in_sc && cur_sc_) {
        st_.drag_acc -= dy;
        scroll_by(st_.drag_acc);
    }
    st_.drag_v = has_vy ? vy : drag_speed(dy, now);
    st_.last_drag_ms = now;
    last_pos_ = at;
    last_move_ms_ = now;
}

// Devices that report no velocity: the speed since the previous event. Two
// events in the same millisecond keep the last speed.
double Touch::drag_speed(double dy, qint64 now) const {
    const qint64 ms = now - last_move_ms_;
    return ms > 0 ? dy * 1000.0 / double(ms) : st_.drag_v;
}

void Touch::touch_up() {
    if (!st_.touch_moved) {
        // Decided once the widgets have had the release too: some platforms
        // move the focus to a tapped field only when the finger lifts.
        QMetaObject::invokeMethod(
            this, [this, fo = st_.press_fo, in_fo = st_.press_in_fo] { finish_tap(fo, in_fo); },
            Qt::QueuedConnection);
        return;
    }
    const qint64 age = clock_.mono_ms() - st_.last_drag_ms;
    if (st_.touch_in_sc && age < FLICK_MAX_AGE_MS && std::abs(st_.drag_v) > FLICK_MIN_SPEED) {
        st_.fling = std::clamp(-st_.drag_v, -FLING_MAX, FLING_MAX);
        st_.fling_acc = 0;
        wake();
    }
}

// A tap on a button or on empty page lets the focused field go and the
// keyboard closes; a tap on another field has moved the focus there, and one
// on or near the field itself keeps it.
void Touch::finish_tap(QWidget* press_fo, bool press_in_fo) {
    QWidget* f = QApplication::focusWidget();
    if (!is_text_field(f) || f != press_fo || press_in_fo) return;
    f->clearFocus();
    keyboard_.close();
}

bool Touch::inside_focused_field(QPointF at) const {
    const QWidget* f = st_.press_fo;
    QRectF r = screen_rect(f);
    // The field together with what holds it: the row with the eye button, the
    // block of the code entry's boxes.
    if (const QWidget* holder = f->parentWidget()) r = r.united(screen_rect(holder));
    return r.adjusted(-FIELD_SLOP, -FIELD_SLOP, FIELD_SLOP, FIELD_SLOP).contains(at);
}

bool Touch::inside_page(QPointF at) const {
    return screen_rect(cur_sc_).contains(at);
}

// Moves the page by the whole window pixels in `acc` (canvas units) and keeps
// the fraction there. `moved`, when given, gets the pixels the page really
// moved (less at its ends); the return value is the step asked for.
int Touch::scroll_by(double& acc, int* moved) {
    const double scale = canvas_scale();
    const int step = int(acc * scale); // truncated towards zero
    acc -= step / scale;
    if (moved) *moved = 0;
    if (step == 0) return 0;
    QScrollBar* bar = cur_sc_->verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + step);
    if (moved) *moved = bar->value() - before;
    return step;
}

void Touch::cancel_presses() {
    if (!cur_sc_) return;
    const QList<QAbstractButton*> buttons = cur_sc_->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons) {
        if (!b->isEnabled() || !(b->isDown() || b == pressed_)) continue;
        b->setEnabled(false);
        b->setEnabled(true);
        end_press_record(b);
    }
}

// ---------------------------------------------------------------- frames

void Touch::step(double dt) {
    step_fling(dt);
    step_keyboard();
}

void Touch::step_fling(double dt) {
    if (st_.fling == 0) return;
    if (!cur_sc_) {
        st_.fling = 0; // its page is gone
        return;
    }
    st_.fling_acc += st_.fling * dt;
    int moved = 0;
    const int step = scroll_by(st_.fling_acc, &moved);
    st_.fling *= std::exp(-FLING_DECAY * dt);
    // Below the stop speed, or at the top or bottom of the page.
    if (std::abs(st_.fling) < FLING_STOP || (step != 0 && moved == 0)) st_.fling = 0;
}

void Touch::step_keyboard() {
    const double kh = kb_vp_height();
    if (std::abs(kh - st_.kb_h) <= KB_DEAD_BAND) return;
    st_.kb_h = kh;
    if (cur_sp_) cur_sp_->setFixedHeight(px(kh));
    QWidget* f = focused_text_field();
    if (f && kh > 0) kb_wait_scroll(f);
}

void Touch::wake(int watch_frames) {
    if (!frame_timer_) return;
    watch_frames_ = std::max(watch_frames_, watch_frames);
    if (frames_.isActive()) return;
    last_frame_ms_ = clock_.mono_ms();
    frames_.start();
}

void Touch::frame() {
    const qint64 now = clock_.mono_ms();
    const double dt = (now - last_frame_ms_) / 1000.0;
    last_frame_ms_ = now;
    step(dt);
    if (watch_frames_ > 0) --watch_frames_;
    if (st_.fling == 0 && watch_frames_ == 0) frames_.stop();
}

// ---------------------------------------------------------------- keyboard

double Touch::kb_vp_height() const {
    const int window_h = window_ ? window_->height() : 0;
    return window_h > 0 ? keyboard_units(keyboard_.height_px()) : 0;
}

QWidget* Touch::focused_text_field() const {
    QWidget* f = QApplication::focusWidget();
    // An inactive window still knows which of its widgets gets focus back.
    if (!f && window_) f = window_->focusWidget();
    return is_text_field(f) ? f : nullptr;
}

void Touch::kb_wait_scroll(QWidget* n) {
    if (!n) return;
    clock_.after(KB_WAIT_MS, n, [self = QPointer<Touch>(this), field = QPointer<QWidget>(n)] {
        if (self && field) self->kb_scroll(field);
    });
}

void Touch::kb_scroll(QWidget* n) {
    // A field outside the page (on a sheet above it) is not the page's to move.
    if (!n || !cur_sc_ || !cur_sc_->isAncestorOf(n)) return;
    const double limit = screen_rect(cur_sc_).bottom() - kb_vp_height() - KB_GAP;
    const double bottom = screen_rect(n).bottom();
    if (bottom <= limit) return;
    QScrollBar* bar = cur_sc_->verticalScrollBar();
    bar->setValue(bar->value() + int((bottom - limit) * canvas_scale()));
}

QCoro::Task<> Touch::kb_restore() {
    if (!resume_fo) co_return;
    QPointer<QWidget> n = resume_fo;
    resume_fo = nullptr;
    if (!co_await clock_.sleep(KB_WAIT_MS, this) || !n) co_return;
    // Focus switched off (a disabled code entry), or no longer on screen.
    if (n->focusPolicy() == Qt::NoFocus || !n->isEnabled() || !n->isVisible()) co_return;
    if (kb_vp_height() > 0 && n->hasFocus()) co_return;
    n->clearFocus();
    if (!co_await clock_.sleep(FRAME_MS, this) || !n) co_return;
    n->setFocus(Qt::OtherFocusReason);
    keyboard_.open();
}

} // namespace zarnel::ui
