// Placeholders, toasts, copying and the celebration, with the modal layer
// they share with the busy overlay.
#include "i18n/lang.h"
#include "logic/clock.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/guard.h"
#include "ui/icons.h"
#include "ui/kit.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>

namespace zarnel::ui {

// ---------------------------------------------------------------- effects

namespace {

// Runs `step` with a value going from `from` to 1 in `ms`, cubic ease-out.
// Widgets have no transform and graphics effects do not nest (the layers
// fade through one), so growth is done by the widgets themselves.
void grow(QObject* owner, double from, int ms, std::function<void(double)> step) {
    step(from);
    auto* a = new QVariantAnimation(owner);
    a->setStartValue(from);
    a->setEndValue(1.0);
    a->setDuration(ms);
    a->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(a, &QVariantAnimation::valueChanged, owner,
                     [step = std::move(step)](const QVariant& v) { step(v.toDouble()); });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void fade(QWidget* w, double from, double to, int ms, std::function<void()> done) {
    auto* fx = new QGraphicsOpacityEffect(w);
    fx->setOpacity(from);
    w->setGraphicsEffect(fx);
    auto* a = new QPropertyAnimation(fx, "opacity", w);
    a->setStartValue(from);
    a->setEndValue(to);
    a->setDuration(ms);
    QObject::connect(a, &QPropertyAnimation::finished, w, [w, to, done = std::move(done)] {
        // An opaque layer needs no effect; dropping it keeps painting cheap.
        if (to >= 1.0) w->setGraphicsEffect(nullptr);
        if (done) done();
    });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---------------------------------------------------------------- placeholders

namespace {

Panel* fill_block(QWidget* parent, int w, int h, int rad) {
    auto* b = new Panel(parent, sb(FILL, rad));
    b->setFixedHeight(px(h));
    if (w > 0)
        b->setFixedWidth(px(w));
    else
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

void skeleton_row(QWidget* parent) {
    Box* row = hb(parent);
    row->lay()->addWidget(fill_block(row, 84, 84, 28), 0, Qt::AlignVCenter);
    Box* lines = vb(nullptr, 14);
    lines->lay()->addWidget(fill_block(lines, 240, 24, 12), 0, Qt::AlignLeft);
    lines->lay()->addWidget(fill_block(lines, 0, 24, 12));
    row->lay()->addWidget(lines, 1, Qt::AlignVCenter);
}

// Holds `anim` while `w` is hidden (its window minimized or in the
// background), so that no frame timer runs for it, and lets it go on once `w`
// is shown again.
class PauseWhileHidden final : public QObject {
public:
    PauseWhileHidden(QWidget* w, QAbstractAnimation* anim) : QObject(anim), anim_(anim) {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide && anim_->state() == QAbstractAnimation::Running)
            anim_->pause();
        else if (e->type() == QEvent::Show && anim_->state() == QAbstractAnimation::Paused)
            anim_->resume();
        return false;
    }

private:
    QAbstractAnimation* anim_;
};

void pulse(QWidget* w) {
    auto* fx = new QGraphicsOpacityEffect(w);
    w->setGraphicsEffect(fx);
    auto* a = new QPropertyAnimation(fx, "opacity", w);
    a->setObjectName(QStringLiteral("pulse"));
    a->setDuration(1600);
    a->setKeyValueAt(0.0, 1.0);
    a->setKeyValueAt(0.5, 0.45);
    a->setKeyValueAt(1.0, 1.0);
    a->setLoopCount(-1);
    new PauseWhileHidden(w, a);
    a->start();
    if (!w->isVisible()) a->pause();
}

} // namespace

Box* skeleton(QWidget* parent, int n, bool cards) {
    Box* block = vb(parent, 20);
    block->setObjectName(QStringLiteral("skeleton"));
    decor(block);
    for (int i = 0; i < n; ++i)
        skeleton_row(cards ? static_cast<QWidget*>(card(block, st::roomy_card)) : block);
    ig(block);
    pulse(block);
    return block;
}

void drop_skeleton(QWidget* parent) {
    delete parent->findChild<QWidget*>(QStringLiteral("skeleton"), Qt::FindDirectChildrenOnly);
}

Box* loading(QWidget* parent) {
    return skeleton(parent, 3, true);
}

Box* empty(QWidget* parent, const QString& icon, const QString& t) {
    Box* block = vb(parent, 20);
    block->setObjectName(QStringLiteral("empty"));
    block->setMinimumHeight(px(420));
    block->lay()->addStretch(1);
    auto* disc = new Panel(block, sb(FILL, 75));
    disc->setObjectName(QStringLiteral("disc"));
    disc->setFixedSize(px(150), px(150));
    auto* dl = new QHBoxLayout(disc);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(ico(icon, 64, SLM), 0, Qt::AlignCenter);
    block->lay()->addWidget(disc, 0, Qt::AlignHCenter);
    lbl(block, t, st::muted_body, Qt::AlignHCenter);
    block->lay()->addStretch(1);
    return block;
}

// ---------------------------------------------------------------- layers

namespace {

// The window a transient layer goes on.
QWidget* host_of(QWidget* on) {
    return on ? on->window() : nullptr;
}

// A transient layer of the host. On a window with its own stack of layers it
// lies under the kept ones (busy, forced update) unless `above_all`.
void add_layer(QWidget* host, QWidget* layer, bool above_all) {
    if (auto* stack = dynamic_cast<LayerHost*>(host)) {
        stack->add_transient(layer);
        if (above_all) layer->raise();
        return;
    }
    layer->setParent(host);
    layer->setGeometry(host->rect());
    layer->show();
    layer->raise();
}

// A full-window layer that lets every touch through and keeps its bubble at
// the bottom, centred; it follows its host's size.
class ToastLayer : public QWidget {
public:
    ToastLayer(QWidget* host, Panel* bubble) : bubble_(bubble) {
        setObjectName(QStringLiteral("toast"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        bubble_->setParent(this);
        host->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == parent() && e->type() == QEvent::Resize)
            setGeometry(static_cast<QWidget*>(o)->rect());
        return false;
    }
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() {
        const int room = std::max(1, width() - 2 * px(32));
        const int w = std::min(
            room, std::max(bubble_->sizeHint().width(), bubble_->minimumSizeHint().width()));
        const int h = bubble_->hasHeightForWidth() ? bubble_->heightForWidth(w)
                                                   : bubble_->sizeHint().height();
        const int bottom = height() - px(170 + kit_of(this).safe_bottom());
        bubble_->setGeometry((width() - w) / 2, bottom - h, w, h);
    }

    Panel* bubble_;
};

Panel* toast_bubble(const QString& m, bool good) {
    auto* bubble = new Panel(nullptr, sb(DK, 30, 26));
    bubble->setObjectName(QStringLiteral("toast_bubble"));
    set_role(bubble, Role::Alert);
    auto* row = new QHBoxLayout(bubble);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(16));
    row->addWidget(good ? ico(QStringLiteral("checkc"), 38, GR)
                        : ico(QStringLiteral("alert"), 38, Y),
                   0, Qt::AlignVCenter);
    Label* text = lbl(nullptr, m, {27, Qt::white});
    text->setObjectName(QStringLiteral("toast_text"));
    text->setMinimumWidth(px(470));
    row->addWidget(text, 1);
    ig(bubble);
    return bubble;
}

// The layer of a toast that ends at `until` on the kit clock of `host`.
QWidget* toast_layer(QWidget* host, const QString& m, bool good, qint64 until) {
    auto* layer = new ToastLayer(host, toast_bubble(m, good));
    layer->setProperty("sound", good ? QStringLiteral("ok") : QStringLiteral("err"));
    Clock& clock = kit_of(host).clock();
    QPointer<QWidget> guard(layer);
    clock.after(int(std::max<qint64>(0, until - clock.mono_ms())), layer, [guard] {
        if (!guard) return;
        guard->hide();
        guard->deleteLater();
    });
    draws_again(layer, [host = QPointer<QWidget>(host), m, good, until]() -> QWidget* {
        return host ? toast_layer(host, m, good, until) : nullptr;
    });
    return layer;
}

} // namespace

QWidget* toast(QWidget* on, const QString& m, bool good) {
    QWidget* host = host_of(on);
    if (!host) return nullptr;
    QWidget* layer = toast_layer(host, m, good, kit_of(host).clock().mono_ms() + TOAST_MS);
    // Above everything already on screen, modal layers included.
    add_layer(host, layer, true);
    alert(layer->findChild<QWidget*>(QStringLiteral("toast_bubble")));
    kit_of(host).play(layer->property("sound").toString());
    return layer;
}

void copy(QWidget* on, const QString& val) {
    kit_of(on).clipboard().put(val);
    toast(on, QStringLiteral("কপি হয়েছে"), true);
}

// ---------------------------------------------------------------- modal layer

ModalLayer::ModalLayer(double alpha, QWidget* parent)
    : QWidget(parent), alpha_(alpha),
      sheet_(new Panel(this, sb(Qt::white, 34, 44, LINE, 2, true))) {
    setAttribute(Qt::WA_NoMousePropagation);
    modal(this);
    sheet_->setObjectName(QStringLiteral("sheet"));
    auto* l = new QVBoxLayout(sheet_);
    l->setContentsMargins(0, 0, 0, 0);
    column_ = vb(nullptr, 22);
    l->addWidget(column_);
}

void ModalLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (snapshot_.isNull()) {
        p.fillRect(rect(), ink(alpha_));
        return;
    }
    p.setOpacity(opacity_);
    p.drawPixmap(0, 0, snapshot_);
}

void ModalLayer::fade_away(int ms) {
    if (closing_) return;
    closing_ = true;
    end_modal(this);
    // A fade-in still running hands over at its current opacity.
    if (auto* fx = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect())) {
        opacity_ = fx->opacity();
        setGraphicsEffect(nullptr);
    }
    snapshot_ = grab();
    for (QObject* c : children())
        if (auto* w = qobject_cast<QWidget*>(c)) w->hide();
    auto* a = new QVariantAnimation(this);
    a->setStartValue(opacity_);
    a->setEndValue(0.0);
    a->setDuration(ms);
    connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toDouble();
        update();
    });
    connect(a, &QVariantAnimation::finished, this, &QObject::deleteLater);
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void ModalLayer::resizeEvent(QResizeEvent*) {
    place_sheet();
}

void ModalLayer::place_sheet() {
    const int room = std::max(1, width() - 2 * px(32));
    const int w =
        std::min(room, std::max(sheet_->sizeHint().width(), sheet_->minimumSizeHint().width()));
    const int h = std::min(height(), sheet_->hasHeightForWidth() ? sheet_->heightForWidth(w)
                                                                 : sheet_->sizeHint().height());
    QRect r(0, 0, int(w * sheet_scale_), int(h * sheet_scale_));
    r.moveCenter(rect().center());
    sheet_->setGeometry(r);
}

void ModalLayer::set_sheet_scale(double s) {
    sheet_scale_ = s;
    place_sheet();
}

void ModalLayer::grow_sheet(double from, int ms) {
    grow(this, from, ms, [this](double s) { set_sheet_scale(s); });
}

// ---------------------------------------------------------------- celebration

namespace {

const char* CELEBRATE = "celebrate";
const char* CLOSING = "celebrate_closing";

// The green disc with its check, drawn at a scale about its centre.
class CheckDisc : public QWidget {
public:
    explicit CheckDisc(QWidget* parent)
        : QWidget(parent), icon_(ico(QStringLiteral("check"), 70, Qt::white)) {
        setObjectName(QStringLiteral("celebrate_disc"));
        setFixedSize(px(132), px(132));
        icon_->setParent(this);
        set_scale(1.0);
    }
    void set_scale(double s) {
        scale_ = s;
        const int side = std::max(1, int(px(70) * s));
        icon_->setFixedSize(side, side);
        icon_->move((width() - side) / 2, (height() - side) / 2);
        update();
    }
    double scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QRectF r(QPointF(0, 0), QSizeF(size()) * scale_);
        r.moveCenter(QRectF(rect()).center());
        QPainter p(this);
        paint_box(p, r, sb(GR, 66));
    }

private:
    QWidget* icon_;
    double scale_ = 1.0;
};

// The celebration's layer, its disc at full size.
ModalLayer* celebration_layer(const QString& title, const QString& sub) {
    auto* layer = new ModalLayer(0.55);
    layer->setObjectName(QString::fromLatin1(CELEBRATE));
    layer->setProperty("sound", QStringLiteral("ok"));
    Box* col = layer->column();
    col->lay()->addWidget(new CheckDisc(col), 0, Qt::AlignHCenter);
    lbl(col, title, st::figure, Qt::AlignHCenter)->setObjectName(QStringLiteral("title"));
    Label* s = lbl(col, sub, st::field_label, Qt::AlignHCenter);
    s->setObjectName(QStringLiteral("sub"));
    s->setMinimumWidth(px(460));
    QPointer<QWidget> self(layer);
    Button* ok = cbtn(
        col, QStringLiteral("ঠিক আছে"), [self] { celebrate_close(self); }, st::ok_button);
    ok->setObjectName(QStringLiteral("celebrate_ok"));
    draws_again(layer, [title, sub]() -> QWidget* { return celebration_layer(title, sub); });
    return layer;
}

} // namespace

QWidget* celebrate(QWidget* on, const QString& title, const QString& sub) {
    QWidget* host = host_of(on);
    if (!host) return nullptr;
    ModalLayer* layer = celebration_layer(title, sub);
    add_layer(host, layer, false);
    kit_of(host).play(layer->property("sound").toString());
    fade(layer, 0.0, 1.0, 200);
    QPointer<CheckDisc> d(
        dynamic_cast<CheckDisc*>(layer->findChild<QWidget*>(QStringLiteral("celebrate_disc"))));
    grow(d, 0.85, 320, [d](double v) {
        if (d) d->set_scale(v);
    });
    return layer;
}

void celebrate_close(QWidget* on) {
    QWidget* host = host_of(on);
    if (!host) return;
    const auto layers =
        host->findChildren<ModalLayer*>(QString::fromLatin1(CELEBRATE), Qt::FindDirectChildrenOnly);
    if (layers.isEmpty()) return;
    ModalLayer* layer = layers.last();
    layer->setObjectName(QString::fromLatin1(CLOSING));
    layer->fade_away(180);
}

// ---------------------------------------------------------------- drawn again

namespace {

// Held by a transient layer: how it is drawn again.
class Redraw : public QObject {
public:
    Redraw(QObject* layer, std::function<QWidget*()> draw)
        : QObject(layer), draw_(std::move(draw)) {}
    QWidget* draw() const { return draw_ ? draw_() : nullptr; }

private:
    std::function<QWidget*()> draw_;
};

// A plain QObject: found by its type, which qobject_cast cannot tell.
Redraw* redraw_of(const QWidget* layer) {
    for (QObject* c : layer->children())
        if (auto* r = dynamic_cast<Redraw*>(c)) return r;
    return nullptr;
}

} // namespace

void draws_again(QWidget* layer, std::function<QWidget*()> draw) {
    delete redraw_of(layer);
    new Redraw(layer, std::move(draw));
}

QWidget* drawn_again(QWidget* layer) {
    if (!layer || is_retired(layer) || layer->isHidden()) return nullptr;
    if (auto* modal = qobject_cast<ModalLayer*>(layer); modal && modal->closing()) return nullptr;
    const Redraw* redraw = redraw_of(layer);
    return redraw ? redraw->draw() : nullptr;
}

} // namespace zarnel::ui
