/*
 * Draws a turning arc over a faint full ring. A looping animation runs from show to hide, and each
 * of its steps asks for a repaint, so a hidden spinner costs no frames.
 */
#include "ui/spinner.h"

#include "ui/access.h"

#include <QPainter>

namespace zarnel::ui {

Spinner::Spinner(QWidget* parent, int size_units, QColor col, int stroke_units)
    : QWidget(parent), col_(col), size_units_(size_units), stroke_units_(stroke_units) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    decor(this); // the message beside it says what is going on
    setFixedSize(px(size_units), px(size_units));
    turn_.setStartValue(0.0);
    turn_.setEndValue(360.0);
    turn_.setDuration(SPIN_TURN_MS);
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::showEvent(QShowEvent*) {
    // Starting a running animation does nothing, so it is stopped first and each show begins at
    // 0°.
    turn_.stop();
    turn_.start();
}

void Spinner::hideEvent(QHideEvent*) {
    turn_.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    const double s = canvas_scale();
    const double w = stroke_units_ * s;
    // The pen is centred on the ring, so half a stroke lies outside it: size 60 and stroke 6 give
    // radius 24 and an outer edge at 27 of 30, before scaling.
    const double r = (size_units_ / 2.0 - stroke_units_) * s;
    if (r <= 0 || w <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(angle());
    QColor track = col_;
    track.setAlphaF(0.22f);
    const QRectF ring(-r, -r, 2 * r, 2 * r);
    p.setPen(QPen(track, w, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(ring);
    p.setPen(QPen(col_, w, Qt::SolidLine, Qt::FlatCap));
    // From 0° to 108° with y pointing down, i.e. clockwise on screen; Qt counts
    // arcs counter-clockwise, hence the negative span.
    p.drawArc(ring, 0, -108 * 16);
}

Spinner* spinner(QWidget* parent, int sz, QColor col, int w) {
    return new Spinner(parent, sz, col, w);
}

} // namespace zarnel::ui
