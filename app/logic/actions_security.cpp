#include "logic/actions_security.h"

#include "logic/json.h"
#include "logic/net.h"

#include <QJsonArray>

namespace zarnel::proto {

QJsonObject set_pin_fields(const QString& old_pin, const QString& new_pin) {
    return {{QStringLiteral("old"), old_pin}, {QStringLiteral("new"), new_pin}};
}

QCoro::Task<Outcome> set_pin(Net& net, QString old_pin, QString new_pin) {
    co_return Outcome::of(
        co_await net.api(QStringLiteral("set_pin"), set_pin_fields(old_pin, new_pin)));
}

QJsonObject change_password_fields(const QString& old_password, const QString& new_password) {
    return {{QStringLiteral("old"), old_password}, {QStringLiteral("new"), new_password}};
}

QCoro::Task<Outcome> change_password(Net& net, QString old_password, QString new_password) {
    co_return Outcome::of(co_await net.api(QStringLiteral("change_password"),
                                           change_password_fields(old_password, new_password)));
}

QJsonObject account_freeze_fields(const QString& password) {
    return {{QStringLiteral("password"), password}};
}

QCoro::Task<Outcome> account_freeze(Net& net, QString password) {
    co_return Outcome::of(
        co_await net.api(QStringLiteral("account_freeze"), account_freeze_fields(password)));
}

LogoutAllReply read_logout_all(const QJsonObject& reply) {
    LogoutAllReply r{Outcome::of(reply), token_of(reply)};
    if (r.outcome.ok && r.token.isEmpty()) r.outcome.ok = false;
    if (!r.outcome.ok) r.token.clear();
    return r;
}

QCoro::Task<LogoutAllReply> logout_all(Net& net) {
    co_return read_logout_all(co_await net.api(QStringLiteral("logout_all")));
}

DeviceWallet DeviceWallet::of(const QJsonObject& w) {
    return {json::text_of(w.value(QStringLiteral("type"))),
            json::text_of(w.value(QStringLiteral("address")))};
}

DeviceAccount DeviceAccount::of(const QJsonObject& a) {
    DeviceAccount r;
    r.id = json::id_text(a.value(QStringLiteral("id")));
    r.email = json::text_of(a.value(QStringLiteral("email")));
    r.balance = json::text_of(a.value(QStringLiteral("balance")), r.balance);
    r.orders = json::text_of(a.value(QStringLiteral("orders")), r.orders);
    r.banned = json::flag(a, QStringLiteral("banned"));
    r.frozen = json::flag(a, QStringLiteral("frozen"));
    r.created = json::num(a, QStringLiteral("created"));
    r.reg_ip = json::text_of(a.value(QStringLiteral("reg_ip")));
    r.last_ip = json::text_of(a.value(QStringLiteral("last_ip")));
    r.last_seen = json::num(a, QStringLiteral("last_seen"));
    r.times_here = json::text_of(a.value(QStringLiteral("times_here")), r.times_here);
    r.dev = json::str(a, QStringLiteral("dev"));
    r.ref_email = json::str(a, QStringLiteral("ref_email"));
    r.wallets = LazyRecords<DeviceWallet>(json::list(a, QStringLiteral("wallets")));
    return r;
}

QString DeviceAccount::status_word() const {
    if (banned) return QStringLiteral("BANNED");
    if (frozen) return QStringLiteral("frozen");
    return QStringLiteral("active");
}

IpGroup IpGroup::of(const QJsonObject& g) {
    IpGroup r;
    r.ip = json::text_of(g.value(QStringLiteral("ip")));
    r.count = json::integer(g, QStringLiteral("count"));
    r.accounts = LazyRecords<DeviceAccount>(json::list(g, QStringLiteral("accounts")));
    return r;
}

AdminDevicesReply read_admin_devices(const QJsonObject& reply) {
    AdminDevicesReply r;
    r.outcome = Outcome::of(reply);
    r.tracked = json::integer(reply, QStringLiteral("tracked"));
    r.total = json::integer(reply, QStringLiteral("total"));
    r.self = json::id_text(reply.value(QStringLiteral("self")));
    r.ips = LazyRecords<IpGroup>(json::list(reply, QStringLiteral("ips")));
    return r;
}

QCoro::Task<AdminDevicesReply> admin_devices(Net& net) {
    co_return co_await net.api(QStringLiteral("admin_devices"), QJsonObject(), read_admin_devices);
}

} // namespace zarnel::proto
