#pragma once
// The server actions of notifications: `notifs` lists the member's inbox,
// `notif_new` asks what arrived after a known number, `push_reg` hands the
// device's push token to the server and `announce_seen` reports that the
// operator's announcement was shown. With them, the parts of the member's
// configuration that drive them: `announce` and `push`.
#include "logic/lazy_records.h"
#include "logic/protocol.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zarnel {
class Net;
}

namespace zarnel::proto {

struct Notif {
    QString title;
    QString body;
    double t = 0; // Unix seconds
    // Whether it had been read before the inbox showed it; unknown when the
    // server does not say (or says it with no true or false).
    std::optional<bool> read;

    static Notif of(const QJsonObject& n);
};

// A missing list reads as empty; entries that are not records are left out.
// The inbox can be long: each notification is read when its card is built.
struct NotifsReply {
    Outcome outcome;
    LazyRecords<Notif> notifs;
};
// The request carries the envelope only.
QJsonObject notifs_fields();
NotifsReply read_notifs(const QJsonObject& reply);
QCoro::Task<NotifsReply> notifs(Net& net);

// What arrived after notification number `since` (-1: the position is not
// known yet). `fresh` is the reply's `new`, oldest first; entries that are
// not records are left out.
struct NotifNewReply {
    Outcome outcome;
    QList<Notif> fresh;
    qint64 max = 0;    // the highest notification number the server knows of
    qint64 unread = 0; // the member's unread count
};
QJsonObject notif_new_fields(qint64 since);
NotifNewReply read_notif_new(const QJsonObject& reply);
QCoro::Task<NotifNewReply> notif_new(Net& net, qint64 since);

QJsonObject push_reg_fields(const QString& push_token);
QCoro::Task<Outcome> push_reg(Net& net, QString push_token);

// `v`: the version of the announcement that was shown.
QJsonObject announce_seen_fields(qint64 v);
QCoro::Task<Outcome> announce_seen(Net& net, qint64 v);

// `push` of the configuration. A missing record, or one that is not a
// record, polls every 60 s and asks for neither push nor the permission.
struct PushConfig {
    static constexpr double MIN_SEC = 20;
    static constexpr double MAX_SEC = 600;

    bool record = false; // `push` is a record
    bool live = true;    // the live-notice loop polls
    double sec = 60;     // seconds between polls, within MIN_SEC .. MAX_SEC
    bool fcm = false;    // the push token is registered with the server
    bool ask = false;    // the notification permission is asked for

    static PushConfig of(const QJsonObject& config);
    int interval_ms() const { return int(sec * 1000); }
};

// `announce` of the configuration, when it is due: a record whose `left` is
// above 0. Anything else (missing, not a record, nothing left) shows nothing.
struct Announcement {
    qint64 left = 0;
    qint64 v = 0;
    QString image;
    QString title;
    QString text;
    QString btn; // empty: the standard "OK"

    static std::optional<Announcement> due(const QJsonObject& config);
};

} // namespace zarnel::proto
