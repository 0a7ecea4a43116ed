// Labels: plain text laid out by the kit.
#include "i18n/lang.h"
#include "ui/access.h"
#include "ui/builders.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <array>

namespace zarnel::ui {

// ---------------------------------------------------------------- Label

QString capped(const QString& s, qsizetype limit) {
    if (s.size() <= limit) return s;
    qsizetype cut = limit;
    if (s[cut - 1].isHighSurrogate()) --cut;
    return s.left(cut) + QChar(0x2026);
}

namespace {

// The text as laid out: capped, with line breaks as the text layout understands them.
QString layout_text(const QString& s, QTextOption::WrapMode wrap) {
    QString t = capped(s, wrap == QTextOption::NoWrap ? LINE_LIMIT : WRAP_LIMIT);
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return t;
}

// A run without a break longer than LONG_RUN characters is far past any
// word, address or hash. Breaking between words, a line that must break
// inside such a run scans the run to its end first, so the run costs the
// square of its length: text holding one breaks anywhere instead.
constexpr qsizetype LONG_RUN = 200;

bool has_long_run(const QString& t) {
    qsizetype run = 0;
    for (const QChar c : t)
        if ((run = c.isSpace() ? 0 : run + 1) > LONG_RUN) return true;
    return false;
}

QTextOption::WrapMode wrap_for(const QString& laid_text, QTextOption::WrapMode wrap) {
    const bool between_words =
        wrap == QTextOption::WrapAtWordBoundaryOrAnywhere || wrap == QTextOption::WordWrap;
    return between_words && has_long_run(laid_text) ? QTextOption::WrapAnywhere : wrap;
}

// Each line of `t` that is wider than `width` ends in "…" where it is cut.
QString elided_lines(const QString& t, const QFont& f, int width) {
    const QFontMetrics fm(f);
    QStringList lines = t.split(QChar::LineSeparator);
    for (QString& line : lines)
        line = fm.elidedText(line, Qt::ElideRight, width);
    return lines.join(QChar::LineSeparator);
}

constexpr int UNBOUNDED = 1 << 24;
constexpr qsizetype KEEP_WHOLE = 16; // characters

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

namespace {

// Breaks `l` into lines `width` wide; returns their height.
int break_lines(QTextLayout& l, int width) {
    l.beginLayout();
    qreal y = 0;
    for (QTextLine line = l.createLine(); line.isValid(); line = l.createLine()) {
        line.setLineWidth(std::max(0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    l.endLayout();
    return int(std::ceil(y));
}

} // namespace

const Label::Laid& Label::laid_out(int width) const {
    const QString raw = text();
    const Qt::Alignment align = alignment() & Qt::AlignHorizontal_Mask;
    if (laid_ && laid_->width == width && laid_->raw == raw && laid_->font == font() &&
        laid_->align == align && laid_->wrap == wrap_)
        return *laid_;
    QString t = layout_text(raw, wrap_);
    // A single line narrower than its text shows what fits, and "…".
    if (wrap_ == QTextOption::NoWrap && width < natural().width())
        t = elided_lines(t, font(), std::max(0, width));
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
    opt.setWrapMode(wrap_for(t, wrap_));
    l.setTextOption(opt);
    l.setCacheEnabled(true);
    laid_->height = break_lines(l, width);
    return *laid_;
}

// The size of the text laid out without any width limit.
QSize Label::natural() const {
    const QString t = text();
    if (natural_.width() >= 0 && natural_text_ == t) return natural_;
    QTextLayout l(layout_text(t, wrap_), font());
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
    const QMargins m = contentsMargins();
    const QFontMetrics fm(font());
    // A short single line (an amount, a state, a name) is never cut. Any
    // other text asks for a few characters' width at most: a long text
    // elides (a single line) or wraps, and never pushes the page past the
    // window.
    const bool whole = wrap_ == QTextOption::NoWrap && text().size() <= KEEP_WHOLE;
    const int w =
        whole ? natural().width() : std::min(natural().width(), fm.averageCharWidth() * 4);
    // A wrapping label is one line tall here; the layout asks heightForWidth for more.
    const int h = wrap_ == QTextOption::NoWrap ? natural().height() : fm.height();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

QString Label::shown_text() const {
    return capped(text(), wrap_ == QTextOption::NoWrap ? LINE_LIMIT : WRAP_LIMIT);
}

// The text's height at the last few widths asked for. One layout pass asks a
// wrapping label for its height at several widths, often the same ones over
// and over; each new width costs a layout of the whole text.
struct Label::Heights {
    static constexpr int KEPT = 8;
    QString text;
    QFont font;
    QTextOption::WrapMode wrap;
    std::array<std::pair<int, int>, KEPT> seen{}; // width, height
    int used = 0, next = 0;

    const int* find(int width) const {
        for (int i = 0; i < used; ++i)
            if (seen[i].first == width) return &seen[i].second;
        return nullptr;
    }
    void keep(int width, int height) {
        seen[next] = {width, height};
        next = (next + 1) % KEPT;
        used = std::min(used + 1, KEPT);
    }
};

int Label::heightForWidth(int w) const {
    if (wrap_ == QTextOption::NoWrap) return sizeHint().height();
    const QMargins m = contentsMargins();
    const int inner = std::max(1, w - m.left() - m.right());
    const QString t = text();
    if (!heights_ || heights_->text != t || heights_->font != font() || heights_->wrap != wrap_)
        heights_.reset(new Heights{t, font(), wrap_});
    const int* known = heights_->find(inner);
    const int h = known ? *known : laid_out(inner).height;
    if (!known) heights_->keep(inner, h);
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

Label* make_label(const QString& shown, int sz, const QColor& col, bool bold,
                  QTextOption::WrapMode wrap) {
    auto* l = new Label(nullptr, shown, wrap);
    l->setFont(font(sz, bold));
    set_text_colour(l, col);
    return l;
}

} // namespace

Label* tl(QWidget* parent, const QString& t, const TextStyle& st) {
    Label* l = make_label(i18n::T(t), st.size, st.col, st.bold, QTextOption::NoWrap);
    attach(parent, l);
    return l;
}

Label* lbl(QWidget* parent, const QString& t, const TextStyle& st, Qt::Alignment al) {
    return plain_lbl(parent, i18n::T(t), st, al);
}

Label* plain_lbl(QWidget* parent, const QString& shown, const TextStyle& st, Qt::Alignment al) {
    Label* l =
        make_label(shown, st.size, st.col, st.bold, QTextOption::WrapAtWordBoundaryOrAnywhere);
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
    return tl(parent, t, st::group_heading);
}

} // namespace zarnel::ui
