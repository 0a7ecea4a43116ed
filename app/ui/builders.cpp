// The layout primitives and the services the builders share.
#include "ui/builders.h"

#include "core/clock.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

namespace zarnel::ui {

Box::Box(QWidget* parent, QBoxLayout::Direction dir, int sep_units)
    : QWidget(parent), lay_(new QBoxLayout(dir, this)) {
    lay_->setContentsMargins(0, 0, 0, 0);
    lay_->setSpacing(px(sep_units));
}

void attach(QWidget* parent, QWidget* w, Qt::Alignment align, int stretch) {
    if (!parent || !w) return;
    if (w->parentWidget() != parent) w->setParent(parent);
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
    if (auto* row =
            qobject_cast<QBoxLayout*>(w->parentWidget() ? w->parentWidget()->layout() : nullptr);
        row && (row->direction() == QBoxLayout::LeftToRight ||
                row->direction() == QBoxLayout::RightToLeft))
        row->setStretchFactor(w, 1);
    return w;
}

QWidget* gap(QWidget* parent, int h) {
    auto* g = new QWidget;
    g->setFixedHeight(px(h));
    g->setAttribute(Qt::WA_TransparentForMouseEvents);
    attach(parent, g);
    return g;
}

QWidget* ig_widget(QWidget* w) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget* c : w->findChildren<QWidget*>())
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

// ---------------------------------------------------------------- services

namespace {

class SystemClipboard final : public Clipboard {
public:
    void put(const QString& text) override {
        if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text);
    }
};

Clipboard* g_clipboard = nullptr;
Clock* g_clock = nullptr;
double g_safe_bottom = 0;

} // namespace

void set_clipboard(Clipboard* c) {
    g_clipboard = c;
}

Clipboard& clipboard() {
    static SystemClipboard system;
    return g_clipboard ? *g_clipboard : system;
}

void set_kit_clock(Clock* c) {
    g_clock = c;
}

Clock& kit_clock() {
    if (g_clock) return *g_clock;
    static SystemClock* real = new SystemClock(qApp);
    return *real;
}

void set_safe_bottom(double units) {
    g_safe_bottom = std::max(0.0, units);
}

double safe_bottom() {
    return g_safe_bottom;
}

} // namespace zarnel::ui
