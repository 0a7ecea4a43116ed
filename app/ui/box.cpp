/*
 * Turns a BoxStyle into pixels: fill and border are painted as paths, the shadow as a nine-patch
 * kept in the pixmap cache. Styles hold canvas units, and px() converts them when painting or
 * setting margins. Panel keeps a style, applies its pad as contents margins and creates a
 * BoxShadow the first time a style casts a shadow. That shadow is a sibling of its owner, so it
 * watches the owner through an event filter: follow() sets its place and stacking,
 * mirror_visibility() decides whether it shows.
 */
#include "ui/box.h"

#include "ui/access.h"
#include "ui/style.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <algorithm>
#include <cmath>

namespace zarnel::ui {

namespace {

// The soft shadow of white cards and sheets.
constexpr double SOFT_SHADOW_ALPHA = 0.06;
constexpr int SOFT_SHADOW_SIZE = 8;
constexpr QPoint SOFT_SHADOW_OFFSET{0, 2};

bool visible_colour(const QColor& c) {
    return c.isValid() && c.alpha() > 0;
}

// Caps the radius at half the shorter side: a 100 x 40 box asking for 30 gets 20. The rectangle
// must not have a negative side, since std::clamp needs its lower bound to be no greater than its
// upper one.
double clamped_radius(const QRectF& r, double radius) {
    return std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
}

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath path;
    const double rad = clamped_radius(r, radius);
    path.addRoundedRect(r, rad, rad);
    return path;
}

// Distance from `p` to the outside of a rounded rectangle (negative inside).
double rounded_rect_distance(QPointF p, const QRectF& r, double radius) {
    // qx and qy measure how far the point lies beyond the box shrunk by the radius. For a box from
    // 0 to 21 with radius 10, the point (24.5, 10.5) gives qx = 14 - 0.5 = 13.5 and qy = -0.5, so
    // the result is 13.5 - 10 = 3.5, its distance past the right edge.
    const double qx = std::abs(p.x() - r.center().x()) - (r.width() / 2 - radius);
    const double qy = std::abs(p.y() - r.center().y()) - (r.height() / 2 - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// A nine-patch of the shadow of a box with corner radius `rad` and fade
// `size` (both device pixels): corners of rad + size, a 1-pixel middle.
QPixmap shadow_patch(int rad, int size, const QColor& col, qreal dpr) {
    // The key names everything the picture depends on, the colour's alpha included; a new input to
    // the drawing must be added here, or boxes would share a wrong patch.
    const QString key = QStringLiteral("zarnel-shadow:%1:%2:%3:%4")
                            .arg(rad)
                            .arg(size)
                            .arg(col.rgba(), 0, 16)
                            .arg(dpr);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    // With rad 10 and size 8 the patch is 37 pixels wide: a 21-pixel box with 8 pixels of fade on
    // each side.
    const int side = 2 * (rad + size) + 1;
    const QRectF box(size, size, 2 * rad + 1, 2 * rad + 1);
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double d = rounded_rect_distance(QPointF(x + 0.5, y + 0.5), box, rad);
            // With size 8, a pixel 2 outside the box keeps 1 - 2/8 = 0.75 of the colour's alpha.
            // Size 0 is handled apart, as a hard edge, to avoid dividing by zero.
            const double fade = size > 0 ? 1.0 - d / size : (d <= 0 ? 1.0 : 0.0);
            const double a = std::clamp(d <= 0 ? 1.0 : fade, 0.0, 1.0) * col.alphaF();
            line[x] = qPremultiply(qRgba(col.red(), col.green(), col.blue(), int(a * 255 + 0.5)));
        }
    }
    QPixmap pm = QPixmap::fromImage(img);
    pm.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pm);
    return pm;
}

// Draws `pm` (a nine-patch whose corners are `corner` device pixels) over
// `target`, stretching only its middle row and column.
void draw_nine_patch(QPainter& p, const QRectF& target, const QPixmap& pm, int corner) {
    const qreal dpr = pm.devicePixelRatio();
    // Corners shrink when the target is too small to hold two of them; the middle strip then has
    // no width or height and is skipped below.
    const double c = std::min({corner / dpr, target.width() / 2, target.height() / 2});
    // Taken from the width but used for both axes, so the patch must be square.
    const double sw = pm.width() - 2.0 * corner;
    const double xs[] = {target.left(), target.left() + c, target.right() - c, target.right()};
    const double ys[] = {target.top(), target.top() + c, target.bottom() - c, target.bottom()};
    const double sx[] = {0, double(corner), corner + sw, double(pm.width())};
    const double sy[] = {0, double(corner), corner + sw, double(pm.height())};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const QRectF dst(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
            if (dst.width() <= 0 || dst.height() <= 0) continue;
            p.drawPixmap(dst, pm,
                         QRectF(QPointF(sx[col], sy[row]), QPointF(sx[col + 1], sy[row + 1])));
        }
}

} // namespace

int radius_rule(int rad) {
    // 24 becomes 7.68 and so 8, and 39 becomes 12, while 40 stays 40: the result jumps at the
    // limit.
    if (rad >= 40) return rad;
    return std::max(0, int(std::lround(rad * 0.32)));
}

BoxStyle sb(const QColor& col, int rad, int pad, const QColor& border, int /*bw: always 1*/,
            bool shadow) {
    BoxStyle s;
    s.bg = col;
    s.radius = radius_rule(rad);
    s.pad = QMargins(pad, pad, pad, pad);
    if (visible_colour(border)) {
        s.border_w = 1;
        s.border = border;
    }
    if (shadow) {
        s.shadow = ink(SOFT_SHADOW_ALPHA);
        s.shadow_size = SOFT_SHADOW_SIZE;
        s.shadow_offset = SOFT_SHADOW_OFFSET;
    }
    return s;
}

BoxStyle sbx(const QColor& col, int rad, const QColor& border, int bw) {
    BoxStyle s;
    s.bg = col;
    s.radius = std::max(0, rad);
    if (bw > 0 && visible_colour(border)) {
        s.border_w = bw;
        s.border = border;
    }
    return s;
}

void paint_box(QPainter& p, const QRectF& r, const BoxStyle& s) {
    if (r.isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double rad = clamped_radius(r, px(s.radius));
    const bool bordered = s.border_w > 0 && visible_colour(s.border);
    if (!bordered) {
        if (visible_colour(s.bg)) p.fillPath(rounded(r, rad), s.bg);
        p.restore();
        return;
    }
    // At least one pixel, so that a thin border survives a small scale, and at most half the
    // shorter side: the huge radius makes clamped_radius return exactly that half. The inner
    // rectangle thus never turns inside out.
    const double bw = std::min(double(std::max(1, px(s.border_w))), clamped_radius(r, 1e9));
    const QRectF inner_rect = r.adjusted(bw, bw, -bw, -bw);
    const QPainterPath outer = rounded(r, rad);
    // Taking the border's width off the radius keeps the ring equally thick round the corners:
    // radius 10 with a border of 2 gives 8 inside.
    const QPainterPath inner = rounded(inner_rect, std::max(0.0, rad - bw));
    // An opaque fill goes under the whole box (no seam at the border's inner
    // edge); a translucent one only inside the border, so it does not tint it.
    if (visible_colour(s.bg)) p.fillPath(s.bg.alpha() == 255 ? outer : inner, s.bg);
    // Under the odd-even rule the area inside both paths counts twice and stays empty, leaving
    // just the ring between them.
    QPainterPath ring = outer;
    ring.addPath(inner);
    ring.setFillRule(Qt::OddEvenFill);
    p.fillPath(ring, s.border);
    p.restore();
}

bool has_shadow(const BoxStyle& s) {
    return visible_colour(s.shadow) && (s.shadow_size > 0 || !s.shadow_offset.isNull());
}

QMargins shadow_reach(const BoxStyle& s) {
    if (!has_shadow(s)) return {};
    const int size = px(s.shadow_size);
    const int dx = px(s.shadow_offset.x());
    const int dy = px(s.shadow_offset.y());
    // The offset takes from one side what it adds to the other: size 8 with offset (0, 2) at scale
    // 1 reaches 8 left, 6 up, 8 right and 10 down.
    return QMargins(std::max(0, size - dx), std::max(0, size - dy), std::max(0, size + dx),
                    std::max(0, size + dy));
}

int soft_shadow_reach() {
    return SOFT_SHADOW_SIZE + std::abs(SOFT_SHADOW_OFFSET.y());
}

void paint_box_shadow(QPainter& p, const QRectF& r, const BoxStyle& s, qreal dpr) {
    if (!has_shadow(s) || r.isEmpty()) return;
    const double size = px(s.shadow_size);
    const double rad = clamped_radius(r, px(s.radius));
    const int rad_dev = int(std::floor(rad * dpr));
    const int size_dev = int(std::lround(size * dpr));
    const QPixmap patch = shadow_patch(rad_dev, size_dev, s.shadow, dpr);
    // The patch includes its fade, so the target is the moved box grown by the shadow size on all
    // sides.
    const QRectF target = r.translated(px(s.shadow_offset.x()), px(s.shadow_offset.y()))
                              .adjusted(-size, -size, size, size);
    draw_nine_patch(p, target, patch, rad_dev + size_dev);
}

// --- BoxShadow ---

BoxShadow::BoxShadow(QWidget* owner, const BoxStyle& style)
    : QWidget(owner ? owner->parentWidget() : nullptr), owner_(owner), style_(style) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Drawn beneath its owner: a touch on it belongs to the owner.
    decor(this);
    hide();
    if (!owner) return;
    owner->installEventFilter(this);
    // A sibling is not deleted along with its owner, so the shadow removes itself; deleteLater
    // puts that off until the owner's destruction is over.
    connect(owner, &QObject::destroyed, this, [this] {
        hide();
        deleteLater();
    });
    follow();
    mirror_visibility();
}

void BoxShadow::set_style(const BoxStyle& style) {
    // The style goes in first, because wanted() and mirror_visibility() both read it. The update()
    // covers a change of colour that leaves the geometry as it was.
    style_ = style;
    follow();
    mirror_visibility();
    update();
}

QRect BoxShadow::wanted() const {
    if (!owner_) return {};
    return owner_->geometry().marginsAdded(shadow_reach(style_));
}

void BoxShadow::follow() {
    if (!owner_ || !parentWidget()) return;
    const QRect want = wanted();
    // Setting the geometry can bring moveEvent and resizeEvent, which call follow() again; they
    // stop once the geometry matches wanted().
    if (geometry() != want) setGeometry(want);
    stackUnder(owner_);
}

void BoxShadow::mirror_visibility() {
    // isHidden() reads the owner's own flag rather than its visibility on screen, so the shadow is
    // readied even while their common parent is not yet shown.
    const bool want = owner_ && parentWidget() && owner_->parentWidget() == parentWidget() &&
                      !owner_->isHidden() && has_shadow(style_);
    if (want != !isHidden()) setVisible(want);
}

bool BoxShadow::eventFilter(QObject* watched, QEvent* e) {
    if (watched != owner_) return false;
    switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        follow();
        update();
        break;
    case QEvent::Show:
    case QEvent::Hide:
        follow();
        mirror_visibility();
        break;
    case QEvent::ParentChange:
        // setParent() hides a widget, so mirror_visibility() has to run after it to bring the
        // shadow back.
        if (parentWidget() != owner_->parentWidget()) setParent(owner_->parentWidget());
        follow();
        mirror_visibility();
        break;
    case QEvent::ZOrderChange:
        if (parentWidget()) stackUnder(owner_);
        break;
    default:
        break;
    }
    // Returning false lets the owner handle its events as usual.
    return false;
}

// Something else may move or stretch this widget (a parent that fits every
// child to itself): put it back where the owner wants it.
void BoxShadow::moveEvent(QMoveEvent*) {
    if (owner_ && geometry() != wanted()) follow();
}

void BoxShadow::resizeEvent(QResizeEvent*) {
    if (owner_ && geometry() != wanted()) follow();
}

void BoxShadow::paintEvent(QPaintEvent*) {
    if (!owner_) return;
    QPainter p(this);
    // Moves the owner's rectangle from the parent's coordinates into the shadow's own: an owner at
    // (100, 50) with the shadow at (92, 44) puts the box at (8, 6).
    const QRectF box(owner_->geometry().translated(-pos()));
    paint_box_shadow(p, box, style_, devicePixelRatioF());
}

// --- Panel ---

Panel::Panel(QWidget* parent, BoxStyle style) : QWidget(parent) {
    set_box(style);
}

Panel::~Panel() {
    // The shadow belongs to the parent, not to this panel. If the parent has already deleted it,
    // the QPointer is null and the delete does nothing.
    delete shadow_;
}

void Panel::set_box(const BoxStyle& style) {
    style_ = style;
    apply_margins();
    // Once created, the shadow is kept: a later style without one merely hides it through
    // set_style().
    if (has_shadow(style_) && !shadow_) shadow_ = new BoxShadow(this, style_);
    if (shadow_) shadow_->set_style(style_);
    update();
}

void Panel::apply_margins() {
    margins_scale_ = canvas_scale();
    setContentsMargins(px(style_.pad.left()), px(style_.pad.top()), px(style_.pad.right()),
                       px(style_.pad.bottom()));
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_box(p, QRectF(rect()), style_);
}

void Panel::resizeEvent(QResizeEvent*) {
    // The margins are in pixels, so they go stale when the canvas scale changes; a resize is where
    // that is noticed.
    if (margins_scale_ != canvas_scale()) apply_margins();
}

} // namespace zarnel::ui
