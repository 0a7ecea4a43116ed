#include "ui/spinner.h"

#include "ui/style.h"

#include <QPainter>
#include <QPainterPath>

namespace zarnel::ui {

Spinner::Spinner(QWidget* parent, int size_units, QColor col, int stroke_units)
    : QWidget(parent), col_(col), stroke_units_(stroke_units) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(px(size_units), px(size_units));
    turn_.setStartValue(0.0);
    turn_.setEndValue(360.0);
    turn_.setDuration(850);
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::showEvent(QShowEvent*) {
    if (turn_.state() != QAbstractAnimation::Running) turn_.start();
}

void Spinner::paintEvent(QPaintEvent*) {
    const double w = std::max(1, px(stroke_units_));
    const double r = width() / 2.0 - w;
    if (r <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(turn_.currentValue().toDouble());
    QColor track = col_;
    track.setAlphaF(0.22f);
    const QRectF ring(-r, -r, 2 * r, 2 * r);
    p.setPen(QPen(track, w, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(ring);
    p.setPen(QPen(col_, w, Qt::SolidLine, Qt::FlatCap));
    // Qt measures arcs counter-clockwise from 3 o'clock; a negative span runs clockwise.
    p.drawArc(ring, 0, -108 * 16);
}

Spinner* spinner(QWidget* parent, int sz, QColor col, int w) {
    return new Spinner(parent, sz, col, w);
}

} // namespace zarnel::ui
