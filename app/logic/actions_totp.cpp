#include "logic/actions_totp.h"

#include "logic/net.h"

namespace zarnel::proto {

namespace {

// Only text is a key or a link; anything else reads as none.
QString text_field(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : QString();
}

} // namespace

TotpSetupReply read_totp_setup(const QJsonObject& reply) {
    TotpSetupReply r{Outcome::of(reply), text_field(reply, QStringLiteral("secret")),
                     text_field(reply, QStringLiteral("uri"))};
    if (r.outcome.ok && (r.secret.isEmpty() || r.uri.isEmpty())) {
        // Showing an empty key, or a button that opens nothing, would pass
        // for success; the member gets the error and may try again.
        r.outcome.ok = false;
        r.secret.clear();
        r.uri.clear();
    }
    return r;
}

QCoro::Task<TotpSetupReply> totp_setup(Net& net) {
    co_return read_totp_setup(co_await net.api(QStringLiteral("totp_setup"), QJsonObject()));
}

QJsonObject totp_enable_fields(const QString& code) {
    return {{QStringLiteral("code"), code}};
}

QCoro::Task<Outcome> totp_enable(Net& net, QString code) {
    co_return Outcome::of(
        co_await net.api(QStringLiteral("totp_enable"), totp_enable_fields(code)));
}

QJsonObject totp_disable_fields(const QString& password, const QString& code) {
    return {{QStringLiteral("password"), password}, {QStringLiteral("code"), code}};
}

QCoro::Task<Outcome> totp_disable(Net& net, QString password, QString code) {
    co_return Outcome::of(
        co_await net.api(QStringLiteral("totp_disable"), totp_disable_fields(password, code)));
}

} // namespace zarnel::proto
