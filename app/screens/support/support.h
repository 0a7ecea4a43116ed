#pragma once
// Support: the customer-service page, the member's complaints, the form for a
// new one and the thread of one complaint with its reply box.
#include "screens/parts.h"

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zarnel {

namespace ui {
class Box;
}
namespace proto {
struct TicketMessage;
struct TicketSummary;
struct TicketThread;
struct TicketsReply;
} // namespace proto

class Support : public QObject {
    Q_OBJECT
public:
    explicit Support(ScreenParts parts, QObject* parent = nullptr);

    // Route `support`.
    void support_ui();
    // Route `tickets`.
    void tickets_ui();
    // Route `tnew`.
    void tnew_ui();
    // Sends a new complaint, then opens its thread.
    QCoro::Task<> do_ticket(QString subject, QString message);
    // The thread of complaint `id` (as received, or as text after a launch);
    // saved as the last page so that a launch reopens it.
    void ticket_view(const QJsonValue& id);
    // The saved last page: the thread of the complaint whose id is `id`, as text.
    QCoro::Task<bool> reopen(QString id);
    // The thread page itself, without saving it as the last page.
    void thread_page(const QJsonValue& id);
    // Sends a reply, then loads the thread again.
    QCoro::Task<> do_reply(QJsonValue id, QString text);

    // What the list and the thread do once their reply is in: the list's
    // loading skeleton replaced by its cards (or the empty state); the thread
    // of complaint `id` appended to `col`.
    void show_tickets(ui::Box* col, const proto::TicketsReply& r);
    void show_thread(ui::Box* col, const QJsonValue& id, const proto::TicketThread& t);

private:
    QCoro::Task<> fill_tickets(ui::Box* col);
    QCoro::Task<> fill_thread(ui::Box* col, QJsonValue id);
    QWidget* ticket_card(const proto::TicketSummary& t);

    ScreenParts p_;
};

} // namespace zarnel
