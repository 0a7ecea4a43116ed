#pragma once
// The order in progress: pay within the window and confirm with the hash, or
// wait while the payment is verified or reviewed.
#include "screens/orders/parts.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

class QLabel;

namespace zarnel {

namespace ui {
class Box;
}
class RepeatTimer;

class TaskPage : public QObject {
    Q_OBJECT
public:
    explicit TaskPage(OrdersParts parts, QObject* parent = nullptr);

    // Builds the page of task record `t` (no server call) and saves it as the
    // last page.
    void task_detail(const QJsonObject& t);
    // Writes the time left until `end` (Unix seconds) into `count`.
    void upd_count(QLabel* count, double end);
    QCoro::Task<> confirm_task(QString id, QString hash);
    QCoro::Task<> cancel_task(QString id);

private:
    void header(ui::Box* col, const QJsonObject& t);
    void waiting(ui::Box* col, const QJsonObject& t, const QString& id, bool review);
    void pay(ui::Box* col, const QJsonObject& t, const QString& id);
    void pay_step(ui::Box* col, const QJsonObject& t);
    void countdown(ui::Box* step, const QJsonObject& t);
    void hash_step(ui::Box* col, const QString& id);
    // One tick of the status poll of the waiting state; `timer` is the poll's.
    QCoro::Task<> poll_task(QString id, QLabel* wait_msg, QLabel* chk_msg, RepeatTimer* timer);
    QCoro::Task<> refresh_and_go_home();

    OrdersParts p_;
};

} // namespace zarnel
