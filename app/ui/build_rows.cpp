// Cards, rows, pills and bars.
#include "i18n/lang.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/paint.h"

#include <QPainter>

namespace zarnel::ui {

namespace {

// A square tile of `sz` units holding `content` in its centre.
Panel* tile(QWidget* parent, const BoxStyle& st, int sz, QWidget* content) {
    // `parent` goes straight to Panel, not through attach, so the tile is its child but has no
    // place in its layout. menu_row and step_card add it there with the alignment they need.
    auto* t = new Panel(parent, st);
    t->setFixedSize(px(sz), px(sz));
    auto* l = new QHBoxLayout(t);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content, 0, Qt::AlignCenter);
    return t;
}

class Hairline : public QWidget {
public:
    Hairline() {
        setFixedHeight(px(2));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), LINE); }
};

} // namespace

// A column rather than a grid: QGridLayout bounds its rows at 524 287 pixels,
// and a long list in a card would be cut off there.
Card::Card(QWidget* parent, const BoxStyle& style) : Panel(parent, style) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Built without a parent and added by hand: vb(this) would go through attach, which sees a
    // card and asks for column() before it is set.
    column_ = vb(nullptr, CARD_SPACING);
    outer->addWidget(column_);
}

Card* card(QWidget* parent, const CardStyle& st) {
    // An exact comparison, alpha included: a translucent white counts as coloured, so its border
    // takes CLR and not LINE.
    const bool white = st.col == QColor(Qt::white);
    auto* c = new Card(nullptr, sb(st.col, 34, st.pad, white ? LINE : CLR, 2, white));
    c->setObjectName(QStringLiteral("card"));
    set_role(c, Role::Card);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    attach(parent, c);
    return c;
}

QWidget* hline(QWidget* parent) {
    auto* h = new Hairline;
    decor(h);
    attach(parent, h);
    return h;
}

// Returns the row alone; the hairline is a separate child of `parent`, so hiding or deleting the
// row leaves the line in place. Everything is aligned to the top, so key and button stay level
// with the first line of a value that wraps.
Box* kv(QWidget* parent, const QString& k, const QString& val, bool copyable, const QColor& vcol) {
    Box* row = hb(parent, 14);
    row->setObjectName(QStringLiteral("kv"));
    Label* key = tl(nullptr, k, st::caption);
    key->setMinimumWidth(px(190));
    key->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->lay()->addWidget(key, 0, Qt::AlignTop);
    Label* value = break_anywhere(lbl(nullptr, val, {26, vcol, true}));
    value->setObjectName(QStringLiteral("value"));
    value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->lay()->addWidget(value, 1);
    if (copyable) {
        Button* c = sqbtn(row, QStringLiteral("copy"), {}, 64);
        c->setAccessibleName(i18n::Tf(QStringLiteral("%s কপি করুন"), {i18n::T(k)}));
        row->lay()->setAlignment(c, Qt::AlignTop);
        // Connected here, not passed to sqbtn, since the handler needs the button itself. `val` is
        // captured by value and so outlives the caller's string.
        QObject::connect(c, &QAbstractButton::clicked, c, [c, val] { copy(c, val); });
    }
    hline(parent);
    return row;
}

// ---------------------------------------------------------------- menu rows

const QHash<QString, QColor>& MCOL() {
    static const QHash<QString, QColor> table{
        {QStringLiteral("trash"), RD},
        {QStringLiteral("alert"), RD},
        {QStringLiteral("logout"), RD},
    };
    return table;
}

QColor mcol(const QString& icon) {
    // value() falls back to SL without adding an entry: "trash" gives RD, "copy" gives SL.
    return MCOL().value(icon, SL);
}

// Lays out one row on the button: tile, title, then the optional value and chevron. The title has
// the only stretch, so it takes the free width and pushes the rest to the far end. The hairline is
// a sibling placed after the button, not a part of it.
Button* menu_row(QWidget* parent, const QString& icon, const QString& t, Action cb,
                 const QString& right, const QColor& rc, bool chev, bool last) {
    auto* b = new Button(nullptr, sb(CLR, 22), sb(FILL, 22));
    b->setObjectName(QStringLiteral("menu_row"));
    b->setAccessibleName(right.isEmpty() ? i18n::T(t)
                                         : i18n::T(t) + QStringLiteral(", ") + i18n::T(right));
    b->setMinimumHeight(px(116));
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(0, 0, 0, 0);
    Box* row = hb(nullptr, 22);
    l->addWidget(row);
    const QColor tint = mcol(icon);
    QColor wash = tint;
    // `wash` is a copy, so the tile is 9 % opaque while the icon keeps the full tint.
    wash.setAlphaF(0.09f);
    Panel* tl_tile = tile(row, sb(wash, 26), 76, ico(icon, 38, tint));
    tl_tile->setObjectName(QStringLiteral("tile"));
    row->lay()->addWidget(tl_tile, 0, Qt::AlignVCenter);
    Label* title = lbl(nullptr, t, {31, DK});
    title->setObjectName(QStringLiteral("title"));
    row->lay()->addWidget(title, 1, Qt::AlignVCenter);
    if (!right.isEmpty()) {
        Label* v = tl(nullptr, right, {26, rc, rc != MUT});
        v->setObjectName(QStringLiteral("value"));
        row->lay()->addWidget(v, 0, Qt::AlignVCenter);
    }
    if (chev) {
        row->lay()->addWidget(ico(QStringLiteral("right"), 34, SLM), 0, Qt::AlignVCenter);
    }
    // Lets clicks on the content reach the button. It runs after the row is filled, as ig marks
    // only the descendants that exist when it is called.
    ig(row);
    // An empty std::function throws when called, so a row without an action gets no connection.
    if (cb) QObject::connect(b, &QAbstractButton::clicked, b, [cb = std::move(cb)] { cb(); });
    attach(parent, b);
    if (!last) hline(parent);
    return b;
}

// ---------------------------------------------------------------- chip

namespace {
constexpr int CHIP_MAX_W = 360; // units: half the window
}

Panel* chip(QWidget* parent, const QString& t, const QColor& col, int fs) {
    auto* c = new Panel(nullptr, chip_style(col));
    c->setObjectName(QStringLiteral("chip"));
    // Narrower than its text when the row has no room, and never more than
    // half a window wide: a long text elides and leaves its row the room.
    c->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    c->setMaximumWidth(px(CHIP_MAX_W));
    auto* l = new QHBoxLayout(c);
    l->setContentsMargins(0, 0, 0, 0);
    // The text is a darker form of the chip's colour: a channel of 200 becomes 168.
    l->addWidget(tl(nullptr, t, {fs, shade(col, 0.84), true}));
    ig(c);
    attach(parent, c, Qt::AlignRight | Qt::AlignVCenter);
    return c;
}

// ---------------------------------------------------------------- thin bar

namespace {
// QProgressBar holds whole numbers, so a share is stored in millionths: a third becomes 333333.
constexpr int BAR_STEPS = 1000000;
}

ThinBar::ThinBar(QWidget* parent, const QColor& col, int h_units)
    : QProgressBar(parent), col_(col), h_units_(h_units) {
    setObjectName(QStringLiteral("thin_bar"));
    setTextVisible(false);
    setMinimumHeight(px(h_units));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRange(0, BAR_STEPS);
    // A new QProgressBar is in its reset state, below the minimum; this gives it a real value.
    setValue(0);
}

// Stores the share, not the numbers given: 30 of 120 gives f = 0.25 and the value 250000. With mx
// = 0, v is at most 0 and the divisor is 0.0001, so the bar is empty and nothing is divided by
// zero. A negative val also ends at 0.
void ThinBar::set(double val, double mx) {
    const double top = std::max(mx, 0.0001);
    const double v = std::min(val, mx);
    const double f = std::clamp(v / top, 0.0, 1.0);
    setRange(0, BAR_STEPS);
    setValue(int(std::lround(f * BAR_STEPS)));
}

// Works from whatever range is set, not only BAR_STEPS: 50 in 0..200 is 0.25. The doubles keep the
// subtraction from overflowing int. An empty span, as in QProgressBar's busy mode, counts as
// nothing filled.
double ThinBar::fraction() const {
    const double span = double(maximum()) - minimum();
    if (span <= 0) return 0.0;
    return std::clamp((double(value()) - minimum()) / span, 0.0, 1.0);
}

QSize ThinBar::sizeHint() const {
    return QSize(px(100), px(h_units_));
}

QSize ThinBar::minimumSizeHint() const {
    // Zero width lets a crowded row squeeze the bar, while its height holds.
    return QSize(0, px(h_units_));
}

void ThinBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_box(p, QRectF(rect()), sb(FILL, 10));
    const double w = width() * fraction();
    if (w > 0) paint_box(p, QRectF(0, 0, w, height()), sb(col_, 10));
}

ThinBar* thin_bar(QWidget* parent, double val, double mx, const QColor& col, int h) {
    auto* b = new ThinBar(nullptr, col, h);
    b->set(val, mx);
    attach(parent, b);
    return b;
}

// ---------------------------------------------------------------- step card

Card* step_card(QWidget* parent, int n, const QString& title, const QString& state) {
    const bool done = state == QLatin1String("done");
    const bool active = state == QLatin1String("active");
    Card* box = card(parent, {done ? GRL : QColor(Qt::white), 30});
    box->setObjectName(QStringLiteral("step_card"));
    // lay() is the column's layout, so 18 replaces CARD_SPACING in this card.
    box->lay()->setSpacing(px(18));
    Box* head = hb(box, 16);
    // The cast gives both arms one pointer type. "done" shows a tick on GR, "active" the number in
    // DK on Y, any other state the number in MUT on FILL.
    QWidget* mark = done ? static_cast<QWidget*>(ico(QStringLiteral("check"), 34, Qt::white))
                         : tl(nullptr, QString::number(n), {30, active ? DK : MUT, true});
    Panel* badge = tile(head, sb(done ? GR : active ? Y : FILL, 32), 64, mark);
    badge->setObjectName(QStringLiteral("step_badge"));
    head->lay()->addWidget(badge, 0, Qt::AlignVCenter);
    Label* t = lbl(nullptr, title, {30, state == QLatin1String("todo") ? MUT : DK, true});
    t->setObjectName(QStringLiteral("step_title"));
    head->lay()->addWidget(t, 1, Qt::AlignVCenter);
    return box;
}

} // namespace zarnel::ui
