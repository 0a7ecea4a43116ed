#pragma once
// The server actions of authenticator codes: `totp_setup` (a new secret key),
// `totp_enable` and `totp_disable`. The key and its enrolment link belong to
// the page that asked for them; nothing here keeps them.
#include "logic/protocol.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zarnel {
class Net;
}

namespace zarnel::proto {

// `totp_setup`: the secret key (base32 text) and the `otpauth:` link that
// hands it to an authenticator app. A reply that says `ok` without both as
// text is no usable key: it reads as a failure (with the reply's error, if any).
struct TotpSetupReply {
    Outcome outcome;
    QString secret;
    QString uri;
};
TotpSetupReply read_totp_setup(const QJsonObject& reply);
QCoro::Task<TotpSetupReply> totp_setup(Net& net);

// `code`: the six digits as entered.
QJsonObject totp_enable_fields(const QString& code);
QCoro::Task<Outcome> totp_enable(Net& net, QString code);

// `password`: the login password exactly as typed.
QJsonObject totp_disable_fields(const QString& password, const QString& code);
QCoro::Task<Outcome> totp_disable(Net& net, QString password, QString code);

} // namespace zarnel::proto
