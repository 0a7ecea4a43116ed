#include "logic/actions_notifs.h"

#include "logic/json.h"
#include "logic/net.h"

#include <QJsonArray>

namespace zarnel::proto {

namespace {

QString s(const char* key) {
    return QString::fromLatin1(key);
}

} // namespace

Notif Notif::of(const QJsonObject& n) {
    return {json::str(n, s("title")), json::str(n, s("body")), json::num(n, s("t"))};
}

QJsonObject notifs_fields() {
    return QJsonObject();
}

NotifsReply read_notifs(const QJsonObject& reply) {
    NotifsReply r{Outcome::of(reply), {}};
    for (const QJsonValue& v : json::list(reply, s("notifs")))
        if (v.isObject()) r.notifs.append(Notif::of(v.toObject()));
    return r;
}

QCoro::Task<NotifsReply> notifs(Net& net) {
    co_return read_notifs(co_await net.api(s("notifs"), notifs_fields()));
}

} // namespace zarnel::proto
