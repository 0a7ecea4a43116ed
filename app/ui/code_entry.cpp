#include "ui/code_entry.h"

#include "i18n/lang.h"
#include "logic/clock.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/kit.h"
#include "ui/style.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace zarnel::ui {

namespace {

// A rotated or scaled box needs this much room beyond its own rectangle
// (2° and 4 % of a 70 × 96 box come to about 2 units).
constexpr int MOTION_ROOM = 3;

QString ascii_digits(const QString& s) {
    QString out;
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
    return out;
}

void take_focus(QLineEdit* le) {
    le->setFocus(Qt::OtherFocusReason);
    if (!le->hasFocus()) return;
    kit_of(le).open_keyboard();
}

bool focus_allowed(const QLineEdit* le) {
    return le->focusPolicy() != Qt::NoFocus;
}

BoxStyle box_style(const QString& mode, bool filled, bool current) {
    if (mode == QLatin1String("ok")) return sb(GRL, 24, 0, GR);
    if (mode == QLatin1String("bad")) return sb(RDL, 24, 0, RD);
    if (filled) return sb(YL, 24, 0, Y);
    if (current) return sb(Qt::white, 24, 0, Y);
    return sb(FILL, 24, 0);
}

void repaint(const OtpEdit* le, const std::array<QPointer<Panel>, OTP_LEN>& boxes,
             const OtpState& st) {
    const QString t = le->text();
    const bool focused = le->hasFocus();
    for (int i = 0; i < OTP_LEN; ++i) {
        Panel* box = boxes[i];
        if (!box) continue;
        const bool filled = i < t.size();
        const bool current = i == t.size() && focused;
        box->set_box(box_style(st.mode, filled, current));
        if (QLabel* digit = otp_digit(box)) digit->setText(filled ? QString(t[i]) : QString());
    }
}

Panel* digit_box(QWidget* row) {
    auto* box = new Panel(row, box_style(QStringLiteral("idle"), false, false));
    box->setFixedSize(px(70), px(96));
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    // The digit fills the box and centres itself, so a new digit needs no
    // new layout.
    Label* digit = tl(nullptr, QString(), st::display);
    digit->setAlignment(Qt::AlignCenter);
    l->addWidget(digit);
    ig(box);
    box->setGraphicsEffect(new BoxMotion(box));
    return box;
}

BoxMotion* motion_of(Panel* box) {
    return box ? qobject_cast<BoxMotion*>(box->graphicsEffect()) : nullptr;
}

// One member edit, in the order the rules go: busy undoes it, anything but
// 0-9 is dropped, six digits complete the code.
void on_edit(const Otp& o, const std::function<void(const QString&)>& on_done,
             const QString& typed) {
    OtpEdit* le = o.le;
    OtpState& st = *o.st;
    if (st.busy) {
        le->setText(st.txt);
        le->end(false);
        return;
    }
    const QString digits = ascii_digits(typed);
    if (digits != typed) {
        le->setText(digits);
        le->end(false);
    }
    st.txt = digits;
    st.mode = QStringLiteral("idle");
    o.refresh();
    if (digits.size() != OTP_LEN) return;
    kit_of(le).play(QStringLiteral("pop"));
    if (!on_done) return;
    // The entry is still inside its own edit here; the callback may leave the
    // page, so it runs once the edit is over (no time passes). An edit that
    // undid the code meanwhile cancels it.
    QMetaObject::invokeMethod(
        qApp,
        [le = QPointer<OtpEdit>(le), st = o.st, on_done, digits] {
            if (le && st->txt == digits) on_done(digits);
        },
        Qt::QueuedConnection);
}

} // namespace

// ---------------------------------------------------------------- OtpEdit

void OtpEdit::put_back(const QString& digits) {
    const QString kept = ascii_digits(digits);
    if (kept.size() >= OTP_LEN) return;
    setText(kept);
    end(false);
    emit digits_put_back();
}

OtpEdit::OtpEdit(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("otp_entry"));
    setMaxLength(OTP_LEN);
    setInputMethodHints(Qt::ImhDigitsOnly);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setFrame(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // It draws nothing, so the caret's blink would only repaint the boxes.
    setUpdatesEnabled(false);
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
        if (cursorPosition() != text().size()) end(false);
    });
    connect(this, &QLineEdit::selectionChanged, this, [this] {
        if (hasSelectedText()) end(false);
    });
}

void OtpEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    emit focus_changed();
}

void OtpEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    emit focus_changed();
}

// ---------------------------------------------------------------- BoxMotion

void BoxMotion::set_angle(qreal degrees) {
    if (angle_ == degrees) return;
    angle_ = degrees;
    update();
    emit moved();
}

void BoxMotion::set_scale(qreal s) {
    if (scale_ == s) return;
    scale_ = s;
    update();
    emit moved();
}

void BoxMotion::play(const QByteArray& property, const std::vector<std::pair<qreal, int>>& steps) {
    if (motion_) motion_->stop();
    auto* group = new QSequentialAnimationGroup(this);
    for (const auto& [target, ms] : steps) {
        auto* a = new QPropertyAnimation(this, property, group);
        a->setEndValue(target);
        a->setDuration(ms);
        group->addAnimation(a);
    }
    motion_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

QRectF BoxMotion::boundingRectFor(const QRectF& rect) const {
    const qreal room = px(MOTION_ROOM);
    return rect.adjusted(-room, -room, room, room);
}

void BoxMotion::draw(QPainter* painter) {
    if (angle_ == 0 && scale_ == 1) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    // The transparent border lets the smooth transform soften the edges.
    const QPixmap pm =
        sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToTransparentBorder);
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->rotate(angle_);
    painter->scale(scale_, scale_);
    painter->translate(-centre);
    painter->drawPixmap(offset, pm);
    painter->restore();
}

// ---------------------------------------------------------------- the entry

QLabel* otp_digit(const Panel* box) {
    return box ? box->findChild<QLabel*>() : nullptr;
}

Otp otp_input(QWidget* parent, std::function<void(const QString&)> on_done, const QString& name) {
    Otp o;
    o.st = std::make_shared<OtpState>();
    Box* wrap = vb(parent, 14);
    wrap->setObjectName(QStringLiteral("otp"));
    o.wrap = wrap;

    auto* holder = new QWidget(wrap);
    wrap->lay()->addWidget(holder);
    auto* stack = new QGridLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);

    Box* row = hb(nullptr, 8);
    row->lay()->setContentsMargins(px(MOTION_ROOM), px(MOTION_ROOM), px(MOTION_ROOM),
                                   px(MOTION_ROOM));
    stack->addWidget(row, 0, 0, Qt::AlignCenter);
    // One text field is read, not six boxes.
    decor(row);
    for (int i = 0; i < OTP_LEN; ++i) {
        Panel* box = digit_box(row);
        box->setObjectName(QStringLiteral("otp_box_%1").arg(i));
        row->lay()->addWidget(box);
        o.boxes[i] = box;
    }

    // Over the row and covering it, so a tap on any box focuses the entry.
    auto* le = new OtpEdit(holder);
    le->setAccessibleName(i18n::T(name));
    stack->addWidget(le, 0, 0);
    le->raise();
    o.le = le;

    o.refresh = [le = o.le, boxes = o.boxes, st = o.st] {
        if (le) repaint(le, boxes, *st);
    };
    QObject::connect(le, &OtpEdit::focus_changed, le, o.refresh);
    QObject::connect(le, &OtpEdit::digits_put_back, le, [o] {
        if (!o.le) return;
        o.st->txt = o.le->text();
        o.refresh();
    });
    QObject::connect(
        le, &QLineEdit::textEdited, le,
        [o, on_done = std::move(on_done)](const QString& typed) { on_edit(o, on_done, typed); });
    o.refresh();
    return o;
}

void otp_enable(const Otp& o, bool on) {
    if (!o.le) return;
    o.le->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    if (!on && o.le->hasFocus()) o.le->clearFocus();
    o.refresh();
}

void otp_focus(const Otp& o) {
    OtpEdit* le = o.le;
    if (!le || !focus_allowed(le)) return;
    if (!le->hasFocus()) {
        take_focus(le);
        return;
    }
    if (kit_of(le).keyboard_height() > 0) return;
    // The member closed the keyboard: only a fresh focus brings it back.
    le->clearFocus();
    kit_of(le).clock().after(OTP_FRAME_MS, le, [le = QPointer<OtpEdit>(le)] {
        if (le && focus_allowed(le)) take_focus(le);
    });
}

QCoro::Task<> otp_set(Otp o, QString mode) {
    if (!o.le || !o.st) co_return;
    o.st->mode = mode;
    o.refresh();
    if (mode == QLatin1String("ok")) {
        kit_of(o.le).play(QStringLiteral("ok"));
        for (Panel* box : o.boxes)
            if (BoxMotion* m = motion_of(box)) m->play("scale", {{1.04, 120}, {1.0, 140}});
        co_return;
    }
    if (mode != QLatin1String("bad")) co_return;
    kit_of(o.le).play(QStringLiteral("err"));
    for (Panel* box : o.boxes)
        if (BoxMotion* m = motion_of(box))
            m->play("angle", {{-2.0, 50}, {2.0, 80}, {-1.0, 70}, {0.0, 50}});

    // The entry's wait: it ends with the entry.
    const QPointer<OtpEdit> le = o.le;
    if (!co_await kit_of(le).clock().sleep(OTP_CLEAR_MS, le.data()) || !le) co_return;
    le->setText(QString());
    o.st->txt.clear();
    o.st->busy = false;
    o.st->mode = QStringLiteral("idle");
    o.refresh();
    // The keyboard comes back for the next try, and a screen reader says the
    // entry again: it is empty and waits for a new code.
    if (!le->hasFocus() && focus_allowed(le)) take_focus(le);
    move_reader(le);
}

} // namespace zarnel::ui
