// Labels: plain text laid out by the kit.
#include "i18n/lang.h"
#include "ui/access.h"
#include "ui/builders.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace zarnel::ui {

// ---------------------------------------------------------------- Label

namespace {

// Line breaks of plain text, as the text layout understands them.
QString layout_text(const QString& s) {
    QString t = s;
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return t;
}

constexpr int UNBOUNDED = 1 << 24;

} // namespace

struct Label::Laid {
    QString raw;  // the label's text
    QString text; // as laid out
    QFont font;
    int width = -1;
    Qt::Alignment align;
    QTextOption::WrapMode wrap;
    QTextLayout layout;
    int height = 0;
};

Label::Label(QWidget* parent, const QString& shown, QTextOption::WrapMode wrap)
    : QLabel(parent), wrap_(wrap) {
    install_access();
    setTextFormat(Qt::PlainText);
    setText(shown);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (wrap_ != QTextOption::NoWrap) {
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
}

Label::~Label() = default;

void Label::set_wrap(QTextOption::WrapMode mode) {
    if (wrap_ == mode) return;
    wrap_ = mode;
    laid_.reset();
    updateGeometry();
    update();
}

const Label::Laid& Label::laid_out(int width) const {
    const QString raw = text();
    const Qt::Alignment align = alignment() & Qt::AlignHorizontal_Mask;
    if (laid_ && laid_->width == width && laid_->raw == raw && laid_->font == font() &&
        laid_->align == align && laid_->wrap == wrap_)
        return *laid_;
    const QString t = layout_text(raw);
    laid_ = std::make_unique<Laid>();
    laid_->raw = raw;
    laid_->text = t;
    laid_->font = font();
    laid_->width = width;
    laid_->align = align;
    laid_->wrap = wrap_;
    QTextLayout& l = laid_->layout;
    l.setText(t);
    l.setFont(font());
    QTextOption opt(align);
    opt.setWrapMode(wrap_);
    l.setTextOption(opt);
    l.setCacheEnabled(true);
    l.beginLayout();
    qreal y = 0;
    for (QTextLine line = l.createLine(); line.isValid(); line = l.createLine()) {
        line.setLineWidth(std::max(0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    l.endLayout();
    laid_->height = int(std::ceil(y));
    return *laid_;
}

// The size of the text laid out without any width limit.
QSize Label::natural() const {
    const QString t = text();
    if (natural_.width() >= 0 && natural_text_ == t) return natural_;
    QTextLayout l(layout_text(t), font());
    QTextOption opt;
    opt.setWrapMode(QTextOption::NoWrap);
    l.setTextOption(opt);
    l.beginLayout();
    qreal y = 0, w = 0;
    for (QTextLine line = l.createLine(); line.isValid(); line = l.createLine()) {
        line.setLineWidth(UNBOUNDED);
        line.setPosition(QPointF(0, y));
        y += line.height();
        w = std::max(w, line.naturalTextWidth());
    }
    l.endLayout();
    natural_text_ = t;
    natural_ = QSize(int(std::ceil(w)), int(std::ceil(y)));
    if (natural_.height() == 0) natural_.setHeight(QFontMetrics(font()).height());
    return natural_;
}

QSize Label::sizeHint() const {
    const QMargins m = contentsMargins();
    const QSize n = natural();
    return QSize(n.width() + m.left() + m.right(), n.height() + m.top() + m.bottom());
}

QSize Label::minimumSizeHint() const {
    if (wrap_ == QTextOption::NoWrap) return sizeHint();
    // Narrow enough to wrap; one line tall, the layout asks heightForWidth for more.
    const QMargins m = contentsMargins();
    const int line = QFontMetrics(font()).height();
    const int w = std::min(natural().width(), QFontMetrics(font()).averageCharWidth() * 4);
    return QSize(w + m.left() + m.right(), line + m.top() + m.bottom());
}

int Label::heightForWidth(int w) const {
    if (wrap_ == QTextOption::NoWrap) return sizeHint().height();
    const QMargins m = contentsMargins();
    const int inner = std::max(1, w - m.left() - m.right());
    const int h = laid_out(inner).height;
    return std::max(h, QFontMetrics(font()).height()) + m.top() + m.bottom();
}

void Label::paintEvent(QPaintEvent*) {
    const QRect cr = contentsRect();
    const Laid& laid = laid_out(cr.width());
    int y = cr.top();
    const Qt::Alignment v = alignment() & Qt::AlignVertical_Mask;
    if (v & Qt::AlignBottom)
        y = cr.bottom() + 1 - laid.height;
    else if (!(v & Qt::AlignTop))
        y = cr.top() + (cr.height() - laid.height) / 2;
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    laid.layout.draw(&p, QPointF(cr.left(), y));
}

void Label::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) {
        laid_.reset();
        natural_ = QSize(-1, -1);
    }
    QLabel::changeEvent(e);
}

void set_text_colour(QLabel* l, const QColor& col) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, col);
    l->setPalette(pal);
    l->setForegroundRole(QPalette::WindowText);
}

namespace {

Label* make_label(const QString& t, int sz, const QColor& col, bool bold,
                  QTextOption::WrapMode wrap) {
    auto* l = new Label(nullptr, i18n::T(t), wrap);
    l->setFont(font(sz, bold));
    set_text_colour(l, col);
    return l;
}

} // namespace

Label* tl(QWidget* parent, const QString& t, int sz, const QColor& col, bool bold) {
    Label* l = make_label(t, sz, col, bold, QTextOption::NoWrap);
    attach(parent, l);
    return l;
}

Label* lbl(QWidget* parent, const QString& t, int sz, const QColor& col, bool bold,
           Qt::Alignment al) {
    Label* l = make_label(t, sz, col, bold, QTextOption::WrapAtWordBoundaryOrAnywhere);
    l->setAlignment((al & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    attach(parent, l);
    return l;
}

QFont unshaped(QFont f) {
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping));
    return f;
}

Label* break_anywhere(Label* l) {
    l->set_wrap(QTextOption::WrapAnywhere);
    l->setFont(unshaped(l->font()));
    return l;
}

Label* section(QWidget* parent, const QString& t) {
    return tl(parent, t, 27, MUT, true);
}

} // namespace zarnel::ui
