#include "logic/actions_account.h"

#include "logic/json.h"
#include "logic/net.h"

namespace zarnel::proto {

QCoro::Task<MeReply> me(Net& net, double timeout) {
    const QJsonObject r = co_await net.api(QStringLiteral("me"), QJsonObject(), timeout);
    co_return MeReply{Outcome::of(r), r};
}

QCoro::Task<PubReply> pub(Net& net, double timeout) {
    const QJsonObject r = co_await net.api(QStringLiteral("pub"), QJsonObject(), timeout);
    co_return PubReply{Outcome::of(r), r.value(QStringLiteral("cfg"))};
}

TokenReply read_token(const QJsonObject& reply) {
    return {Outcome::of(reply), token_of(reply)};
}

QJsonObject login_fields(const QString& email, const QString& password, const QString& code) {
    QJsonObject f{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    if (!code.isEmpty()) f.insert(QStringLiteral("code"), code);
    return f;
}

QCoro::Task<TokenReply> login(Net& net, QString email, QString password, QString code) {
    co_return read_token(
        co_await net.api(QStringLiteral("login"), login_fields(email, password, code)));
}

QJsonObject register_fields(const QString& email, const QString& invite, const QString& password) {
    return {{QStringLiteral("email"), email},
            {QStringLiteral("invite"), invite},
            {QStringLiteral("password"), password}};
}

QCoro::Task<TokenReply> register_member(Net& net, QString email, QString invite, QString password) {
    co_return read_token(
        co_await net.api(QStringLiteral("register"), register_fields(email, invite, password)));
}

QCoro::Task<Outcome> logout(Net& net) {
    co_return Outcome::of(co_await net.api(QStringLiteral("logout")));
}

QJsonObject push_unreg_fields(const QString& push_token) {
    return {{QStringLiteral("token"), push_token}};
}

QCoro::Task<Outcome> push_unreg(Net& net, QString push_token) {
    co_return Outcome::of(
        co_await net.api(QStringLiteral("push_unreg"), push_unreg_fields(push_token)));
}

} // namespace zarnel::proto
