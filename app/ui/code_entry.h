#pragma once
// The six-digit code entry: six boxes over one hidden text entry that takes
// the typing. The widget owns the typing, the filtering, the look of the
// boxes and the success and failure motions; the caller owns the check of a
// complete code and reports its outcome with otp_set.
//
// Caller protocol: on `on_done`, set `st->busy`, check the code; on success
// otp_set(o, "ok") and move on; on failure show the error and
// otp_set(o, "bad"), which clears the boxes and lifts `busy` 0.6 s later.
//
// Waits run on the clock of the entry's kit (kit.h), so tests move time by
// hand; its sounds ("pop", "ok", "err") and the keyboard are the kit's too.
#include "ui/box.h"

#include <QAbstractAnimation>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

class QLabel;

namespace zarnel::ui {

inline constexpr int OTP_LEN = 6;
// From a refused code to the cleared boxes.
inline constexpr int OTP_CLEAR_MS = 600;
// "One frame" between releasing and retaking the focus.
inline constexpr int OTP_FRAME_MS = 16;

struct OtpState {
    // "idle" (typing), "ok" (accepted) or "bad" (refused).
    QString mode = QStringLiteral("idle");
    // Set by the caller while it checks a code; every edit is undone meanwhile.
    bool busy = false;
    // The digits last accepted, put back when an edit is undone.
    QString txt;
};

// The hidden entry: draws nothing, so the boxes beneath show through; its
// caret always stays at the end and it never selects.
class OtpEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit OtpEdit(QWidget* parent = nullptr);
    // Puts back the digits a redraw of the page kept, sending nothing. A
    // complete code is not put back: it was sent when it was typed.
    void put_back(const QString& digits);

signals:
    void focus_changed();
    void digits_put_back();

protected:
    void paintEvent(QPaintEvent*) override {}
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// Draws its widget turned and scaled about the widget's centre (widgets have
// no transform of their own). Identity costs nothing: the widget paints as is.
class BoxMotion : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(qreal angle READ angle WRITE set_angle NOTIFY moved)
    Q_PROPERTY(qreal scale READ scale WRITE set_scale NOTIFY moved)
public:
    using QGraphicsEffect::QGraphicsEffect;
    qreal angle() const { return angle_; }
    qreal scale() const { return scale_; }
    void set_angle(qreal degrees);
    void set_scale(qreal s);
    // Runs `property` through `steps` (target value, milliseconds), one after
    // the other from the current value; stops a motion already running.
    void play(const QByteArray& property, const std::vector<std::pair<qreal, int>>& steps);
    bool playing() const { return motion_ != nullptr; }

signals:
    void moved();

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    qreal angle_ = 0;
    qreal scale_ = 1;
    QPointer<QAbstractAnimation> motion_;
};

// The record otp_input returns. A cheap handle: every widget is held weakly,
// so a handle that outlives its page is harmless; `st` is shared with the
// widget's own handlers.
struct Otp {
    QPointer<OtpEdit> le;
    std::array<QPointer<Panel>, OTP_LEN> boxes;
    std::shared_ptr<OtpState> st;
    // Repaints the boxes from the entry's text, its focus and `st`.
    std::function<void()> refresh;
    QPointer<QWidget> wrap;
};

// The label showing a box's digit.
QLabel* otp_digit(const Panel* box);

// Appends the entry to `parent`. `on_done` gets the six digits each time the
// member's own input completes them, as soon as the entry has finished that
// edit (the next turn of the event loop; no time passes), so it may leave the
// page.
// A screen reader calls the entry `name` (a translation key: the page's
// instruction) and reads it as one text field.
Otp otp_input(QWidget* parent, std::function<void(const QString&)> on_done,
              const QString& name = {});
// Off: the entry cannot take focus (taps do nothing) and drops it if it has it.
void otp_enable(const Otp& o, bool on);
// Focuses the entry so that the numeric keyboard shows; with focus but the
// keyboard closed, drops the focus and retakes it one frame later.
void otp_focus(const Otp& o);
// Reports an outcome: sets the mode, repaints and runs its motion. For "bad"
// the task ends once the boxes have been cleared (or the entry is gone).
QCoro::Task<> otp_set(Otp o, QString mode);

} // namespace zarnel::ui
