#pragma once
// The server actions of payout wallets: `wallet_add`, `wallet_del` and
// `wallet_default`. Each answers only whether it was done.
#include "logic/protocol.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zarnel {
class Net;
}

namespace zarnel::proto {

// `type` a payment-method key; the texts exactly as typed.
struct NewWallet {
    QString type;
    QString name;
    QString address;
    QString pin;
};
QJsonObject wallet_add_fields(const NewWallet& w);
QCoro::Task<Outcome> wallet_add(Net& net, NewWallet w);

// `id` as the member's records gave it; `pin` as typed.
QJsonObject wallet_del_fields(const QJsonValue& id, const QString& pin);
QCoro::Task<Outcome> wallet_del(Net& net, QJsonValue id, QString pin);

QJsonObject wallet_default_fields(const QJsonValue& id);
QCoro::Task<Outcome> wallet_default(Net& net, QJsonValue id);

} // namespace zarnel::proto
