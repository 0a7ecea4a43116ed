#include "screens/orders/ledger_row.h"

#include "core/json.h"
#include "i18n/lang.h"
#include "ui/builders.h"
#include "ui/format.h"
#include "ui/icons.h"

#include <cmath>

namespace zarnel {

namespace {

constexpr int TILE = 76;

ui::Panel* round_tile(const QString& icon, const QColor& wash, const QColor& tint) {
    auto* tile = new ui::Panel(nullptr, ui::sbx(wash, TILE / 2));
    tile->setObjectName(QStringLiteral("ledger_tile"));
    tile->setFixedSize(ui::px(TILE), ui::px(TILE));
    auto* l = new QHBoxLayout(tile);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::ico(icon, 38, tint), 0, Qt::AlignCenter);
    return ui::ig(tile);
}

} // namespace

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

void ledger_row(QWidget* parent, const QJsonObject& entry, bool last) {
    const double amount = json::num(entry, QStringLiteral("amount"));
    const bool credit = amount > 0;
    const QColor tint = credit ? ui::GR : ui::RD;
    ui::Box* row = ui::hb(parent, 22);
    row->setObjectName(QStringLiteral("ledger_row"));
    row->setProperty("credit", credit);
    row->lay()->addWidget(round_tile(credit ? QStringLiteral("down") : QStringLiteral("up"),
                                     credit ? ui::GRL : ui::RDL, tint),
                          0, Qt::AlignVCenter);
    ui::Box* mid = ui::vb(nullptr, 4);
    ui::tl(mid,
           LT().value(json::str(entry, QStringLiteral("type")),
                      json::str(entry, QStringLiteral("type"))),
           27, ui::DK, true)
        ->setObjectName(QStringLiteral("ledger_label"));
    ui::tl(mid, tm(entry.value(QStringLiteral("t"))), 22, ui::MUT)
        ->setObjectName(QStringLiteral("ledger_time"));
    row->lay()->addWidget(mid, 1, Qt::AlignVCenter);
    const QString sign = credit ? QStringLiteral("+") : QStringLiteral("-");
    ui::Label* value = ui::tl(nullptr, sign + fmt(std::fabs(amount)), 28, tint, true);
    value->setObjectName(QStringLiteral("ledger_amount"));
    row->lay()->addWidget(value, 0, Qt::AlignVCenter);
    if (!last) ui::hline(parent)->setObjectName(QStringLiteral("ledger_sep"));
}

} // namespace zarnel
