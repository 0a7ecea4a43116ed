/*
 * Stacks the app's layers in one widget: the frame with its page at the bottom, transient layers
 * above it and kept layers on top, fitted to the widget's size. A frame has to be set before a
 * page, which is placed in that frame's body. A resize updates the canvas scale, and back presses
 * from keyboard or mouse leave as one signal.
 */
#include "shell/root.h"

#include "ui/builders.h"
#include "ui/guard.h"
#include "ui/style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace zarnel {

Root::Root(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("root"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ui::BG);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
}

void Root::set_frame(QWidget* frame, QWidget* body, QWidget* bar, Layers layers) {
    // Made from the old layers, so this has to happen before they are retired.
    const QList<QWidget*> again =
        layers == Layers::drawn_again ? transients_drawn_again() : QList<QWidget*>();
    for (auto& t : transients_)
        retire(t);
    transients_.clear();
    retire(frame_);
    page_ = nullptr;
    ++pages_shown_;
    frame->setParent(this);
    frame_ = frame;
    body_ = body;
    bar_ = bar;
    fit(frame);
    frame->show();
    frame->lower();
    for (QWidget* layer : again)
        add_transient(layer);
    raise_kept();
}

// The transient layers drawn again at the current scale, bottom first.
QList<QWidget*> Root::transients_drawn_again() const {
    QList<QWidget*> again;
    // Qt keeps child widgets in stacking order, a raised one last, so walking the children gives
    // the layers bottom first whatever the list's order.
    for (QObject* c : children())
        if (auto* w = qobject_cast<QWidget*>(c); w && transients_.contains(w))
            if (QWidget* layer = ui::drawn_again(w)) again.append(layer);
    return again;
}

void Root::set_page(QWidget* page) {
    retire(page_);
    page_ = page;
    ++pages_shown_;
    if (!page || !body_) return;
    page->setParent(body_);
    body_->layout()->addWidget(page);
    // Changing a widget's parent hides it, so it has to be shown again.
    page->show();
}

QString Root::page_name() const {
    return page_ ? page_->objectName() : QString();
}

void Root::add_transient(QWidget* layer) {
    layer->setParent(this);
    transients_.append(layer);
    fit(layer);
    layer->show();
    // The new layer lands above its siblings, so the kept ones are lifted back over it.
    raise_kept();
}

void Root::add_kept(QWidget* layer) {
    layer->setParent(this);
    kept_.append(layer);
    fit(layer);
    layer->show();
    raise_kept();
}

void Root::complete(QWidget* shown, const QString& name) {
    if (shown) emit page_complete(shown, name);
}

void Root::fit(QWidget* layer) {
    layer->setGeometry(rect());
}

void Root::raise_kept() {
    for (auto& k : kept_)
        if (k) k->raise();
}

void Root::resizeEvent(QResizeEvent*) {
    // Sent while the scale and the layers' sizes are still the old ones, so a listener can read
    // the scroll offset; `resized` follows once both are new.
    emit resizing();
    ui::set_canvas_scale(ui::canvas_scale_for(width(), height()));
    for (QObject* c : children())
        if (auto* w = qobject_cast<QWidget*>(c); w && w->isWindow() == false) fit(w);
    emit resized();
}

void Root::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back)
        emit back_pressed();
    else
        QWidget::keyPressEvent(e);
}

void Root::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::BackButton)
        emit back_pressed();
    else
        QWidget::mouseReleaseEvent(e);
}

} // namespace zarnel
