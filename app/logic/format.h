#pragma once
// Server values as the screens show them. Pure: no state, no locale, no time zone.
// Inputs are read defensively: text holding a number counts as that number, anything
// else (and NaN or infinity) as 0.
#include <QJsonValue>
#include <QString>

namespace zarnel {

// Money: |x| with two decimals, integer digits grouped by commas, "-" when x < 0.
// From |x| = 1e13 on, which no real amount reaches, two significant digits: "1.0e300".
QString fmt(const QJsonValue& v);
QString fmt(double x);
// A gain: "+" and the amount as `fmt` writes it, or for a loss only the
// amount with its "-": one sign either way.
QString fmt_gain(const QJsonValue& v);
QString fmt_gain(double x);
// Dollars: "$" and the amount as `fmt` writes it.
QString dollars(const QJsonValue& v);
QString dollars(double x);

// Counts and limits: whole numbers without decimals, others with two; never grouped.
// From |f| = 1e21 on, two significant digits as for money.
QString fmt_n(const QJsonValue& v);
QString fmt_n(double f);

// Unix seconds as "YYYY-MM-DD HH:MM:SS" in UTC; "-" for 0, negative or unusable times.
QString tm(const QJsonValue& v);
QString tm(double t);

// "ab****@domain" from "abcdef@domain"; text without "@" comes back unchanged.
QString mask_email(const QJsonValue& v);
QString mask_email(const QString& email);
inline QString mask_email(const char* email) {
    return mask_email(QString::fromUtf8(email));
}

} // namespace zarnel
