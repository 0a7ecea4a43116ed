/*
 * Turns a ledger entry into one painted row and maps entry types to translated labels. ledger_row
 * reduces the entry to three finished strings and a credit flag, and LedgerRow works from those
 * alone. Its size hints and its painting measure the same strings with the same fonts and
 * constants, so a font or gap changed in one place must change in the other. ledger_row_block
 * wraps that row and its separator in a box of their own.
 */
#include "screens/orders/ledger_row.h"

#include "i18n/lang.h"
#include "logic/actions_orders.h"
#include "logic/format.h"
#include "logic/json.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/paint.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zarnel {

namespace {

// Unscaled sizes: TILE and the gaps go through ui::px where they are used, while the icon and font
// sizes are handed over as they are.
constexpr int TILE = 76;
constexpr int TILE_ICON = 38;
constexpr int GAP = 22;     // between the tile, the texts and the amount
constexpr int LINE_GAP = 4; // between the type and the time
constexpr int LABEL_FS = 27;
constexpr int TIME_FS = 22;
constexpr int AMOUNT_FS = 28;

// One movement painted by one widget: ledgers run to thousands of rows, and a
// row of labels and layouts costs several times the time and memory. Only
// the icon stays a widget of its own, so a brand's replacement icon shows here
// too. The texts are kept as properties ("label", "time", "amount") and in
// the accessible name.
class LedgerRow : public QWidget {
public:
    LedgerRow(const QString& label, const QString& time, const QString& amount, bool credit)
        : label_(label), time_(time), amount_(amount), tint_(credit ? ui::GR : ui::RD),
          wash_(credit ? ui::GRL : ui::RDL) {
        setObjectName(QStringLiteral("ledger_row"));
        setProperty("credit", credit);
        setProperty("label", label);
        setProperty("time", time);
        setProperty("amount", amount);
        ui::announce(this, ui::Role::Text,
                     label + QStringLiteral(", ") + time + QStringLiteral(", ") + amount);
        // Clicks and drags fall through to the widget underneath, as the row has no action of its
        // own.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The icon becomes a child of the row, which therefore deletes it. resizeEvent places it,
        // since the row has no final size yet.
        icon_ = ui::ico(credit ? QStringLiteral("down") : QStringLiteral("up"), TILE_ICON, tint_);
        icon_->setParent(this);
    }

    // With ui::px leaving sizes unchanged, a label 200 wide, a time of 150 and an amount of 90 ask
    // for 76 + 44 + 200 + 90 = 410.
    QSize sizeHint() const override {
        const int texts = std::max(label_w(), time_w());
        return {ui::px(TILE + 2 * GAP) + texts + amount_w(), row_h()};
    }
    // Leaves out the label and time: in a narrow row they give up their width first, and the
    // amount keeps all of its own.
    QSize minimumSizeHint() const override {
        return {ui::px(TILE + 2 * GAP) + amount_w(), row_h()};
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int tile = ui::px(TILE);
        // Uses the same centre as the circle drawn in paintEvent; move one and the other must
        // follow.
        icon_->move((tile - icon_->width()) / 2, (height() - icon_->height()) / 2);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int tile = ui::px(TILE);
        p.setPen(Qt::NoPen);
        p.setBrush(wash_);
        p.drawEllipse(QRectF(0, (height() - tile) / 2.0, tile, tile));

        const int aw = amount_w();
        const int left = tile + ui::px(GAP);
        // What remains for the label and time: a row 600 wide with an amount of 90 leaves 600 - 98
        // - 22 - 90 = 390, unscaled. Below the minimum width the result would be negative, hence
        // the clamp to 0.
        const int text_w = std::max(0, width() - left - ui::px(GAP) - aw);
        const QFont lf = ui::font(LABEL_FS, true), tf = ui::font(TIME_FS);
        const int lh = QFontMetrics(lf).height(), th = QFontMetrics(tf).height();
        // Centres the two lines and the gap between them as one block.
        const int top = (height() - (lh + ui::px(LINE_GAP) + th)) / 2;
        ui::paint_line(p, lf, ui::DK, QRect(left, top, text_w, lh), label_, Qt::AlignLeft);
        ui::paint_line(p, tf, ui::MUT, QRect(left, top + lh + ui::px(LINE_GAP), text_w, th), time_,
                       Qt::AlignLeft);
        ui::paint_line(p, ui::font(AMOUNT_FS, true), tint_, QRect(width() - aw, 0, aw, height()),
                       amount_, Qt::AlignRight);
    }

private:
    int label_w() const { return ui::line_width(ui::font(LABEL_FS, true), label_); }
    int time_w() const { return ui::line_width(ui::font(TIME_FS), time_); }
    int amount_w() const { return ui::line_width(ui::font(AMOUNT_FS, true), amount_); }
    int row_h() const {
        const int texts = QFontMetrics(ui::font(LABEL_FS, true)).height() + ui::px(LINE_GAP) +
                          QFontMetrics(ui::font(TIME_FS)).height();
        // The tallest of the three parts decides, so larger fonts make the row grow past the tile
        // instead of cutting the text.
        return std::max({ui::px(TILE), texts, QFontMetrics(ui::font(AMOUNT_FS, true)).height()});
    }

    QString label_, time_, amount_;
    QColor tint_, wash_;
    QWidget* icon_;
};

} // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The values are untranslated; lt_label translates them.
const QHash<QString, QString>& LT() {
    static const QHash<QString, QString> table = {
        {QStringLiteral("task"), QStringLiteral("টাস্ক আয়")},
        {QStringLiteral("ref"), QStringLiteral("রেফার কমিশন")},
        {QStringLiteral("sell"), QStringLiteral("বিক্রি")},
        {QStringLiteral("adjust"), QStringLiteral("সমন্বয়")},
        {QStringLiteral("admin"), QStringLiteral("সমন্বয়")},
    };
    return table;
}

QString lt_label(const QString& type) {
    return i18n::T(LT().value(type, type));
}

void ledger_row(QWidget* parent, const proto::LedgerEntry& entry, bool last) {
    // An amount of exactly zero counts as a debit: red, with a minus sign. The sign is put on by
    // hand and fmt gets the absolute value, so -12.5 becomes "-" followed by fmt(12.5).
    const bool credit = entry.amount > 0;
    const QString sign = credit ? QStringLiteral("+") : QStringLiteral("-");
    ui::attach(parent, new LedgerRow(lt_label(entry.type), tm(entry.t),
                                     sign + fmt(std::fabs(entry.amount)), credit));
    if (!last) ui::hline(parent)->setObjectName(QStringLiteral("ledger_sep"));
}

QWidget* ledger_row_block(const proto::LedgerEntry& entry, bool last) {
    ui::Box* block = ui::vb(nullptr, ui::CARD_SPACING);
    ledger_row(block, entry, last);
    return block;
}

} // namespace zarnel
