/*
 * Builds plain-text labels and a filled button that paints itself. Both translate their text once,
 * at construction, and take sizes in design units that px() turns into pixels.
 */
#include "ui/basic.h"

#include "i18n/lang.h"
#include "ui/style.h"

#include <QPainter>

namespace zarnel::ui {

QLabel* label(QWidget* parent, const QString& text, int design_size, const QColor& col, bool bold,
              bool wrap, Qt::Alignment align) {
    auto* l = new QLabel(i18n::T(text), parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font(design_size, bold));
    l->setWordWrap(wrap);
    l->setAlignment(align);
    // Touches pass through to what lies under the label, so text placed on a tappable widget does
    // not swallow the tap.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, col);
    l->setPalette(pal);
    return l;
}

Button::Button(QWidget* parent, const QString& key, QColor bg, QColor fg, int height_units,
               int design_size)
    : QAbstractButton(parent), bg_(bg), fg_(fg), height_units_(height_units) {
    setText(i18n::T(key));
    setAccessibleName(text());
    setFocusPolicy(Qt::NoFocus);
    setFont(ui::font(design_size, true));
    setMinimumHeight(px(height_units));
    setCursor(Qt::PointingHandCursor);
}

QSize Button::sizeHint() const {
    // The 80 units leave 40 on each side of the text, because paintEvent centres it in the whole
    // rectangle.
    const int w = fontMetrics().horizontalAdvance(text()) + px(80);
    return {w, px(height_units_)};
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? bg_.darker(110) : bg_);
    const double r = px(10);
    p.drawRoundedRect(QRectF(rect()), r, r);
    p.setPen(fg_);
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace zarnel::ui
