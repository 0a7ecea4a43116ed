// Text entry: the labelled single-line field, the growing text box and
// their focus look.
#include "i18n/lang.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/icons.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleHints>

namespace zarnel::ui {

namespace {

const QColor HINT = SLM; // placeholder grey

// The toolkit draws its caret inverted over the text colour; the kit draws its
// own green one, so the built-in caret is made zero wide.
class NoCaretStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override {
        if (m == PM_TextCursorWidth) return 0;
        return QProxyStyle::pixelMetric(m, o, w);
    }
};

QStyle* no_caret_style() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new NoCaretStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

int caret_width() {
    return std::max(2, px(3));
}

// Blinks while focused; every edit shows the caret at once.
void start_blink(QTimer& t, QWidget* owner, bool& on) {
    on = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0) {
        t.setInterval(flash / 2);
        t.start();
    }
    owner->update();
}

void stop_blink(QTimer& t, QWidget* owner, bool& on) {
    t.stop();
    on = false;
    owner->update();
}

void entry_palette(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, CLR);
    pal.setColor(QPalette::Window, CLR);
    pal.setColor(QPalette::Text, DK);
    pal.setColor(QPalette::PlaceholderText, HINT);
    w->setPalette(pal);
}

// The frame of a field or text box: its focus look.
Panel* entry_frame(QWidget* parent) {
    auto* pn = new Panel(parent);
    pn->setObjectName(QStringLiteral("frame"));
    focus_style(pn, false);
    return pn;
}

// The vertical block holding the optional label and the frame.
Box* labelled_block(QWidget* parent, const QString& label_t) {
    Box* block = vb(parent, 12);
    block->setObjectName(QStringLiteral("field_block"));
    // The entry is named after its label; the label itself is not read again.
    if (!label_t.isEmpty())
        decor(tl(block, label_t, st::field_label))->setObjectName(QStringLiteral("label"));
    return block;
}

QString entry_name(const QString& label_t, const QString& ph) {
    return i18n::T(label_t.isEmpty() ? ph : label_t);
}

// The eye toggle of a secret field: "Show password", on while the text shows.
void show_secret_state(QWidget* eye, bool shown) {
    announce(eye, Role::Toggle, i18n::T(QStringLiteral("পাসওয়ার্ড দেখান")));
    set_checked_state(eye, shown);
}

} // namespace

Qt::InputMethodHints kb_hints(Kb kb, bool secret) {
    Qt::InputMethodHints h = Qt::ImhNone;
    switch (kb) {
    case Kb::Text:
        break;
    case Kb::Email:
        h = Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText;
        break;
    case Kb::Number:
        h = Qt::ImhDigitsOnly;
        break;
    case Kb::Phone:
        h = Qt::ImhDialableCharactersOnly;
        break;
    }
    // Secrets stay out of the keyboard's dictionary even while shown.
    if (secret) h |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    return h;
}

// ---------------------------------------------------------------- Entry

Entry::Entry(QWidget* parent, ui::Panel* frame) : QLineEdit(parent), frame_(frame) {
    setStyle(no_caret_style());
    setFrame(false);
    entry_palette(this);
    // Typed addresses and hashes show every character as typed.
    setFont(unshaped(ui::font(31)));
    setFixedHeight(px(104));
    setTextMargins(px(30), 0, px(12), 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&blink_, &QTimer::timeout, this, [this] {
        caret_on_ = !caret_on_;
        update();
    });
    auto show_now = [this] {
        if (hasFocus()) start_blink(blink_, this, caret_on_);
    };
    connect(this, &QLineEdit::cursorPositionChanged, this, show_now);
    connect(this, &QLineEdit::textChanged, this, show_now);
}

void Entry::set_enter_key(Qt::EnterKeyType type) {
    enter_key_ = type;
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnterKeyType);
}

QVariant Entry::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnterKeyType && enter_key_ != Qt::EnterKeyDefault) return enter_key_;
    return QLineEdit::inputMethodQuery(query);
}

void Entry::paintEvent(QPaintEvent* e) {
    QLineEdit::paintEvent(e);
    if (!caret_on_ || !hasFocus() || hasSelectedText()) return;
    const QRect r = cursorRect();
    const int h = QFontMetrics(font()).height();
    const int x = r.left() + 5; // the toolkit's caret rectangle starts 5 px before the caret
    QPainter p(this);
    p.fillRect(QRect(x - caret_width() / 2, r.center().y() - h / 2, caret_width(), h), GR);
}

void Entry::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (frame_) focus_style(frame_, true);
    start_blink(blink_, this, caret_on_);
}

void Entry::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (frame_) focus_style(frame_, false);
    stop_blink(blink_, this, caret_on_);
}

// ---------------------------------------------------------------- chain_fields

namespace {

// Watches a form's fields for Return; owned by the first field.
class FieldChain final : public QObject {
public:
    FieldChain(const QList<QLineEdit*>& fields, QAbstractButton* main)
        : QObject(fields.first()), main_(main) {
        for (QLineEdit* f : fields) {
            fields_.append(f);
            f->installEventFilter(this);
            if (auto* entry = qobject_cast<Entry*>(f))
                entry->set_enter_key(f == fields.last() ? Qt::EnterKeyGo : Qt::EnterKeyNext);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (!key->isAutoRepeat()) advance(watched);
        return true;
    }

private:
    void advance(QObject* from) {
        qsizetype at = 0;
        while (at < fields_.size() && fields_[at].data() != from)
            ++at;
        for (qsizetype i = at + 1; i < fields_.size(); ++i)
            if (fields_[i] && fields_[i]->isVisible() && fields_[i]->isEnabled()) {
                fields_[i]->setFocus(Qt::TabFocusReason);
                return;
            }
        if (main_ && main_->isVisible() && main_->isEnabled()) main_->click();
    }

    QList<QPointer<QLineEdit>> fields_;
    QPointer<QAbstractButton> main_;
};

} // namespace

void chain_fields(const QList<QLineEdit*>& fields, QAbstractButton* main) {
    if (!fields.isEmpty()) new FieldChain(fields, main);
}

// ---------------------------------------------------------------- AreaEdit

AreaEdit::AreaEdit(QWidget* parent, ui::Panel* frame, int minh_units)
    : QTextEdit(parent), frame_(frame), minh_units_(minh_units) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Words wrap; a word wider than the box (a pasted hash) breaks inside.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setCursorWidth(0);
    setTabChangesFocus(true);
    entry_palette(this);
    entry_palette(viewport());
    setFont(unshaped(ui::font(31)));
    document()->setDocumentMargin(0);
    setViewportMargins(px(30), px(24), px(24), px(24));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, &AreaEdit::fit_height);
    connect(&blink_, &QTimer::timeout, this, [this] {
        caret_on_ = !caret_on_;
        viewport()->update();
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (hasFocus()) start_blink(blink_, viewport(), caret_on_);
    });
    fit_height();
}

void AreaEdit::fit_height() {
    const int doc = int(std::ceil(document()->size().height()));
    const int line = QFontMetrics(font()).height();
    const int h = std::max(px(minh_units_), std::max(doc, line) + px(24) + px(24));
    if (h != height() || minimumHeight() != h) setFixedHeight(h);
    verticalScrollBar()->setValue(0);
}

void AreaEdit::resizeEvent(QResizeEvent* e) {
    QTextEdit::resizeEvent(e);
    fit_height();
}

void AreaEdit::paintEvent(QPaintEvent* e) {
    QTextEdit::paintEvent(e);
    if (!caret_on_ || !hasFocus() || textCursor().hasSelection()) return;
    const QRect r = cursorRect();
    QPainter p(viewport());
    p.fillRect(QRect(r.left() - caret_width() / 2, r.top(), caret_width(), r.height()), GR);
}

void AreaEdit::focusInEvent(QFocusEvent* e) {
    QTextEdit::focusInEvent(e);
    if (frame_) focus_style(frame_, true);
    start_blink(blink_, viewport(), caret_on_);
}

void AreaEdit::focusOutEvent(QFocusEvent* e) {
    QTextEdit::focusOutEvent(e);
    if (frame_) focus_style(frame_, false);
    stop_blink(blink_, viewport(), caret_on_);
}

// ---------------------------------------------------------------- builders

void focus_style(Panel* pn, bool on) {
    if (!pn) return;
    const char* own = "zarnel_focus_style";
    BoxStyle s = pn->box();
    if (!pn->property(own).toBool()) {
        s = sb(FILL, 26);
        s.border_w = 2;
        s.border = CLR;
        pn->setProperty(own, true);
    }
    s.bg = on ? QColor(Qt::white) : FILL;
    s.border = on ? Y : CLR;
    pn->set_box(s);
}

QLineEdit* field(QWidget* parent, const QString& label_t, const QString& ph, bool secret,
                 const QString& txt, Kb kb) {
    Box* block = labelled_block(parent, label_t);
    Panel* frame = entry_frame(block);
    block->lay()->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* e = new Entry(frame, frame);
    e->setObjectName(QStringLiteral("entry"));
    e->setAccessibleName(entry_name(label_t, ph));
    e->setPlaceholderText(i18n::T(ph));
    e->setText(txt);
    e->setInputMethodHints(kb_hints(kb, secret));
    if (secret) e->setEchoMode(QLineEdit::Password);
    row->addWidget(e, 1);
    if (secret) {
        auto* eye = new Button(frame, sbx(CLR, 0), sbx(CLR, 0));
        eye->setObjectName(QStringLiteral("eye"));
        show_secret_state(eye, false);
        eye->setFixedSize(px(100), px(104));
        auto* l = new QHBoxLayout(eye);
        l->setContentsMargins(0, 0, 0, 0);
        QWidget* ic = ico(QStringLiteral("eye"), 40, MUT);
        l->addWidget(ic, 0, Qt::AlignCenter);
        ig(ic);
        QObject::connect(eye, &QAbstractButton::clicked, eye,
                         [e, ic = QPointer<QWidget>(ic)] { toggle_secret(e, ic); });
        row->addWidget(eye);
    }
    return e;
}

QWidget* block_of(QWidget* entry) {
    QWidget* frame = entry ? entry->parentWidget() : nullptr;
    return frame ? frame->parentWidget() : nullptr;
}

void toggle_secret(QLineEdit* e, QWidget* ic) {
    if (!e) return;
    const bool now_hidden = e->echoMode() != QLineEdit::Password;
    e->setEchoMode(now_hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (!ic) return;
    set_ico(ic, now_hidden ? QStringLiteral("eye") : QStringLiteral("eye_off"));
    for (QWidget* w = ic->parentWidget(); w; w = w->parentWidget())
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            show_secret_state(b, !now_hidden);
            break;
        }
}

QTextEdit* area(QWidget* parent, const QString& label_t, const QString& ph, int minh) {
    Box* block = labelled_block(parent, label_t);
    Panel* frame = entry_frame(block);
    block->lay()->addWidget(frame);
    auto* l = new QHBoxLayout(frame);
    l->setContentsMargins(0, 0, 0, 0);
    auto* a = new AreaEdit(frame, frame, minh);
    a->setObjectName(QStringLiteral("area"));
    a->setAccessibleName(entry_name(label_t, ph));
    a->setPlaceholderText(i18n::T(ph));
    l->addWidget(a);
    return a;
}

} // namespace zarnel::ui
