/*
 * Sends the payout wallet requests. Each action pairs a plain function that builds the JSON fields
 * with a coroutine that awaits net.api with them and reduces the reply to an Outcome. No field is
 * trimmed or checked here.
 */
#include "logic/actions_wallets.h"

#include "logic/net.h"

namespace zarnel::proto {

QJsonObject wallet_add_fields(const NewWallet& w) {
    return {{QStringLiteral("type"), w.type},
            {QStringLiteral("name"), w.name},
            {QStringLiteral("address"), w.address},
            {QStringLiteral("pin"), w.pin}};
}

QCoro::Task<Outcome> wallet_add(Net& net, NewWallet w) {
    co_return Outcome::of(co_await net.api(QStringLiteral("wallet_add"), wallet_add_fields(w)));
}

QJsonObject wallet_del_fields(const QJsonValue& id, const QString& pin) {
    // `id` stays a QJsonValue, so a number goes back as a number and a text as text.
    return {{QStringLiteral("id"), id}, {QStringLiteral("pin"), pin}};
}

QCoro::Task<Outcome> wallet_del(Net& net, QJsonValue id, QString pin) {
    co_return Outcome::of(
        co_await net.api(QStringLiteral("wallet_del"), wallet_del_fields(id, pin)));
}

QJsonObject wallet_default_fields(const QJsonValue& id) {
    return {{QStringLiteral("id"), id}};
}

QCoro::Task<Outcome> wallet_default(Net& net, QJsonValue id) {
    co_return Outcome::of(
        co_await net.api(QStringLiteral("wallet_default"), wallet_default_fields(id)));
}

} // namespace zarnel::proto
