#include "logic/actions_referral.h"

#include "logic/json.h"
#include "logic/net.h"

namespace zarnel::proto {

QJsonObject ref_claim_fields(const QString& clip, const QString& model, const QString& osv) {
    return {{QStringLiteral("clip"), clip},
            {QStringLiteral("model"), model},
            {QStringLiteral("osv"), osv}};
}

RefClaimReply read_ref_claim(const QJsonObject& reply) {
    return {Outcome::of(reply), json::str(reply, QStringLiteral("code")),
            json::str(reply, QStringLiteral("by"))};
}

QCoro::Task<RefClaimReply> ref_claim(Net& net, QString clip, QString model, QString osv) {
    co_return read_ref_claim(
        co_await net.api(QStringLiteral("ref_claim"), ref_claim_fields(clip, model, osv)));
}

} // namespace zarnel::proto
