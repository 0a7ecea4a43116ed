#pragma once
// The server actions of buy orders: the marketplace (`tasks`, `task_take`),
// the order in progress (`task_status`, `task_confirm`, `task_cancel`), the
// order history (`orders`) and the ledger (`ledger`).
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

// An order assigned to the member.
struct TaskRecord {
    QJsonObject as_received; // the record itself, to open its page again
    QJsonValue id;           // sent back as received; compared as text
    QString method;          // payment-method key
    double amount = 0;       // dollars to send, exactly
    double reward = 0;       // dollars earned on top
    QString status;          // "review", "checking", or anything else: awaits payment
    QString address;
    QString note;
    double minutes = 0;  // length of the payment window
    double taken_at = 0; // Unix seconds; 0: the window has not started
    QString chk_msg;

    static TaskRecord of(const QJsonObject& t);
    QString id_text() const;
};

// An open order the member may take.
struct OpenOrder {
    QJsonValue id;
    QString method;
    double amount = 0;
    double reward = 0;

    static OpenOrder of(const QJsonObject& o);
};

// Today's limits; 0 means no limit of that kind.
struct DayLimits {
    qint64 tasks = 0;
    qint64 used_tasks = 0;
    double amount = 0;
    double used_amount = 0;

    bool any() const { return tasks > 0 || amount > 0; }
    bool count_reached() const { return tasks > 0 && used_tasks >= tasks; }
    // A hair below the limit counts: the server sums amounts in its own precision.
    bool amount_reached() const { return amount > 0 && used_amount >= amount - 0.0001; }
};

struct TasksReply {
    Outcome outcome;
    std::optional<DayLimits> limit; // none unless the reply holds an object
    QList<TaskRecord> mine;
    QList<OpenOrder> open;
};
TasksReply read_tasks(const QJsonObject& reply);
QCoro::Task<TasksReply> tasks(Net& net);

struct TaskTakeReply {
    Outcome outcome;
    std::optional<TaskRecord> task; // none unless the reply holds a record
};
QJsonObject task_take_fields(const QJsonValue& id);
TaskTakeReply read_task_take(const QJsonObject& reply);
QCoro::Task<TaskTakeReply> task_take(Net& net, QJsonValue id);

struct TaskStatusReply {
    Outcome outcome;
    QString status;
    QString msg;
};
QJsonObject task_status_fields(const QJsonValue& id);
TaskStatusReply read_task_status(const QJsonObject& reply);
QCoro::Task<TaskStatusReply> task_status(Net& net, QJsonValue id);

struct TaskConfirmReply {
    Outcome outcome;
    QString state;                      // "done" when completed at once
    QString msg = QStringLiteral("OK"); // for the toast
};
// `txid` as the member typed it; white space around it is not sent.
QJsonObject task_confirm_fields(const QJsonValue& id, const QString& txid);
TaskConfirmReply read_task_confirm(const QJsonObject& reply);
QCoro::Task<TaskConfirmReply> task_confirm(Net& net, QJsonValue id, QString txid);

// The reply is not read.
QJsonObject task_cancel_fields(const QJsonValue& id);
QCoro::Task<Outcome> task_cancel(Net& net, QJsonValue id);

// The wallet a sale pays into.
struct OrderWallet {
    QString name;
    QString type;
    QString address;
};

// An order of the history.
struct OrderRecord {
    QJsonValue id;
    QString method;
    double time = 0;
    double amount = 0;
    QString status; // a key of the status table
    QString reason;
    double income = 0;
    QString address;
    QString txid;
    // A sale's wallet: missing reads as an empty one; anything but an object
    // as none at all.
    std::optional<OrderWallet> wallet;
    QString chk_msg;
    QString detail;

    static OrderRecord of(const QJsonObject& o);
};

// An order of the history as its details page shows it: one of the member's
// purchases, or one of their sales.
struct HistoryOrder {
    OrderRecord order;
    bool buy = true;
};

struct OrdersReply {
    Outcome outcome;
    LazyRecords<OrderRecord> buys;
    LazyRecords<OrderRecord> sells;
    double waiting = 0; // dollars of the balance waiting to be sold
};
OrdersReply read_orders(const QJsonObject& reply);
QCoro::Task<OrdersReply> orders(Net& net);

// One movement of the balance.
struct LedgerEntry {
    double amount = 0; // above 0 a credit
    QString type;      // entry type key
    double t = 0;      // Unix seconds

    static LedgerEntry of(const QJsonObject& e);
};

// A failed call reads as an empty ledger.
struct LedgerReply {
    Outcome outcome;
    LazyRecords<LedgerEntry> entries;
};
LedgerReply read_ledger(const QJsonObject& reply);
QCoro::Task<LedgerReply> ledger(Net& net);

} // namespace zarnel::proto
