#pragma once
// Box styles: the background of a panel, button, field or tile, painted by
// the widget itself (exact radius, border and soft shadow, cached).
#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace zarnel::ui {

// All lengths in canvas units.
struct BoxStyle {
    QColor bg;
    int radius = 0;
    QMargins pad;
    int border_w = 0;
    QColor border{0, 0, 0, 0};
    QColor shadow{0, 0, 0, 0};
    int shadow_size = 0;
    QPoint shadow_offset;
};

// The radius rule: under 40 → × 0.32 rounded; 40 and more unchanged.
int radius_rule(int rad);

// A fresh style: background `col`, radius by the rule, inner margin `pad`,
// a 1-unit border when `border` has any opacity (whatever `bw` asks), and the
// soft shadow when `shadow`.
BoxStyle sb(const QColor& col, int rad = 24, int pad = 0, const QColor& border = QColor(0, 0, 0, 0),
            int bw = 2, bool shadow = false);
// Exact radius, no margin, no shadow; a border of `bw` only when bw > 0 and
// `border` is not fully transparent.
BoxStyle sbx(const QColor& col, int rad, const QColor& border = QColor(0, 0, 0, 0), int bw = 0);

// Painting a box style, for widgets that paint their own (buttons, tiles).
// `r` is the box in the painter's pixels; fill and border lie inside it, the
// border inset from its edge. The shadow is painted apart (paint_box_shadow).
void paint_box(QPainter& p, const QRectF& r, const BoxStyle& s);
// Whether the style casts a shadow at all.
bool has_shadow(const BoxStyle& s);
// How far the shadow of `s` reaches past each side of its box, in pixels.
QMargins shadow_reach(const BoxStyle& s);
// How far the soft shadow of cards reaches past their top or bottom, at most, in units.
int soft_shadow_reach();
// The shadow of a box at `r` (pixels): the box's rounded shape moved by the
// offset, in the shadow colour, fading linearly to nothing over the shadow
// size. Drawn from a nine-patch cached per radius, size, colour and pixel
// ratio, so a shadow costs nine image copies whatever the box's size.
void paint_box_shadow(QPainter& p, const QRectF& r, const BoxStyle& s, qreal dpr = 1.0);

// The shadow of a box-styled widget. A widget cannot paint outside its own
// rectangle, and making room for the shadow inside it would shift the box
// against its neighbours in a layout; so the shadow is a separate widget: a
// sibling of its owner, kept just beneath it in the stacking order, on the
// owner's rectangle grown by shadow_reach(), moving, showing and hiding with
// it. It ignores touches and is not part of any layout; the owner's parent
// clips it like any child. Fade or hide a shadowed widget through its parent
// (or drop the shadow with set_style) so the shadow goes with it.
class BoxShadow : public QWidget {
    Q_OBJECT
public:
    // `owner` must be a child widget; the shadow attaches to its parent.
    explicit BoxShadow(QWidget* owner, const BoxStyle& style = {});
    void set_style(const BoxStyle& style);
    QWidget* owner() const { return owner_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QRect wanted() const;
    void follow();
    void mirror_visibility();

    QPointer<QWidget> owner_;
    BoxStyle style_;
};

// A widget that paints a box style behind its children; its contents margins
// follow the style's inner margin (re-applied when the canvas scale changes).
// Its shadow, when the style has one, is a BoxShadow beneath it.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr, BoxStyle style = {});
    ~Panel() override;
    const BoxStyle& box() const { return style_; }
    void set_box(const BoxStyle& style);
    BoxShadow* shadow() const { return shadow_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void apply_margins();

    BoxStyle style_;
    QPointer<BoxShadow> shadow_;
    double margins_scale_ = 0;
};

} // namespace zarnel::ui
