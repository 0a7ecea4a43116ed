#include "logic/json.h"

#include <cmath>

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
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.007199254740992e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    return def;
}

QString id_text(const QJsonValue& v) {
    return text_of(v);
}

QString str(const QJsonObject& o, const QString& key, const QString& def) {
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : def;
}

double num(const QJsonObject& o, const QString& key, double def) {
    return number_of(o.value(key), def);
}

qint64 integer(const QJsonObject& o, const QString& key, qint64 def) {
    const double d = number_of(o.value(key), double(def));
    if (d >= 9.2e18 || d <= -9.2e18) return def;
    return qint64(d);
}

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

bool has_rec(const QJsonObject& o, const QString& key) {
    return o.value(key).isObject();
}

} // namespace zarnel::json
