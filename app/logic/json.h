#pragma once
// Defensive reading of server values: a missing field or a value of the wrong
// type gives the caller's default, never a crash.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace zarnel::json {

// A number, or text holding a number; anything else is 0.
double number_of(const QJsonValue& v, double def = 0.0);
// Text as it is; a number as number_text writes it; anything else `def`.
QString text_of(const QJsonValue& v, const QString& def = {});
// A number the server sent, as the screens show it: its shortest exact form,
// the fewest digits that read back as the same double (2.3 is "2.3", not the
// "2.2999999999999998" that its binary form holds), in plain decimals, or
// with an exponent ("1e+300") where plain decimals would be longer than
// PLAIN_DIGITS_MAX characters. `d` is finite.
QString number_text(double d);
inline constexpr qsizetype PLAIN_DIGITS_MAX = 24;
// Identifiers from the server are compared as text ("12" equals 12).
QString id_text(const QJsonValue& v);

// The whole part of `d` (rounded toward zero) when `d` is finite and that part lies in
// [lo, hi]; nullopt otherwise. Converting a double outside qint64 is undefined, so every
// number from a file or the server becomes an integer through here.
std::optional<qint64> whole_in(double d, qint64 lo, qint64 hi);

QString str(const QJsonObject& o, const QString& key, const QString& def = {});
double num(const QJsonObject& o, const QString& key, double def = 0.0);
// A number of any size that qint64 holds, fraction dropped; `def` for anything else.
qint64 integer(const QJsonObject& o, const QString& key, qint64 def = 0);
bool flag(const QJsonObject& o, const QString& key, bool def = false);
QJsonObject rec(const QJsonObject& o, const QString& key);
QJsonArray list(const QJsonObject& o, const QString& key);
bool has_rec(const QJsonObject& o, const QString& key);

} // namespace zarnel::json
