#pragma once
// The server actions of referrals: `ref_claim`, which attributes a new
// install to whoever invited it.
#include "logic/protocol.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zarnel {
class Net;
}

namespace zarnel::proto {

struct RefClaimReply {
    Outcome outcome;
    QString code; // the invite code found, or empty
    QString by;   // who invited, as shown
};
// `clip` what the clipboard held (maybe empty), `model` and `osv` the device's.
QJsonObject ref_claim_fields(const QString& clip, const QString& model, const QString& osv);
RefClaimReply read_ref_claim(const QJsonObject& reply);
QCoro::Task<RefClaimReply> ref_claim(Net& net, QString clip, QString model, QString osv);

} // namespace zarnel::proto
