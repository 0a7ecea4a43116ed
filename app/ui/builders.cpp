// The layout primitives the builders share.
#include "ui/builders.h"

#include "ui/access.h"

namespace zarnel::ui {

Box::Box(QWidget* parent, QBoxLayout::Direction dir, int sep_units)
    : QWidget(parent), lay_(new QBoxLayout(dir, this)) {
    lay_->setContentsMargins(0, 0, 0, 0);
    lay_->setSpacing(px(sep_units));
}

void attach(QWidget* parent, QWidget* w, Qt::Alignment align, int stretch) {
    if (!parent || !w) return;
    // A card's own layout holds just its column, so content has to go into the column.
    if (auto* c = qobject_cast<Card*>(parent)) parent = c->column();
    // Skipped for a widget already in place, as setParent hides it and resets its window flags.
    if (w->parentWidget() != parent) w->setParent(parent);
    // `align` and `stretch` count only in a box layout. With no layout at all nothing else would
    // show the new child, so it is shown directly.
    QLayout* l = parent->layout();
    if (auto* box = qobject_cast<QBoxLayout*>(l))
        box->addWidget(w, stretch, align);
    else if (l)
        l->addWidget(w);
    else
        w->show();
}

Box* hb(QWidget* parent, int sep) {
    auto* b = new Box(nullptr, QBoxLayout::LeftToRight, sep);
    attach(parent, b);
    return b;
}

Box* vb(QWidget* parent, int sep) {
    auto* b = new Box(nullptr, QBoxLayout::TopToBottom, sep);
    attach(parent, b);
    return b;
}

QWidget* fill_h_widget(QWidget* w) {
    QSizePolicy sp = w->sizePolicy();
    sp.setHorizontalPolicy(QSizePolicy::Expanding);
    sp.setHorizontalStretch(1);
    w->setSizePolicy(sp);
    // Only a row gets the stretch factor, as in a column it would act on the height. The size
    // policy set above still counts if `w` is put in a row later.
    if (auto* row =
            qobject_cast<QBoxLayout*>(w->parentWidget() ? w->parentWidget()->layout() : nullptr);
        row && (row->direction() == QBoxLayout::LeftToRight ||
                row->direction() == QBoxLayout::RightToLeft))
        row->setStretchFactor(w, 1);
    return w;
}

QWidget* gap(QWidget* parent, int h) {
    auto* g = decor(new QWidget);
    g->setFixedHeight(px(h));
    g->setAttribute(Qt::WA_TransparentForMouseEvents);
    attach(parent, g);
    return g;
}

QWidget* ig_widget(QWidget* w) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Reaches every depth, but only what exists now: children added afterwards are not marked.
    for (QWidget* c : w->findChildren<QWidget*>())
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

} // namespace zarnel::ui
