#pragma once
// The server actions of the session: the member's records (`me`), the public
// configuration (`pub`), signing in and registering (`login`, `register`),
// and signing out (`logout`, `push_unreg`).
#include "logic/protocol.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zarnel {
class Net;
}

namespace zarnel::proto {

// `me`: the member's records as the session keeps them (logic/session.h).
struct MeReply {
    Outcome outcome;
    QJsonObject body;
};
// `timeout` below 0: the action's own.
QCoro::Task<MeReply> me(Net& net, double timeout = -1);

// `pub`: the public configuration, when the reply holds one.
struct PubReply {
    Outcome outcome;
    QJsonValue cfg;
};
QCoro::Task<PubReply> pub(Net& net, double timeout = -1);

// `login` and `register`: the new session's token (empty on failure).
struct TokenReply {
    Outcome outcome;
    QString token;
};
TokenReply read_token(const QJsonObject& reply);

// E-mail and password exactly as typed; `code` only on the two-factor step.
QJsonObject login_fields(const QString& email, const QString& password, const QString& code = {});
QCoro::Task<TokenReply> login(Net& net, QString email, QString password, QString code = {});

// All exactly as typed; `invite` may be empty.
QJsonObject register_fields(const QString& email, const QString& invite, const QString& password);
QCoro::Task<TokenReply> register_member(Net& net, QString email, QString invite, QString password);

// Sent while the session token is still in the envelope; nobody reads the replies.
QCoro::Task<Outcome> logout(Net& net);
QJsonObject push_unreg_fields(const QString& push_token);
QCoro::Task<Outcome> push_unreg(Net& net, QString push_token);

} // namespace zarnel::proto
