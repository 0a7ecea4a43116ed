// Buttons: the primary button, the square icon button, choice rows and the
// unread dot.
#include "i18n/lang.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/draw.h"
#include "ui/icons.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QVBoxLayout>

namespace zarnel::ui {

Button::Button(QWidget* parent, const BoxStyle& normal, const BoxStyle& pressed)
    : QAbstractButton(parent), normal_(normal), pressed_(pressed) {
    install_access();
    setFocusPolicy(Qt::NoFocus);
    setProperty("snd", QStringLiteral("tap"));
    connect(this, &QAbstractButton::pressed, this, &Button::show_state);
    connect(this, &QAbstractButton::released, this, &Button::show_state);
    // Run once here so that the margins and any shadow exist before the first press.
    show_state();
}

void Button::set_styles(const BoxStyle& normal, const BoxStyle& pressed) {
    normal_ = normal;
    pressed_ = pressed;
    show_state();
}

void Button::show_state() {
    const BoxStyle& st = shown_style();
    // A button built without a parent gives its shadow none either; the shadow joins the button's
    // parent when the button receives its ParentChange event.
    if (has_shadow(st) && !shadow_) shadow_ = new BoxShadow(this, st);
    if (shadow_) shadow_->set_style(st);
    apply_margins();
    update();
}

void Button::apply_margins() {
    const QMargins pad = shown_style().pad;
    margins_scale_ = canvas_scale();
    setContentsMargins(px(pad.left()), px(pad.top()), px(pad.right()), px(pad.bottom()));
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_box(p, QRectF(rect()), shown_style());
}

void Button::changeEvent(QEvent* e) {
    // Enabling or disabling sends neither pressed nor released, so the look is refreshed from
    // here.
    if (e->type() == QEvent::EnabledChange) show_state();
    QAbstractButton::changeEvent(e);
}

void Button::resizeEvent(QResizeEvent* e) {
    if (margins_scale_ != canvas_scale()) apply_margins();
    QAbstractButton::resizeEvent(e);
}

namespace {

// Wires the action; the context is the button, so a gone button calls nothing.
void on_press(Button* b, Action cb) {
    if (cb) QObject::connect(b, &QAbstractButton::clicked, b, [cb = std::move(cb)] { cb(); });
}

// Puts `content` centred on the face of `b`, ignoring touches.
void centre_on(Button* b, QWidget* content) {
    auto* l = new QHBoxLayout(b);
    // The layout adds no margin, but the button's contents margins, set from its style's pad,
    // still apply around the content.
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content, 0, Qt::AlignCenter);
    ig(content);
}

} // namespace

QColor shade(const QColor& c, double f) {
    // Scales the three colour channels and keeps the alpha: with f = 0.86 a channel of 200 becomes
    // 172. Keep f between 0 and 1, since fromRgbF expects channels in that range.
    QColor out = QColor::fromRgbF(float(c.redF() * f), float(c.greenF() * f), float(c.blueF() * f),
                                  c.alphaF());
    return out;
}

bool strong_colour(const QColor& c) {
    // Compared in thousandths so that "alpha 0.9" stays exactly at the limit.
    if (std::lround(c.alphaF() * 1000) <= 900) return false;
    // The alpha has been judged above, so the comparison is of red, green and blue alone.
    const QRgb rgb = c.rgb() & 0xFFFFFF;
    for (const QColor& s : {GR, DK, Y, COPY_GREEN})
        if ((s.rgb() & 0xFFFFFF) == rgb) return true;
    return false;
}

BoxStyle cbtn_style(const QColor& bg, int rad) {
    BoxStyle s = sb(bg, rad, 0);
    if (strong_colour(bg)) {
        // The shadow takes the button's own colour at 14% opacity; colours that are not strong get
        // no shadow.
        QColor sh = bg;
        sh.setAlphaF(0.14f);
        s.shadow = sh;
        s.shadow_size = 5;
        s.shadow_offset = QPoint(0, 2);
    }
    return s;
}

BoxStyle cbtn_pressed_style(const QColor& bg, int rad) {
    // No shadow here, so a strong button's shadow is hidden while this style is shown and returns
    // with the normal one.
    return sb(shade(bg, 0.86), rad, 0);
}

Button* cbtn(QWidget* parent, const QString& t, Action cb, const ButtonStyle& st) {
    auto* b = new Button(nullptr, cbtn_style(st.bg, st.rad), cbtn_pressed_style(st.bg, st.rad));
    b->setObjectName(QStringLiteral("cbtn"));
    b->setAccessibleName(i18n::T(t));
    // The requested height is cut by a tenth: 100 gives a minimum of 90 units.
    b->setMinimumHeight(px(int(st.h * 0.9)));
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Box* row = hb(nullptr, 14);
    if (!st.icon.isEmpty())
        row->lay()->addWidget(ico(st.icon, int(st.fs * 1.1), st.fg), 0, Qt::AlignVCenter);
    row->lay()->addWidget(tl(nullptr, t, {st.fs, st.fg, true}), 0, Qt::AlignVCenter);
    centre_on(b, row);
    press_fx(b);
    on_press(b, std::move(cb));
    // The button joins its parent last, with its content, effect and action already in place.
    attach(parent, b);
    return b;
}

QString icon_button_name(const QString& icon) {
    static const QHash<QString, QString> names{
        {QStringLiteral("left"), QStringLiteral("পেছনে")},
        {QStringLiteral("copy"), QStringLiteral("কপি")},
    };
    // Gives an empty string for an icon not in the table, so a button with such an icon needs its
    // name passed to sqbtn().
    return names.value(icon);
}

Button* sqbtn(QWidget* parent, const QString& icon, Action cb, int sz, const QString& name) {
    auto* b = new Button(nullptr, sb(Qt::white, 28, 0, LINE), sb(FILL, 28, 0, LINE));
    b->setObjectName(QStringLiteral("sqbtn"));
    b->setAccessibleName(i18n::T(name.isEmpty() ? icon_button_name(icon) : name));
    b->setFixedSize(px(sz), px(sz));
    centre_on(b, ico(icon, int(sz * 0.44), DK));
    press_fx(b);
    on_press(b, std::move(cb));
    attach(parent, b, Qt::AlignVCenter);
    return b;
}

// ---------------------------------------------------------------- choice rows

Box* chips(QWidget* parent, const QStringList& items, int sel, IndexAction cb) {
    // A tap just reports the index through `cb`; the highlight is fixed while building and does
    // not move by itself. A `sel` outside the list, such as -1, lights no chip.
    Box* row = hb(parent, 14);
    row->setObjectName(QStringLiteral("chips"));
    for (int i = 0; i < items.size(); ++i) {
        const bool on = i == sel;
        const QColor fill = on ? Y : QColor(Qt::white);
        BoxStyle normal = sb(fill, 28, 0, on ? Y : LINE);
        BoxStyle pressed = sb(shade(fill, 0.92), 28, 0, on ? Y : LINE);
        // Both states share the same pad, so the text does not shift when the chip is pressed.
        normal.pad = pressed.pad = QMargins(40, 0, 40, 0);
        auto* b = new Button(row, normal, pressed);
        b->setObjectName(QStringLiteral("chip:%1").arg(i));
        announce(b, Role::Choice, i18n::T(items[i]));
        set_checked_state(b, on);
        b->setFixedHeight(px(82));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        centre_on(b, tl(nullptr, items[i], {29, on ? DK : MUT, true}));
        // The action is copied, not moved, because every chip needs its own.
        if (cb) QObject::connect(b, &QAbstractButton::clicked, b, [cb, i] { cb(i); });
        row->lay()->addWidget(b);
    }
    // Takes up the spare width, so the chips stay together at the start of the row.
    row->lay()->addStretch(1);
    return row;
}

Box* utabs(QWidget* parent, const QStringList& items, int sel, IndexAction cb) {
    Box* col = vb(parent, 0);
    col->setObjectName(QStringLiteral("utabs"));
    Box* row = hb(col, 0);
    set_role(row, Role::TabList);
    for (int i = 0; i < items.size(); ++i) {
        const bool on = i == sel;
        Box* tab = vb(nullptr, 0);
        // Equal stretch shares the row's width among the tabs.
        row->lay()->addWidget(tab, 1);
        auto* b = new Button(tab, sbx(CLR, 0), sbx(CLR, 0));
        b->setObjectName(QStringLiteral("tab:%1").arg(i));
        announce(b, Role::Tab, i18n::T(items[i]));
        set_checked_state(b, on);
        b->setFixedHeight(px(92));
        centre_on(b, tl(nullptr, items[i], {32, on ? DK : MUT, true}));
        if (cb) QObject::connect(b, &QAbstractButton::clicked, b, [cb, i] { cb(i); });
        tab->lay()->addWidget(b);
        // Unselected tabs get a bar too, in CLR, so that all of them have the same height: 92 + 7
        // = 99 units.
        auto* bar = decor(new Panel(tab, sbx(on ? Y : CLR, 0)));
        bar->setObjectName(QStringLiteral("tab_bar"));
        bar->setFixedHeight(px(7));
        tab->lay()->addWidget(bar);
    }
    hline(col);
    return col;
}

// ---------------------------------------------------------------- badge dot

namespace {

// Keeps itself 6 units in from the top and right edges of its button.
class CornerDot : public Panel {
public:
    explicit CornerDot(QWidget* b) : Panel(b, sb(RD, 20, 0, Qt::white)) {
        setObjectName(QStringLiteral("dot"));
        decor(this);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(px(24), px(24));
        // The dot is in no layout, so it must watch the button's size to stay in its corner.
        b->installEventFilter(this);
        place();
        raise();
        // A child added to a parent already on screen stays hidden until it is shown.
        show();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == parent() && e->type() == QEvent::Resize) place();
        return false;
    }

private:
    // At scale 1 a button 100 wide puts the dot at x = 100 - 6 - 24 = 70 and y = 6.
    void place() { move(parentWidget()->width() - px(6) - width(), px(6)); }
};

} // namespace

QWidget* badge_dot(QWidget* b, int n) {
    // The count only decides whether there is a dot; the number itself is not drawn. The dot is a
    // child of `b` and is deleted with it.
    if (!b || n <= 0) return nullptr;
    return new CornerDot(b);
}

} // namespace zarnel::ui
