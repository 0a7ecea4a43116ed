#pragma once
// The server actions of the security pages: the transaction PIN (`set_pin`),
// the login password (`change_password`), freezing the account
// (`account_freeze`), ending the other sign-ins (`logout_all`) and the
// administrators' list of accounts sharing an IP (`admin_devices`).
#include "logic/lazy_records.h"
#include "logic/protocol.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zarnel {
class Net;
}

namespace zarnel::proto {

// Both exactly as typed; `old_pin` empty while the member has no PIN yet.
QJsonObject set_pin_fields(const QString& old_pin, const QString& new_pin);
QCoro::Task<Outcome> set_pin(Net& net, QString old_pin, QString new_pin);

// Both exactly as typed. The session token stays valid.
QJsonObject change_password_fields(const QString& old_password, const QString& new_password);
QCoro::Task<Outcome> change_password(Net& net, QString old_password, QString new_password);

// The login password as typed is the confirmation.
QJsonObject account_freeze_fields(const QString& password);
QCoro::Task<Outcome> account_freeze(Net& net, QString password);

// Every other session of the account ends; this device goes on with `token`.
// A success without a usable token reads as a failure: storing nothing in
// its place would leave this device with a session the server just ended,
// or none at all.
struct LogoutAllReply {
    Outcome outcome;
    QString token; // empty unless the outcome is ok
};
LogoutAllReply read_logout_all(const QJsonObject& reply);
QCoro::Task<LogoutAllReply> logout_all(Net& net);

// One account seen on an IP address. Numbers the page shows as the server
// wrote them are kept as that text.
struct DeviceWallet {
    QString type;
    QString address;

    static DeviceWallet of(const QJsonObject& w);
};
struct DeviceAccount {
    QString id; // as text
    QString email;
    QString balance = QStringLiteral("0");
    QString orders = QStringLiteral("0");
    bool banned = false;
    bool frozen = false;
    double created = 0; // Unix seconds; 0 unknown
    QString reg_ip;
    QString last_ip;
    double last_seen = 0; // Unix seconds; 0 unknown
    QString times_here = QStringLiteral("0");
    QString dev;                       // a phone description
    QString ref_email;                 // the inviter's e-mail
    LazyRecords<DeviceWallet> wallets; // read as they are shown

    static DeviceAccount of(const QJsonObject& a);
    // "BANNED", "frozen" or "active"; a ban outranks a freeze.
    QString status_word() const;
};
struct IpGroup {
    QString ip;
    qint64 count = 0;                    // accounts on this IP
    LazyRecords<DeviceAccount> accounts; // read as they are shown

    static IpGroup of(const QJsonObject& g);
};
struct AdminDevicesReply {
    Outcome outcome;
    qint64 tracked = 0;       // accounts with an IP recorded
    qint64 total = 0;         // accounts in all
    QString self;             // id of the page's own account, as text
    LazyRecords<IpGroup> ips; // read as they are shown

    // An empty id is no account's, so it never marks one as this account.
    bool is_self(const DeviceAccount& a) const { return !self.isEmpty() && a.id == self; }
};
AdminDevicesReply read_admin_devices(const QJsonObject& reply);
QCoro::Task<AdminDevicesReply> admin_devices(Net& net);

} // namespace zarnel::proto
