#include "ui/fade.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

namespace zarnel::ui {

void fade_in(QWidget* w, int ms) {
    auto* fx = new QGraphicsOpacityEffect(w);
    fx->setOpacity(0.0);
    w->setGraphicsEffect(fx);
    auto* a = new QPropertyAnimation(fx, "opacity", w);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(ms);
    // Once opaque the effect only costs: drop it.
    QObject::connect(a, &QPropertyAnimation::finished, w, [w] { w->setGraphicsEffect(nullptr); });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace zarnel::ui
