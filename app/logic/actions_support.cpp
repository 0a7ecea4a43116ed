#include "logic/actions_support.h"

#include "logic/json.h"
#include "logic/net.h"

#include <QJsonArray>

namespace zarnel::proto {

namespace {

QString s(const char* key) {
    return QString::fromLatin1(key);
}

bool is_true(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(s(key));
    return v.isBool() && v.toBool();
}

} // namespace

// ---------------------------------------------------------------- list

TicketSummary TicketSummary::of(const QJsonObject& t) {
    TicketSummary r;
    r.id = id_value(t.value(s("id")));
    r.subject = json::text_of(t.value(s("subject")));
    r.status = json::text_of(t.value(s("status")));
    r.last = json::text_of(t.value(s("last")));
    r.updated = json::num(t, s("updated"));
    r.from_admin = is_true(t, "from_admin");
    return r;
}

TicketsReply read_tickets(const QJsonObject& reply) {
    TicketsReply r;
    r.outcome = Outcome::of(reply);
    r.tickets = LazyRecords<TicketSummary>(json::list(reply, s("tickets")));
    return r;
}

QCoro::Task<TicketsReply> tickets(Net& net) {
    co_return co_await net.api(s("tickets"), QJsonObject(), read_tickets);
}

// ---------------------------------------------------------------- create

TicketCreateReply read_ticket_create(const QJsonObject& reply) {
    TicketCreateReply r;
    r.outcome = Outcome::of(reply);
    r.id = id_value(reply.value(s("id")));
    // Without an id there is no thread to open: the complaint may not exist.
    if (r.id == QJsonValue(QString())) r.outcome.ok = false;
    return r;
}

QJsonObject ticket_create_fields(const QString& subject, const QString& message) {
    return {{s("subject"), subject.trimmed()}, {s("message"), message.trimmed()}};
}

QCoro::Task<TicketCreateReply> ticket_create(Net& net, QString subject, QString message) {
    const QJsonObject fields = ticket_create_fields(subject, message);
    co_return read_ticket_create(co_await net.api(s("ticket_create"), fields));
}

// ---------------------------------------------------------------- thread

TicketMessage TicketMessage::of(const QJsonObject& m) {
    TicketMessage r;
    r.from_member = json::text_of(m.value(s("from"))) == QLatin1String("user");
    r.text = json::text_of(m.value(s("text")));
    r.t = json::num(m, s("t"));
    return r;
}

TicketThread TicketThread::of(const QJsonObject& t) {
    TicketThread r;
    r.subject = json::text_of(t.value(s("subject")));
    r.status = json::text_of(t.value(s("status")));
    r.msgs = LazyRecords<TicketMessage>(json::list(t, s("msgs")));
    return r;
}

TicketViewReply read_ticket_view(const QJsonObject& reply) {
    TicketViewReply r;
    r.outcome = Outcome::of(reply);
    if (const QJsonValue t = reply.value(s("ticket")); t.isObject())
        r.ticket = TicketThread::of(t.toObject());
    return r;
}

QJsonObject ticket_view_fields(const QJsonValue& id) {
    return {{s("id"), id_value(id)}};
}

QCoro::Task<TicketViewReply> ticket_view(Net& net, QJsonValue id) {
    const QJsonObject fields = ticket_view_fields(id);
    co_return co_await net.api(s("ticket_view"), fields, read_ticket_view);
}

// ---------------------------------------------------------------- reply

QJsonObject ticket_reply_fields(const QJsonValue& id, const QString& message) {
    return {{s("id"), id_value(id)}, {s("message"), message.trimmed()}};
}

QCoro::Task<Outcome> ticket_reply(Net& net, QJsonValue id, QString message) {
    const QJsonObject fields = ticket_reply_fields(id, message);
    co_return Outcome::of(co_await net.api(s("ticket_reply"), fields));
}

} // namespace zarnel::proto
