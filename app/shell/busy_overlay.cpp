/*
 * Puts a dimmed modal layer with a spinner and a message on the root, and takes it away with a
 * fade or at once. The layer is held by a weak pointer, so both ways out do nothing when it is
 * already gone.
 */
#include "shell/busy_overlay.h"

#include "shell/root.h"
#include "ui/builders.h"
#include "ui/spinner.h"
#include "ui/style.h"

namespace zarnel {

using namespace ui;

namespace {

constexpr double BUSY_INK = 0.38;
constexpr int FADE_IN_MS = 180;
constexpr int GROW_MS = 220;
constexpr int FADE_OUT_MS = 150;

} // namespace

void BusyOverlay::show(const QString& message) {
    auto* layer = new ModalLayer(BUSY_INK);
    layer->setObjectName(QStringLiteral("busy"));
    Box* col = layer->column();
    col->lay()->setSpacing(px(24));
    col->lay()->addWidget(spinner(col, 84, GR, 8), 0, Qt::AlignHCenter);
    Label* text = lbl(col, message, ui::st::card_title, Qt::AlignHCenter);
    text->setObjectName(QStringLiteral("busy_msg"));
    root_.add_kept(layer);
    fade(layer, 0.0, 1.0, FADE_IN_MS);
    layer->grow_sheet(0.96, GROW_MS);
    root_.complete(layer, QStringLiteral("busy"));
    current_ = layer;
}

void BusyOverlay::fade_out() {
    QPointer<QWidget> layer = current_;
    // Forgotten before the fade starts, so a `remove_now` during the fade leaves the fading layer
    // alone.
    current_ = nullptr;
    if (auto* modal = qobject_cast<ModalLayer*>(layer.data())) modal->fade_away(FADE_OUT_MS);
}

void BusyOverlay::remove_now() {
    if (current_) delete current_;
    current_ = nullptr;
}

} // namespace zarnel
