#include "logic/actions_orders.h"

#include "logic/json.h"
#include "logic/net.h"

#include <QJsonArray>

namespace zarnel::proto {

namespace {

QString s(const char* key) {
    return QString::fromLatin1(key);
}

// The records of list `key`; entries that are not records are left out.
template <class R> QList<R> records(const QJsonObject& o, const char* key) {
    QList<R> out;
    for (const QJsonValue& v : json::list(o, s(key)))
        if (v.isObject()) out.append(R::of(v.toObject()));
    return out;
}

QJsonObject id_fields(const QJsonValue& id) {
    return {{s("id"), id}};
}

} // namespace

// ---------------------------------------------------------------- records

TaskRecord TaskRecord::of(const QJsonObject& t) {
    TaskRecord r;
    r.as_received = t;
    r.id = id_value(t.value(s("id")));
    r.method = json::str(t, s("method"));
    r.amount = json::num(t, s("amount"));
    r.reward = json::num(t, s("reward"));
    r.status = json::str(t, s("status"));
    r.address = json::str(t, s("address"));
    r.note = json::str(t, s("note"));
    r.minutes = json::num(t, s("minutes"));
    r.taken_at = json::num(t, s("taken_at"));
    r.chk_msg = json::str(t, s("chk_msg"));
    return r;
}

QString TaskRecord::id_text() const {
    return json::id_text(id);
}

OpenOrder OpenOrder::of(const QJsonObject& o) {
    return {id_value(o.value(s("id"))), json::str(o, s("method")), json::num(o, s("amount")),
            json::num(o, s("reward"))};
}

OrderRecord OrderRecord::of(const QJsonObject& o) {
    OrderRecord r;
    r.id = id_value(o.value(s("id")));
    r.method = json::str(o, s("method"));
    r.time = json::num(o, s("time"));
    r.amount = json::num(o, s("amount"));
    r.status = json::str(o, s("status"));
    r.reason = json::str(o, s("reason"));
    r.income = json::num(o, s("income"));
    r.address = json::str(o, s("address"));
    r.txid = json::str(o, s("txid"));
    const QJsonValue w = o.value(s("wallet"));
    if (w.isUndefined() || w.isObject()) {
        const QJsonObject wo = w.toObject();
        r.wallet = OrderWallet{json::str(wo, s("name")), json::str(wo, s("type")),
                               json::str(wo, s("address"))};
    }
    r.chk_msg = json::str(o, s("chk_msg"));
    r.detail = json::str(o, s("detail"));
    return r;
}

LedgerEntry LedgerEntry::of(const QJsonObject& e) {
    return {json::num(e, s("amount")), json::str(e, s("type")), json::num(e, s("t"))};
}

// ---------------------------------------------------------------- tasks

TasksReply read_tasks(const QJsonObject& reply) {
    TasksReply r{Outcome::of(reply), std::nullopt, records<TaskRecord>(reply, "mine"),
                 records<OpenOrder>(reply, "open")};
    if (const QJsonValue limit = reply.value(s("limit")); limit.isObject()) {
        const QJsonObject o = limit.toObject();
        r.limit = DayLimits{json::integer(o, s("tasks")), json::integer(o, s("used_tasks")),
                            json::num(o, s("amount")), json::num(o, s("used_amount"))};
    }
    return r;
}

QCoro::Task<TasksReply> tasks(Net& net) {
    co_return co_await net.api(s("tasks"), QJsonObject(), read_tasks);
}

QJsonObject task_take_fields(const QJsonValue& id) {
    return id_fields(id);
}

TaskTakeReply read_task_take(const QJsonObject& reply) {
    TaskTakeReply r{Outcome::of(reply), std::nullopt};
    if (json::has_rec(reply, s("task"))) r.task = TaskRecord::of(json::rec(reply, s("task")));
    return r;
}

QCoro::Task<TaskTakeReply> task_take(Net& net, QJsonValue id) {
    co_return read_task_take(co_await net.api(s("task_take"), task_take_fields(id)));
}

QJsonObject task_status_fields(const QJsonValue& id) {
    return id_fields(id);
}

TaskStatusReply read_task_status(const QJsonObject& reply) {
    return {Outcome::of(reply), json::str(reply, s("status")), json::str(reply, s("msg"))};
}

QCoro::Task<TaskStatusReply> task_status(Net& net, QJsonValue id) {
    co_return read_task_status(co_await net.api(s("task_status"), task_status_fields(id)));
}

QJsonObject task_confirm_fields(const QJsonValue& id, const QString& txid) {
    return {{s("id"), id}, {s("txid"), txid.trimmed()}};
}

TaskConfirmReply read_task_confirm(const QJsonObject& reply) {
    TaskConfirmReply r{Outcome::of(reply), json::str(reply, s("state"))};
    if (const QString msg = json::str(reply, s("msg")); !msg.isEmpty()) r.msg = msg;
    return r;
}

QCoro::Task<TaskConfirmReply> task_confirm(Net& net, QJsonValue id, QString txid) {
    co_return read_task_confirm(co_await net.api(s("task_confirm"), task_confirm_fields(id, txid)));
}

QJsonObject task_cancel_fields(const QJsonValue& id) {
    return id_fields(id);
}

QCoro::Task<Outcome> task_cancel(Net& net, QJsonValue id) {
    co_return Outcome::of(co_await net.api(s("task_cancel"), task_cancel_fields(id)));
}

// ---------------------------------------------------------------- history

OrdersReply read_orders(const QJsonObject& reply) {
    return {Outcome::of(reply), LazyRecords<OrderRecord>(json::list(reply, s("buys"))),
            LazyRecords<OrderRecord>(json::list(reply, s("sells"))),
            json::num(reply, s("waiting"))};
}

QCoro::Task<OrdersReply> orders(Net& net) {
    co_return co_await net.api(s("orders"), QJsonObject(), read_orders);
}

LedgerReply read_ledger(const QJsonObject& reply) {
    return {Outcome::of(reply), LazyRecords<LedgerEntry>(json::list(reply, s("ledger")))};
}

QCoro::Task<LedgerReply> ledger(Net& net) {
    co_return co_await net.api(s("ledger"), QJsonObject(), read_ledger);
}

} // namespace zarnel::proto
