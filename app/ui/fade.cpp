#include "ui/fade.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace zarnel::ui {

void fade_in(QWidget* w, int ms) {
    if (!w) return;
    // Replaces (and so deletes) any effect the widget had, an earlier fade's included.
    auto* fx = new QGraphicsOpacityEffect(w);
    fx->setOpacity(0.0);
    w->setGraphicsEffect(fx);
    auto* a = new QPropertyAnimation(fx, "opacity", fx);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(std::max(0, ms));
    // Once opaque the effect only costs: drop it, unless it was replaced meanwhile.
    // Queued: the animation is the effect's child and must not die inside its own signal.
    QObject::connect(
        a, &QPropertyAnimation::finished, w,
        [w, fx = QPointer<QGraphicsOpacityEffect>(fx)] {
            if (fx && w->graphicsEffect() == fx) w->setGraphicsEffect(nullptr);
        },
        Qt::QueuedConnection);
    a->start();
}

} // namespace zarnel::ui
