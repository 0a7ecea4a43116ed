/*
 * Turns loosely typed JSON values into numbers, text and whole numbers, with a fallback in place
 * of an error. Lookups by key either pass the field to these converters or accept a single JSON
 * type. A missing key yields an undefined value, so it takes the same path as a wrong type.
 */
#include "logic/json.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace zarnel::json {

double number_of(const QJsonValue& v, double def) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        return std::isfinite(d) ? d : def;
    }
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? d : def;
    }
    return def;
}

QString text_of(const QJsonValue& v, const QString& def) {
    if (v.isString()) return v.toString();
    if (v.isDouble() && std::isfinite(v.toDouble())) return number_text(v.toDouble());
    return def;
}

QString number_text(double d) {
    // Whole numbers that a double holds exactly: their digits, and "0" for -0.
    if (d == std::floor(d) && std::fabs(d) < 9.007199254740992e15)
        return QString::number(qint64(d));
    // 1e22 takes 23 characters and stays plain; 1e24 would take 25 and becomes "1e+24".
    const QString plain = QString::number(d, 'f', QLocale::FloatingPointShortest);
    if (plain.size() <= PLAIN_DIGITS_MAX) return plain;
    return QString::number(d, 'e', QLocale::FloatingPointShortest);
}

QString id_text(const QJsonValue& v) {
    return text_of(v);
}

// The range is tested after the fraction goes, so -0.5 passes as 0 when `lo` is 0.
std::optional<qint64> whole_in(double d, qint64 lo, qint64 hi) {
    // 2^63 is exact as a double, unlike qint64's largest value, so the range test is exact.
    constexpr double TWO_TO_63 = 9223372036854775808.0;
    const double whole = std::trunc(d);
    if (!(whole >= -TWO_TO_63 && whole < TWO_TO_63)) return std::nullopt; // NaN fails too
    const qint64 n = qint64(whole);
    if (n < lo || n > hi) return std::nullopt;
    return n;
}

// Stricter than text_of: a number here gives `def`, not its digits.
QString str(const QJsonObject& o, const QString& key, const QString& def) {
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : def;
}

double num(const QJsonObject& o, const QString& key, double def) {
    return number_of(o.value(key), def);
}

qint64 integer(const QJsonObject& o, const QString& key, qint64 def) {
    // NaN marks an unreadable field, since whole_in refuses it; a default of 0 would pass as a
    // real value and hide `def`.
    constexpr double NONE = std::numeric_limits<double>::quiet_NaN();
    return whole_in(number_of(o.value(key), NONE), std::numeric_limits<qint64>::min(),
                    std::numeric_limits<qint64>::max())
        .value_or(def);
}

// No conversion: 1 or "true" gives `def`.
bool flag(const QJsonObject& o, const QString& key, bool def) {
    const QJsonValue v = o.value(key);
    return v.isBool() ? v.toBool() : def;
}

QJsonObject rec(const QJsonObject& o, const QString& key) {
    return o.value(key).toObject();
}

QJsonArray list(const QJsonObject& o, const QString& key) {
    return o.value(key).toArray();
}

// Tells an empty object from an absent one, which rec returns alike.
bool has_rec(const QJsonObject& o, const QString& key) {
    return o.value(key).isObject();
}

} // namespace zarnel::json
