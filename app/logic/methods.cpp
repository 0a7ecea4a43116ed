/*
 * Looks payment methods up in one fixed table of keys and display names, so the order and the set
 * of known keys are decided in a single place. Address hints are chosen by key apart from that
 * table, so a new method needs a look at both.
 */
#include "logic/methods.h"

#include "i18n/lang.h"

#include <QJsonObject>
#include <QJsonValue>

namespace zarnel {

namespace {
const QString kPhoneHint = QStringLiteral("01XXXXXXXXX");
}

const QList<QPair<QString, QString>>& WT() {
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("bkash"), QStringLiteral("বিকাশ")},
        {QStringLiteral("nagad"), QStringLiteral("নগদ")},
        {QStringLiteral("binance"), QStringLiteral("Binance")},
        {QStringLiteral("usdt_bep20"), QStringLiteral("USDT BEP20")},
        {QStringLiteral("usdt_pol"), QStringLiteral("USDT POL")},
        {QStringLiteral("usdt_trc20"), QStringLiteral("USDT TRC20")},
    };
    return table;
}

// A scan from the top; a key missing from the table comes back unchanged, so there is still
// something to show.
QString mname(const QString& key) {
    for (const auto& [k, name] : WT())
        if (k == key) return name;
    return key;
}

// The last return serves usdt_bep20, usdt_pol and unknown keys alike.
QString wallet_hint(const QString& key) {
    if (key == QLatin1String("bkash") || key == QLatin1String("nagad")) return kPhoneHint;
    if (key == QLatin1String("binance")) return QStringLiteral("Binance Pay ID / Email");
    if (key == QLatin1String("usdt_trc20")) return i18n::T(QStringLiteral("T... (TRON ঠিকানা)"));
    return i18n::T(QStringLiteral("0x... (ওয়ালেট ঠিকানা)"));
}

QStringList offered_keys(const QJsonObject& wallet_types) {
    QStringList keys;
    for (const auto& entry : WT()) {
        const QJsonValue v = wallet_types.value(entry.first);
        // Only a JSON true counts: 1 or "true" leaves the method out.
        if (v.isBool() && v.toBool()) keys << entry.first;
    }
    return keys;
}

} // namespace zarnel
