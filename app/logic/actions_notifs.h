#pragma once
// The server action of the notification inbox: `notifs` lists the member's
// notifications, newest as the server orders them.
#include "logic/protocol.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zarnel {
class Net;
}

namespace zarnel::proto {

struct Notif {
    QString title;
    QString body;
    double t = 0; // Unix seconds

    static Notif of(const QJsonObject& n);
};

// A missing list reads as empty; entries that are not records are left out.
struct NotifsReply {
    Outcome outcome;
    QList<Notif> notifs;
};
// The request carries the envelope only.
QJsonObject notifs_fields();
NotifsReply read_notifs(const QJsonObject& reply);
QCoro::Task<NotifsReply> notifs(Net& net);

} // namespace zarnel::proto
