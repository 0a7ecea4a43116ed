/*
 * Shows a message and a spinner on a dimmed layer, and takes that layer away again. show() builds
 * the layer, hands it to root_ and keeps it in current_; fade_out() and remove_now() both act on
 * current_ and reset it, so calling either with nothing shown does nothing.
 */
#include "ui/busy_layer.h"

#include "core/frame.h"
#include "ui/basic.h"
#include "ui/layers.h"
#include "ui/spinner.h"
#include "ui/style.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace zarnel::ui {

namespace {

void fade(QWidget* w, double from, double to, int ms, std::function<void()> done = {}) {
    auto* fx = new QGraphicsOpacityEffect(w);
    fx->setOpacity(from);
    // The widget owns its effect and deletes the previous one, so a fade-out that cuts into the
    // fade-in starts from its own 1.0.
    w->setGraphicsEffect(fx);
    auto* a = new QPropertyAnimation(fx, "opacity", w);
    a->setStartValue(from);
    a->setEndValue(to);
    a->setDuration(ms);
    if (done) QObject::connect(a, &QPropertyAnimation::finished, w, std::move(done));
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

// The card grows from 96 % to 100 % around its centre.
void grow(WhiteCard* card) {
    auto* a = new QVariantAnimation(card);
    a->setStartValue(0.96);
    a->setEndValue(1.0);
    a->setDuration(220);
    a->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(a, &QVariantAnimation::valueChanged, card,
                     [card](const QVariant& v) { card->centre(v.toDouble()); });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void BusyLayers::show(const QString& message) {
    auto* layer = new DimLayer(0.38);
    layer->setObjectName(QStringLiteral("busy"));
    auto* card = new WhiteCard(layer);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(px(44), px(44), px(44), px(44));
    col->setSpacing(px(24));
    col->addWidget(spinner(card, 84, GR, 8), 0, Qt::AlignHCenter);
    QLabel* text = label(card, message, 30, DK, true, true, Qt::AlignCenter);
    text->setObjectName(QStringLiteral("busy_msg"));
    col->addWidget(text);
    root_.add_kept(layer);
    grow(card);
    fade(layer, 0.0, 1.0, 180);
    current_ = layer;
}

void BusyLayers::fade_out() {
    QPointer<QWidget> layer = current_;
    // Reset before the fade, so a layer shown within those 150 ms is not the one deleted at its
    // end.
    current_ = nullptr;
    if (!layer) return;
    // This runs inside a signal of the layer's own child animation, so the deletion waits for the
    // event loop.
    fade(layer, 1.0, 0.0, 150, [layer] {
        if (layer) layer->deleteLater();
    });
}

void BusyLayers::remove_now() {
    if (current_) delete current_;
    current_ = nullptr;
}

} // namespace zarnel::ui
