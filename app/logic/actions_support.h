#pragma once
// The server actions of complaint tickets: the member's list (`tickets`), a
// new complaint (`ticket_create`), one thread (`ticket_view`) and a reply in
// it (`ticket_reply`).
#include "logic/lazy_records.h"
#include "logic/protocol.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zarnel {
class Net;
}

namespace zarnel::proto {

// One complaint of the list.
struct TicketSummary {
    QJsonValue id; // as the server gave it (number or text), sent back unchanged
    QString subject;
    QString status;
    QString last;            // the latest message
    double updated = 0;      // Unix seconds
    bool from_admin = false; // only the JSON value true counts

    static TicketSummary of(const QJsonObject& t);
    // "open" is open; every other status is closed.
    bool open() const { return status == QLatin1String("open"); }
};

// A failed call reads as an empty list.
struct TicketsReply {
    Outcome outcome;
    LazyRecords<TicketSummary> tickets;
};
TicketsReply read_tickets(const QJsonObject& reply);
QCoro::Task<TicketsReply> tickets(Net& net);

struct TicketCreateReply {
    Outcome outcome;
    QJsonValue id; // the new complaint's, as received; "" when none came
};
TicketCreateReply read_ticket_create(const QJsonObject& reply);
// `subject` and `message` without surrounding white space; empty ones are sent
// empty (the server answers them).
QJsonObject ticket_create_fields(const QString& subject, const QString& message);
QCoro::Task<TicketCreateReply> ticket_create(Net& net, QString subject, QString message);

struct TicketMessage {
    bool from_member = false; // `from` is "user"; anything else is support
    QString text;
    double t = 0; // Unix seconds

    static TicketMessage of(const QJsonObject& m);
};

struct TicketThread {
    QString subject;
    QString status;
    LazyRecords<TicketMessage> msgs; // in the order shown

    static TicketThread of(const QJsonObject& t);
    bool open() const { return status == QLatin1String("open"); }
};

struct TicketViewReply {
    Outcome outcome;
    std::optional<TicketThread> ticket; // none unless `ticket` is an object

    // The thread can be shown: the call succeeded and carried it.
    bool shown() const { return outcome.ok && ticket.has_value(); }
};
TicketViewReply read_ticket_view(const QJsonObject& reply);
QJsonObject ticket_view_fields(const QJsonValue& id);
QCoro::Task<TicketViewReply> ticket_view(Net& net, QJsonValue id);

// `message` without surrounding white space.
QJsonObject ticket_reply_fields(const QJsonValue& id, const QString& message);
QCoro::Task<Outcome> ticket_reply(Net& net, QJsonValue id, QString message);

} // namespace zarnel::proto
