#pragma once
// The order in progress: pay within the window and confirm with the hash, or
// wait while the payment is verified or reviewed.
#include "screens/parts.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

class QLabel;

namespace zarnel {

namespace ui {
class Box;
}
class Clock;
class Flow;
class RepeatTimer;
namespace proto {
struct TaskRecord;
}

// The order's state as its page shows it.
enum class TaskState {
    Pay,      // waiting for the member's payment and hash
    Checking, // the transfer is being verified on the blockchain
    Review,   // an administrator is reviewing it
};
TaskState task_state(const QString& status);

// Writes the time left until `end` (Unix seconds, on the server's clock as
// `clock` knows it) into `count`: "MM:SS", red under five minutes. A gone
// label is left alone.
void upd_count(QLabel* count, double end, const Clock& clock);

class TaskPage : public QObject {
    Q_OBJECT
public:
    explicit TaskPage(ScreenParts parts, QObject* parent = nullptr);

    // Route `task`: builds the page of task record `t` (no server call).
    void task_detail(const proto::TaskRecord& t);
    // Reopens the saved order `id` at launch when the member still has it in
    // progress; true when its page was opened.
    QCoro::Task<bool> reopen(QString id);
    QCoro::Task<> confirm_task(QJsonValue id, QString hash);
    QCoro::Task<> cancel_task(QJsonValue id);

private:
    void header(ui::Box* col, const proto::TaskRecord& t);
    void waiting(ui::Box* col, const proto::TaskRecord& t, bool review);
    void pay(ui::Box* col, const proto::TaskRecord& t);
    void pay_step(ui::Box* col, const proto::TaskRecord& t);
    void countdown(QWidget* step, const proto::TaskRecord& t);
    void hash_step(ui::Box* col, const QJsonValue& id);
    // One tick of the status poll of the waiting state; `timer` is the poll's.
    QCoro::Task<> poll_task(QJsonValue id, QLabel* wait_msg, QLabel* chk_msg, RepeatTimer* timer);
    QCoro::Task<> refresh_and_go_home(Flow& flow);

    ScreenParts p_;
};

} // namespace zarnel
