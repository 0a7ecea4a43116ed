#include "ui/reach.h"

#include "ui/style.h"
#include "ui/touch.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QWidget>
#include <cmath>
#include <limits>

namespace zarnel::ui {

namespace {

// The part of `w`'s window where it can be seen: inside the viewports of
// the scroll areas that hold it. (Its reach may go beyond its row or card.)
QRect showable_rect(const QWidget* w, const QWidget* window) {
    QRect clip = window->rect();
    for (const QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(a->parentWidget());
        if (area && area->viewport() == a) clip &= QRect(a->mapTo(window, QPoint(0, 0)), a->size());
    }
    return clip;
}

// `r` grown to at least `min` pixels each way, about its centre.
QRect grown(const QRect& r, int min) {
    const int dx = std::max(0, min - r.width()), dy = std::max(0, min - r.height());
    return r.adjusted(-dx / 2, -dy / 2, dx - dx / 2, dy - dy / 2);
}

double distance(const QRect& r, QPoint p) {
    const int dx = std::max({r.left() - p.x(), 0, p.x() - r.right()});
    const int dy = std::max({r.top() - p.y(), 0, p.y() - r.bottom()});
    return std::hypot(dx, dy);
}

// The window's direct child holding `w`: the frame, a sheet, an overlay.
QWidget* layer_of(QWidget* w, const QWidget* window) {
    while (w && w->parentWidget() != window)
        w = w->parentWidget();
    return w;
}

bool takes_presses(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || is_text_field(w);
}

} // namespace

QAbstractButton* button_within_reach(QWidget* window, QPoint at) {
    QWidget* hit = window ? window->childAt(at) : nullptr;
    if (!hit) return nullptr;
    for (const QWidget* w = hit; w && w != window; w = w->parentWidget())
        if (takes_presses(w)) return nullptr;
    QWidget* layer = layer_of(hit, window);
    if (!layer) return nullptr;
    const int min = int(std::lround(TOUCH_MIN * canvas_scale()));
    QAbstractButton* nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    for (QAbstractButton* b : layer->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || !b->isEnabled() || b->width() <= 0 || b->height() <= 0) continue;
        const QRect face(b->mapTo(window, QPoint(0, 0)), b->size());
        if (!(grown(face, min) & showable_rect(b, window)).contains(at)) continue;
        if (const double d = distance(face, at); d < best) {
            best = d;
            nearest = b;
        }
    }
    return nearest;
}

} // namespace zarnel::ui
