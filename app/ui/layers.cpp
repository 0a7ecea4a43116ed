/*
 * Paints a modal backdrop and its card, with no layout between them: the backdrop's resize
 * re-centres the cards that are its direct children.
 */
#include "ui/layers.h"

#include "ui/access.h"
#include "ui/style.h"

#include <QPainter>

namespace zarnel::ui {

DimLayer::DimLayer(double alpha, QWidget* parent) : QWidget(parent), alpha_(alpha) {
    // Keeps mouse events the handlers here don't take, such as moves, from reaching the parent.
    setAttribute(Qt::WA_NoMousePropagation);
    modal(this);
}

void DimLayer::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), ink(alpha_));
}

void DimLayer::resizeEvent(QResizeEvent*) {
    for (auto* card : findChildren<WhiteCard*>(QString(), Qt::FindDirectChildrenOnly))
        card->centre();
}

WhiteCard::WhiteCard(QWidget* parent, int radius_units)
    : QWidget(parent), radius_units_(radius_units) {}

void WhiteCard::centre(double scale) {
    if (!parentWidget()) return;
    // A 300 × 200 hint with no minimum, at scale 0.5 in a 400 × 600 parent, gives 150 × 100 at
    // (124, 249).
    const QSize s = sizeHint().expandedTo(minimumSize()) * scale;
    setGeometry(QRect(parentWidget()->rect().center() - QPoint(s.width() / 2, s.height() / 2), s));
}

void WhiteCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()), px(radius_units_), px(radius_units_));
}

} // namespace zarnel::ui
