#include "logic/actions_notifs.h"

#include "logic/json.h"
#include "logic/net.h"

#include <QJsonArray>
#include <algorithm>

namespace zarnel::proto {

namespace {

QString s(const char* key) {
    return QString::fromLatin1(key);
}

QList<Notif> notif_list(const QJsonObject& reply, const char* key) {
    QList<Notif> out;
    for (const QJsonValue& v : json::list(reply, s(key)))
        if (v.isObject()) out.append(Notif::of(v.toObject()));
    return out;
}

} // namespace

Notif Notif::of(const QJsonObject& n) {
    const QJsonValue read = n.value(s("read"));
    return {json::str(n, s("title")), json::str(n, s("body")), json::num(n, s("t")),
            read.isBool() ? std::optional<bool>(read.toBool()) : std::nullopt};
}

QJsonObject notifs_fields() {
    return QJsonObject();
}

NotifsReply read_notifs(const QJsonObject& reply) {
    return {Outcome::of(reply), LazyRecords<Notif>(json::list(reply, s("notifs")))};
}

QCoro::Task<NotifsReply> notifs(Net& net) {
    co_return co_await net.api(s("notifs"), notifs_fields(), read_notifs);
}

QJsonObject notif_new_fields(qint64 since) {
    return {{s("since"), since}};
}

NotifNewReply read_notif_new(const QJsonObject& reply) {
    return {Outcome::of(reply), notif_list(reply, "new"), json::integer(reply, s("max")),
            json::integer(reply, s("unread"))};
}

QCoro::Task<NotifNewReply> notif_new(Net& net, qint64 since) {
    co_return read_notif_new(co_await net.api(s("notif_new"), notif_new_fields(since)));
}

QJsonObject push_reg_fields(const QString& push_token) {
    return {{s("token"), push_token}};
}

QCoro::Task<Outcome> push_reg(Net& net, QString push_token) {
    co_return Outcome::of(co_await net.api(s("push_reg"), push_reg_fields(push_token)));
}

QJsonObject announce_seen_fields(qint64 v) {
    return {{s("v"), v}};
}

QCoro::Task<Outcome> announce_seen(Net& net, qint64 v) {
    co_return Outcome::of(co_await net.api(s("announce_seen"), announce_seen_fields(v)));
}

PushConfig PushConfig::of(const QJsonObject& config) {
    PushConfig c;
    const QJsonValue push = config.value(s("push"));
    if (!push.isObject()) return c;
    const QJsonObject p = push.toObject();
    c.record = true;
    c.live = json::flag(p, s("live"), true);
    c.sec = std::clamp(json::num(p, s("sec"), 60), MIN_SEC, MAX_SEC);
    c.fcm = json::flag(p, s("fcm"), false);
    c.ask = json::flag(p, s("ask"), false);
    return c;
}

std::optional<Announcement> Announcement::due(const QJsonObject& config) {
    const QJsonValue a = config.value(s("announce"));
    if (!a.isObject()) return std::nullopt;
    const QJsonObject r = a.toObject();
    Announcement out;
    out.left = json::integer(r, s("left"));
    if (out.left <= 0) return std::nullopt;
    out.v = json::integer(r, s("v"));
    out.image = json::str(r, s("image"));
    out.title = json::str(r, s("title"));
    out.text = json::str(r, s("text"));
    out.btn = json::str(r, s("btn"));
    return out;
}

} // namespace zarnel::proto
