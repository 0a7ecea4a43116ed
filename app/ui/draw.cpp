/*
 * Paints the dark card and header faces, and shrinks buttons while they are pressed. The face
 * functions work in canvas units on a painter already scaled by canvas_scale(); HeroCard keeps the
 * result as an image, while AuthBackground draws afresh at each paint. For a press, a PressMotion
 * child of the button animates the scale, and the graphics effect it attaches reads that scale at
 * each paint. The effect in turn tells the motion when the button is no longer down.
 */
#include "ui/draw.h"

#include "ui/style.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

namespace zarnel::ui {

namespace {

// Below this many canvas units across or down, the dark surfaces keep only
// their flat box.
constexpr double MIN_FACE = 40;

QColor yellow(double alpha) {
    return QColor::fromRgbF(0.97f, 0.78f, 0.12f, float(alpha));
}

QColor white(double alpha) {
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

double rad(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// `steps` equal steps from angle `from` to `to` (degrees, screen coordinates).
void add_arc(QPolygonF& poly, QPointF c, double r, double from, double to, int steps) {
    // Both ends are included: 8 steps from -90 to 0 add 9 points. With y down, growing angles run
    // clockwise on screen.
    for (int i = 0; i <= steps; ++i) {
        const double a = rad(from + (to - from) * i / steps);
        poly << c + QPointF(r * std::cos(a), r * std::sin(a));
    }
}

QPolygonF circle(QPointF c, double r, int segments) {
    QPolygonF poly;
    add_arc(poly, c, r, 0, 360, segments);
    return poly;
}

bool too_small(QSizeF size) {
    return size.width() < MIN_FACE || size.height() < MIN_FACE;
}

// Undoes the canvas scale: at scale 1.5 a widget 300 wide is 200 units wide.
QSizeF in_units(const QWidget* w) {
    const double s = canvas_scale();
    return QSizeF(w->width() / s, w->height() / s);
}

// A painter on `w` whose coordinates are canvas units.
void paint_in_units(QWidget* w, void (*draw)(QPainter&, QSizeF)) {
    QPainter p(w);
    p.scale(canvas_scale(), canvas_scale());
    draw(p, in_units(w));
}

} // namespace

QPolygonF rounded_poly(double w, double h, double r) {
    QPolygonF poly;
    const QPointF centres[] = {{w - r, r}, {w - r, h - r}, {r, h - r}, {r, r}};
    for (int corner = 0; corner < 4; ++corner) {
        // Angle -90 points straight up, so corner 0 runs from the top edge to the right edge and
        // each next corner starts a quarter turn on. The straight sides come from joining one
        // arc's end to the next arc's start; r may be at most half the shorter side, or the arcs
        // overlap.
        const double from = -90.0 + 90.0 * corner;
        add_arc(poly, centres[corner], r, from, from + 90.0, 8);
    }
    return poly;
}

void hero_draw(QPainter& p, QSizeF size) {
    if (too_small(size)) return;
    const double w = size.width();
    const double h = size.height();
    const QPolygonF outline = rounded_poly(w, h, 15);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // Each vertex's colour is NV1 blended towards NV2 by t = (y + x/4) / (h + w/4).
    // t is linear in x and y, so a linear gradient from the point where t = 0
    // (the origin) to the point where t = 1 along its direction is exact.
    const QPointF dir(0.25, 1.0);
    // For 400 × 200, span is 300 and the dot product 1.0625, so the gradient ends near (70.6,
    // 282.4), where t = (282.4 + 17.6) / 300 = 1. The bottom-right corner also gets t = (200 +
    // 100) / 300 = 1.
    const double span = h + 0.25 * w;
    QLinearGradient gradient(QPointF(0, 0), dir * (span / QPointF::dotProduct(dir, dir)));
    gradient.setColorAt(0, NV1);
    gradient.setColorAt(1, NV2);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawPolygon(outline);

    p.save();
    QPainterPath clip;
    clip.addPolygon(outline);
    clip.closeSubpath();
    p.setClipPath(clip, Qt::IntersectClip);
    p.setBrush(Qt::NoBrush);
    const QPointF centre(0.97 * w, 0.02 * h);
    for (const double r : {150.0, 230.0, 310.0}) {
        // The rings fade outwards: alpha is about 0.099 at r = 150, 0.082 at 230 and 0.065 at 310.
        p.setPen(QPen(yellow(0.13 - r / 4800), 2));
        p.drawPolygon(circle(centre, r, 96));
    }
    p.restore();

    // The restore lifted the clip, which would have cut the outer half of this line, but it also
    // brought back the gradient brush. Without NoBrush the outline would be filled again, over the
    // rings.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(white(0.07), 2));
    p.drawPolygon(outline);
    p.restore();
}

void auth_bg_draw(QPainter& p, QSizeF size) {
    if (too_small(size)) return;
    const double w = size.width();
    const double h = size.height();
    QPolygonF outline;
    outline << QPointF(0, 0) << QPointF(w, 0);
    // The arcs run from the right edge to the bottom and from the bottom to the left edge; closing
    // the polygon adds the left side.
    add_arc(outline, QPointF(w - 28, h - 28), 28, 0, 90, 12);
    add_arc(outline, QPointF(28, h - 28), 28, 90, 180, 12);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The discs reach past the header: at w = 400 the yellow one is centred at x = 376 and would
    // extend to 586.
    p.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
    // Vertex colours blended by y / h: a vertical gradient over the height.
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, h));
    gradient.setColorAt(0, NV1);
    gradient.setColorAt(1, NV2);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawPolygon(outline);
    p.setBrush(yellow(0.07));
    p.drawEllipse(QPointF(0.94 * w, 0.06 * h), 210, 210);
    p.setBrush(white(0.035));
    p.drawEllipse(QPointF(0.02 * w, 0.62 * h), 120, 120);
    p.restore();
}

// --- the summary card and the sign-in header ---

namespace {

BoxStyle hero_box() {
    BoxStyle s = sb(NV1, 36, 30);
    s.shadow = ink(0.16);
    s.shadow_size = 12;
    s.shadow_offset = QPoint(0, 6);
    return s;
}

} // namespace

HeroCard::HeroCard(QWidget* parent) : Panel(parent, hero_box()) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void HeroCard::paintEvent(QPaintEvent* e) {
    Panel::paintEvent(e);
    if (too_small(in_units(this))) return;
    QPainter(this).drawImage(0, 0, face());
}

// The face at the card's size, in device pixels, on a clear ground.
const QImage& HeroCard::face() {
    const qreal dpr = devicePixelRatioF();
    // Rounded up so that a fractional last pixel is covered: 101 wide at a ratio of 1.5 gives 152.
    // The canvas scale is compared as well, because it changes the drawn radius and line widths
    // even when the widget's size stays the same.
    const QSize device(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (face_.size() == device && face_.devicePixelRatio() == dpr && face_scale_ == canvas_scale())
        return face_;
    face_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
    face_.setDevicePixelRatio(dpr);
    face_.fill(Qt::transparent);
    face_scale_ = canvas_scale();
    QPainter p(&face_);
    p.scale(face_scale_, face_scale_);
    hero_draw(p, in_units(this));
    return face_;
}

QVBoxLayout* hero(QWidget* parent) {
    auto* card = new HeroCard(parent);
    if (parent && parent->layout()) parent->layout()->addWidget(card);
    auto* box = new QVBoxLayout(card);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(px(12));
    return box;
}

AuthBackground::AuthBackground(QWidget* parent) : QWidget(parent) {}

void AuthBackground::paintEvent(QPaintEvent*) {
    paint_in_units(this, auth_bg_draw);
}

// --- press motion ---

namespace {

const char* const MOTION_NAME = "zarnel-press-motion";

class PressMotion;

// Draws the rendered button scaled about its centre.
class PressScaleEffect final : public QGraphicsEffect {
public:
    PressScaleEffect(PressMotion* motion, QObject* parent)
        : QGraphicsEffect(parent), motion_(motion) {}

protected:
    void draw(QPainter* p) override;

private:
    PressMotion* motion_;
};

// Holds the press state of one button, which owns it as its parent. target_ is where the scale is
// heading, below 1 while pressed; scale_ is the value drawn now.
class PressMotion final : public QObject {
public:
    explicit PressMotion(QAbstractButton* b) : QObject(b), button_(b) {
        setObjectName(QString::fromLatin1(MOTION_NAME));
        connect(&anim_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { apply(v.toDouble()); });
        connect(&anim_, &QVariantAnimation::finished, this, [this] {
            // The shrink finishes too, but the effect must stay while the button is held.
            if (target_ >= 1.0) drop_effect();
        });
        connect(b, &QAbstractButton::pressed, this, &PressMotion::press);
        connect(b, &QAbstractButton::released, this, &PressMotion::release);
        b->installEventFilter(this);
    }

    double scale() const { return scale_; }

    void press() {
        attach_effect();
        animate_to(PRESS_SCALE, PRESS_DOWN_MS);
    }
    void release() {
        // A release can arrive by signal and again from queued calls of check_still_down; once the
        // target is 1, the later ones must not restart the growth.
        if (target_ < 1.0) animate_to(1.0, PRESS_UP_MS);
    }
    // The scroller may cancel a press with setDown(false), which emits no
    // release: the effect notices at its next paint.
    void check_still_down() {
        // Queued because this is called while the effect is drawing, which is no time to restart
        // the animation.
        if (target_ < 1.0 && !button_->isDown())
            QMetaObject::invokeMethod(this, &PressMotion::release, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // A hidden button is not painted, so its effect could not notice a cancelled press.
        if (e->type() == QEvent::Hide) rest();
        return false;
    }

private:
    void animate_to(double target, int ms) {
        target_ = target;
        anim_.stop();
        // Starts from the scale reached so far, so a release at 0.99 grows from 0.99 without a
        // jump, still over the full time.
        anim_.setStartValue(scale_);
        anim_.setEndValue(target);
        anim_.setDuration(ms);
        anim_.start();
    }
    void rest() {
        anim_.stop();
        target_ = 1.0;
        apply(1.0);
        drop_effect();
    }
    void apply(double s) {
        scale_ = s;
        button_->update();
    }
    void attach_effect() {
        // Setting an effect deletes the one in place. This keeps a foreign effect, and reuses our
        // own when a new press comes during the growth.
        if (button_->graphicsEffect()) return;
        effect_ = new PressScaleEffect(this, button_);
        button_->setGraphicsEffect(effect_);
    }
    void drop_effect() {
        // Leaves an effect set by others alone. If theirs replaced ours, ours was deleted and
        // effect_ is null.
        if (effect_ && button_->graphicsEffect() == effect_) button_->setGraphicsEffect(nullptr);
    }

    QAbstractButton* button_;
    QVariantAnimation anim_;
    QPointer<PressScaleEffect> effect_;
    double scale_ = 1.0;
    double target_ = 1.0;
};

void PressScaleEffect::draw(QPainter* p) {
    motion_->check_still_down();
    const double s = motion_->scale();
    if (s >= 1.0) {
        drawSource(p);
        return;
    }
    QPoint offset;
    const QPixmap pm = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pm.isNull()) return;
    const QRectF full(offset, pm.deviceIndependentSize());
    QRectF target(QPointF(0, 0), full.size() * s);
    // A 200 × 80 button at 0.985 becomes 197 × 78.8, inset by 1.5 and 0.6 on each side.
    target.moveCenter(full.center());
    p->save();
    // The pixmap and its offset are in device coordinates already; the painter's own transform
    // would be applied a second time.
    p->setWorldTransform(QTransform());
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->drawPixmap(target, pm, QRectF(pm.rect()));
    p->restore();
}

// PressMotion has no Q_OBJECT, so it is looked up by name as a plain QObject and then cast.
PressMotion* motion_of(const QWidget* b) {
    if (!b) return nullptr;
    return dynamic_cast<PressMotion*>(
        b->findChild<QObject*>(QString::fromLatin1(MOTION_NAME), Qt::FindDirectChildrenOnly));
}

} // namespace

void press_fx(QAbstractButton* b) {
    if (!b || motion_of(b)) return;
    new PressMotion(b);
}

double press_scale(const QWidget* b) {
    const PressMotion* m = motion_of(b);
    return m ? m->scale() : 1.0;
}

} // namespace zarnel::ui
