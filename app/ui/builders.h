#pragma once
// The widget vocabulary every screen is built from. Builders are free
// functions: each makes one recognisable widget and returns it.
//
// Attaching: a builder given a parent makes its widget a child of that parent
// and, when the parent has a layout, appends it there (with the alignment the
// builder's rule asks for). Given no parent, the widget is returned unattached
// and the caller places it. Screens adjust stretch or alignment afterwards
// with QBoxLayout::setStretchFactor / setAlignment.
//
// Texts: every text a builder shows goes through i18n::T and is drawn as plain
// text. Looks come as style records that call sites name (styles.h); sizes are
// design sizes in canvas units; box styles come from sb.
// Buttons never take focus, carry their sound name in the dynamic property
// "snd", and everything drawn on them ignores touches. Buttons, fields and
// labels expose their visible text as their accessible name, icon-only
// buttons a name from the translation table, and decorations (icons, logos,
// spacers) none at all (access.h).
#include "logic/json.h"
#include "ui/box.h"
#include "ui/style.h"
#include "ui/styles.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTextEdit>
#include <QTextOption>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>
#include <type_traits>

namespace zarnel::ui {

using Action = std::function<void()>;
using IndexAction = std::function<void(int)>;

// ---------------------------------------------------------------- layout

// Names `w` (the name tests and the tour find it by) and returns it.
template <class W> W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// A plain widget laid out as a row or a column; builders append to it.
class Box : public QWidget {
    Q_OBJECT
public:
    Box(QWidget* parent, QBoxLayout::Direction dir, int sep_units);
    QBoxLayout* lay() const { return lay_; }

private:
    QBoxLayout* lay_;
};

// Makes `w` a child of `parent` and appends it to the parent's layout, if any;
// given a card, to the card's column.
void attach(QWidget* parent, QWidget* w, Qt::Alignment align = {}, int stretch = 0);

Box* hb(QWidget* parent = nullptr, int sep = 16);
Box* vb(QWidget* parent = nullptr, int sep = 12);

// Lets `w` take all free horizontal space of its row.
QWidget* fill_h_widget(QWidget* w);
template <class W> W* fill_h(W* w) {
    fill_h_widget(w);
    return w;
}

// An empty spacer of `h` units that ignores touches.
QWidget* gap(QWidget* parent, int h = 10);

// The do-nothing action, for rows that are shown but not actionable.
inline void noop() {}

// `w` and all of its descendants ignore touches.
QWidget* ig_widget(QWidget* w);
template <class W> W* ig(W* w) {
    ig_widget(w);
    return w;
}

// ---------------------------------------------------------------- text

// The most of a text that is laid out, so that laying it out takes a bounded
// time whatever the server sends. A single line shows at most a few dozen
// characters and ends in "…" when it has more (LINE_LIMIT is well past any
// line a window holds). A wrapping label stops after WRAP_LIMIT characters
// and ends in "…": about a phone screen of text, many times the notices,
// reasons and notes the server sends for a label, and what a card can show
// readably. Laid out at one width that is about a millisecond; a layout pass
// asks for several widths. A text that is what a page shows is shown whole
// instead, in pieces built as they come into view (long_text.h).
inline constexpr qsizetype LINE_LIMIT = 400;
inline constexpr qsizetype WRAP_LIMIT = 2000;
// `s` cut to `limit` UTF-16 units (a bound on the work of laying it out) with
// "…" after it, never inside a surrogate pair.
QString capped(const QString& s, qsizetype limit);

// A plain-text label laid out by the kit itself, so it can wrap between words,
// inside an over-long word, or between any two characters.
class Label : public QLabel {
    Q_OBJECT
public:
    Label(QWidget* parent, const QString& shown, QTextOption::WrapMode wrap);
    ~Label() override;
    QTextOption::WrapMode wrap_mode() const { return wrap_; }
    void set_wrap(QTextOption::WrapMode mode);
    // The text as far as it is shown: a very long one is cut short, with "…".
    QString shown_text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_ != QTextOption::NoWrap; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    struct Laid;
    struct Heights;
    const Laid& laid_out(int width) const;
    QSize natural() const;

    QTextOption::WrapMode wrap_;
    mutable std::unique_ptr<Laid> laid_;
    mutable std::unique_ptr<Heights> heights_;
    mutable QString natural_text_;
    mutable QSize natural_{-1, -1};
};

// One line of T(t), never wrapping; ignores touches.
Label* tl(QWidget* parent, const QString& t, const TextStyle& st = st::body);
// A wrapping label taking all free width; lines aligned per `al`.
Label* lbl(QWidget* parent, const QString& t, const TextStyle& st = st::body,
           Qt::Alignment al = Qt::AlignLeft);
// `lbl` showing `shown` as it is, without the translation lookup (a part of
// a text that was looked up whole).
Label* plain_lbl(QWidget* parent, const QString& shown, const TextStyle& st = st::body,
                 Qt::Alignment al = Qt::AlignLeft);
// Numbers are shown as text too, in their shortest exact form.
template <class N> QString number_shown(N value) {
    if constexpr (std::is_floating_point_v<N>)
        return std::isfinite(value) ? json::number_text(double(value)) : QString();
    else
        return QString::number(value);
}
template <class N>
requires(std::is_arithmetic_v<N> &&
         !std::is_same_v<N, bool>) Label* tl(QWidget* parent, N value,
                                             const TextStyle& st = st::body) {
    return tl(parent, number_shown(value), st);
}
template <class N>
requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>) Label* lbl(
    QWidget* parent, N value, const TextStyle& st = st::body, Qt::Alignment al = Qt::AlignLeft) {
    return lbl(parent, number_shown(value), st, al);
}
// For addresses, hashes and keys: break between any two characters, and show
// every character as it is (no contextual alternates: "0x1" stays "0x1").
Label* break_anywhere(Label* l);
// `f` without the optional shaping of Latin text (ligatures, alternates);
// scripts that need shaping keep it.
QFont unshaped(QFont f);
// Draws `l`'s text in `col` (also inside a button, whose inherited role would
// be ButtonText).
void set_text_colour(QLabel* l, const QColor& col);
// A group heading: bold, 27, muted.
Label* section(QWidget* parent, const QString& t);

// ---------------------------------------------------------------- buttons

// A button painted from two box styles (normal and pressed); its content is
// laid out on it, inside the style's inner margin. A shadow of the normal
// style lies beneath it as a sibling, so the button's bounds do not clip it.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    Button(QWidget* parent, const BoxStyle& normal, const BoxStyle& pressed);
    const BoxStyle& normal_style() const { return normal_; }
    const BoxStyle& pressed_style() const { return pressed_; }
    // The style drawn now.
    const BoxStyle& shown_style() const { return isDown() ? pressed_ : normal_; }
    void set_styles(const BoxStyle& normal, const BoxStyle& pressed);

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void show_state();
    void apply_margins();

    BoxStyle normal_, pressed_;
    QPointer<BoxShadow> shadow_;
    double margins_scale_ = 0;
};

// Each of red, green and blue times `f`; alpha unchanged.
QColor shade(const QColor& c, double f);
// GR, DK, Y and the address-copy green #047857, more than 90 % opaque.
bool strong_colour(const QColor& c);
BoxStyle cbtn_style(const QColor& bg, int rad = 30);
BoxStyle cbtn_pressed_style(const QColor& bg, int rad = 30);

// The primary button: at least h × 0.9 tall, bold text (and optional icon) centred.
Button* cbtn(QWidget* parent, const QString& t, Action cb, const ButtonStyle& st = st::confirm);
// A square white icon button with a hairline border. A screen reader calls it
// `name` (a translation key), or by the kit's name for `icon` ("left": Back,
// "copy": Copy) when none is given.
Button* sqbtn(QWidget* parent, const QString& icon, Action cb, int sz = 88,
              const QString& name = {});
// The kit's name (a translation key) of a button showing only `icon`, or "".
QString icon_button_name(const QString& icon);

// ---------------------------------------------------------------- cards and rows

// The spacing of a card's column, in units.
inline constexpr int CARD_SPACING = 14;
// A full-width panel holding one column (CARD_SPACING apart) inside its inner
// margin. Builders given the card append to its column (attach), and naming
// the card names the panel. The column's bounds clip what is drawn beyond its
// content (a button's shadow), as the card's inner margin is the card's own.
class Card : public Panel {
    Q_OBJECT
public:
    Card(QWidget* parent, const BoxStyle& style);
    Box* column() const { return column_; }
    QBoxLayout* lay() const { return column_->lay(); }

private:
    Box* column_;
};
// Appends a full-width card and returns it.
Card* card(QWidget* parent, const CardStyle& st = st::card);
QWidget* hline(QWidget* parent);
// A key/value row with a hairline below; the copy button copies `val` itself.
Box* kv(QWidget* parent, const QString& k, const QString& val, bool copyable = false,
        const QColor& vcol = DK);

// Tile tints of menu rows by icon name; names not listed use SL.
const QHash<QString, QColor>& MCOL();
QColor mcol(const QString& icon);
Button* menu_row(QWidget* parent, const QString& icon, const QString& t, Action cb,
                 const QString& right = {}, const QColor& rc = MUT, bool chev = true,
                 bool last = false);

// A small pill; sits at the end of its row, vertically centred.
Panel* chip(QWidget* parent, const QString& t, const QColor& col, int fs = 23);
// A red dot at the top-right corner of `b` when n > 0; otherwise nothing (nullptr).
QWidget* badge_dot(QWidget* b, int n);

// A progress bar without text: FILL track, `col` fill. It paints from
// QProgressBar's range and value, so setRange/setValue keep working.
class ThinBar : public QProgressBar {
    Q_OBJECT
public:
    ThinBar(QWidget* parent, const QColor& col, int h_units);
    // Range 0..max(mx, 0.0001), value min(val, mx).
    void set(double val, double mx);
    // The filled share, 0..1.
    double fraction() const;
    QColor colour() const { return col_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor col_;
    int h_units_;
};
ThinBar* thin_bar(QWidget* parent, double val, double mx, const QColor& col, int h = 12);

// A numbered step; `state` is "done", "active" or anything else (to do).
Card* step_card(QWidget* parent, int n, const QString& title, const QString& state);

// ---------------------------------------------------------------- choice rows

Box* chips(QWidget* parent, const QStringList& items, int sel, IndexAction cb);
Box* utabs(QWidget* parent, const QStringList& items, int sel, IndexAction cb);

// ---------------------------------------------------------------- placeholders

// A pulsing stand-in for content still loading; the caller removes it.
Box* skeleton(QWidget* parent, int n = 3, bool cards = true);
// Removes the skeleton placed directly in `parent`, if there is one.
void drop_skeleton(QWidget* parent);
Box* loading(QWidget* parent);
Box* empty(QWidget* parent, const QString& icon, const QString& t);

// ---------------------------------------------------------------- text entry

// On-screen keyboard kinds.
enum class Kb { Text, Email, Number, Phone };
Qt::InputMethodHints kb_hints(Kb kb, bool secret = false);

// The single-line entry of `field`: no box of its own, a green caret.
class Entry : public QLineEdit {
    Q_OBJECT
public:
    Entry(QWidget* parent, ui::Panel* frame);
    // What the on-screen keyboard's action key shows ("next", "done", ...).
    void set_enter_key(Qt::EnterKeyType type);
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QPointer<ui::Panel> frame_;
    QTimer blink_;
    bool caret_on_ = false;
    Qt::EnterKeyType enter_key_ = Qt::EnterKeyDefault;
};

// The multi-line box of `area`: grows with its content instead of scrolling.
class AreaEdit : public QTextEdit {
    Q_OBJECT
public:
    AreaEdit(QWidget* parent, ui::Panel* frame, int minh_units);

protected:
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void fit_height();

    QPointer<ui::Panel> frame_;
    int minh_units_;
    QTimer blink_;
    bool caret_on_ = false;
};

QLineEdit* field(QWidget* parent, const QString& label_t, const QString& ph, bool secret = false,
                 const QString& txt = {}, Kb kb = Kb::Text);
// A form's fields in order: Return (the keyboard's action key, "next" on
// each) moves on to the next one, and in the last ("go") presses `main`.
// A held key's repeats are dropped, so holding it sends the form once.
void chain_fields(const QList<QLineEdit*>& fields, QAbstractButton* main);
// The labelled block (label and frame) of an entry made by `field` or `area`:
// the unit a screen hides as a whole.
QWidget* block_of(QWidget* entry);
// Flips whether `e` hides its characters; the icon shows `eye` while hidden.
void toggle_secret(QLineEdit* e, QWidget* ic);
// The frame look of fields: white with a 2-unit Y border when focused.
void focus_style(Panel* pn, bool on);
QTextEdit* area(QWidget* parent, const QString& label_t, const QString& ph, int minh = 220);

// ---------------------------------------------------------------- feedback

// Toasts and the celebration are transient layers of the window that `on`
// belongs to (the app's root, or any top-level widget in the gallery); toasts
// end on that window's kit clock, and `copy` writes to its kit clipboard
// (kit.h). Their chosen sound is kept in the layer's property "sound".
inline constexpr int TOAST_MS = 3200;
QWidget* toast(QWidget* on, const QString& m, bool good = false);
void copy(QWidget* on, const QString& val);
QWidget* celebrate(QWidget* on, const QString& title, const QString& sub);
void celebrate_close(QWidget* on);

// A full-window dim layer that blocks every touch and keeps one sheet centred.
class ModalLayer : public QWidget {
    Q_OBJECT
public:
    explicit ModalLayer(double alpha, QWidget* parent = nullptr);
    // The white sheet (radius 34, inner margin 44, hairline border, soft shadow).
    Panel* sheet() const { return sheet_; }
    Box* column() const { return column_; }
    // Puts the sheet at `s` of its size around the centre (1 = as laid out).
    void set_sheet_scale(double s);
    // Grows the sheet from `from` to its full size in `ms`, cubic ease-out.
    void grow_sheet(double from, int ms);
    // Fades the layer out in `ms`, then deletes it; touches stay blocked
    // meanwhile. Later calls do nothing.
    void fade_away(int ms);
    bool closing() const { return closing_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}

private:
    void place_sheet();

    double alpha_;
    double sheet_scale_ = 1.0;
    // While fading away: a picture of the layer, drawn at `opacity_` (a graphics
    // effect here would nest with the press motion of the button just pressed).
    QPixmap snapshot_;
    double opacity_ = 1.0;
    bool closing_ = false;
    Panel* sheet_;
    Box* column_;
};

// How the transient layer `layer` is drawn again on a new frame (a new scale
// or language): `draw` builds its like as it stands now, at the current
// scale, not yet added to a window, without its sound or its opening motion.
void draws_again(QWidget* layer, std::function<QWidget*()> draw);
// `layer` drawn again; nullptr when it has no way to be or is on its way out.
QWidget* drawn_again(QWidget* layer);

// Fades `w` between two opacities; `done` runs after, while `w` lives.
void fade(QWidget* w, double from, double to, int ms, std::function<void()> done = {});

} // namespace zarnel::ui
