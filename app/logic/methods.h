#pragma once
// The payment methods: the table of their keys and display names, which every
// screen uses to name a method, and the hint for a method's address.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QJsonObject;

namespace zarnel {

// Payment-method types, key to display name (untranslated), in the order the
// add form offers them.
const QList<QPair<QString, QString>>& WT();
// The display name of `key` (shown through T); the key itself when unknown.
QString mname(const QString& key);
// The address placeholder of `key`, ready to show.
QString wallet_hint(const QString& key);
// Keys of WT, in table order, whose value in `wallet_types` is true.
QStringList offered_keys(const QJsonObject& wallet_types);

} // namespace zarnel
