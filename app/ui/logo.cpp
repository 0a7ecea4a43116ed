#include "ui/logo.h"

#include "ui/style.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zarnel::ui {

namespace {

// The brand mark: a yellow rounded tile with an ink "Z" stroke.
QPixmap brand_mark(int side) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Y);
    p.drawRoundedRect(QRectF(0, 0, side, side), side * 0.26, side * 0.26);
    const double s = side / 100.0;
    QPainterPath z;
    z.moveTo(30 * s, 30 * s);
    z.lineTo(70 * s, 30 * s);
    z.lineTo(30 * s, 70 * s);
    z.lineTo(70 * s, 70 * s);
    p.setPen(QPen(DK, 10 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(z);
    return pm;
}

} // namespace

QWidget* logo(QWidget* parent, int size) {
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("logo"));
    const int side = std::max(1, px(size));
    const QPixmap packaged(QStringLiteral(":/img/logo.png"));
    l->setPixmap(packaged.isNull()
                     ? brand_mark(side)
                     : packaged.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    l->setFixedSize(side, side);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace zarnel::ui
