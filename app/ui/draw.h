#pragma once
// The drawn decorations of the dark surfaces (summary card, sign-in header)
// and the press motion of buttons.
#include "ui/box.h"

#include <QImage>
#include <QPolygonF>
#include <QSizeF>
#include <QWidget>

class QAbstractButton;
class QPainter;
class QVBoxLayout;

namespace zarnel::ui {

// 36 points of a rounded rectangle w × h with corner radius r, clockwise on
// screen (y down): the top-right, bottom-right, bottom-left and top-left
// quarter circles, 9 points each.
QPolygonF rounded_poly(double w, double h, double r);

// The face of the dark summary card, `size` in canvas units, on a painter
// whose coordinates are canvas units: the navy gradient, three yellow rings
// near the top-right corner clipped to the outline, and the outline. Paints
// nothing when either side is under 40.
void hero_draw(QPainter& p, QSizeF size);
// The background of the sign-in header, likewise: navy vertical gradient with
// square top and rounded bottom corners, and two faint discs, all inside the
// header's rectangle. Nothing when either side is under 40.
void auth_bg_draw(QPainter& p, QSizeF size);

// The dark summary card: its box style (NV1, radius 36 → 12, margin 30, its
// own deeper shadow), and its face drawn by hero_draw. The face is drawn once
// for each size and scale and kept as a picture: its wide anti-aliased rings
// cost more than the rest of a page's paint, and the card is painted again
// whenever something on it changes (a press of its buttons, every frame).
class HeroCard : public Panel {
    Q_OBJECT
public:
    explicit HeroCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const QImage& face();

    QImage face_;
    double face_scale_ = 0;
};

// Adds a summary card to `parent` (and to its layout, when it has one),
// expanding horizontally; returns the vertical box (spacing 12) inside it.
QVBoxLayout* hero(QWidget* parent);

// The header of the sign-in screens, painting auth_bg_draw at its size.
class AuthBackground : public QWidget {
    Q_OBJECT
public:
    explicit AuthBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The press motion: on press-down the button shrinks to 0.985 of its size in
// 0.08 s, on release it grows back to 1 in 0.14 s, about its centre.
//
// Widgets cannot be scaled, so while the button is pressed or still growing
// back it carries a graphics effect that draws the rendered button (its
// children included) scaled about its current centre; at rest the effect is
// removed and the button paints as usual. Nothing is asked of the button's
// own paintEvent, so any QAbstractButton works. A button that already has a
// graphics effect of its own keeps it: its scale is tracked (press_scale) but
// not drawn. Calling press_fx again on the same button does nothing.
void press_fx(QAbstractButton* b);
// The button's current press scale: 1 at rest, 0.985 fully pressed.
double press_scale(const QWidget* b);

inline constexpr double PRESS_SCALE = 0.985;
inline constexpr int PRESS_DOWN_MS = 80;
inline constexpr int PRESS_UP_MS = 140;

} // namespace zarnel::ui
