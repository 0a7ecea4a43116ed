#pragma once
// Box styles: the background of a panel, button, field or tile, painted by
// the widget itself (exact radius, border and soft shadow, cached).
#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QWidget>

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

// A widget that paints a box style behind its children; its contents margins
// follow the style's inner margin.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr, BoxStyle style = {});
    const BoxStyle& box() const { return style_; }
    void set_box(const BoxStyle& style);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    BoxStyle style_;
};

} // namespace zarnel::ui
