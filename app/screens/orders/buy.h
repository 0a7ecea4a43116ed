#pragma once
// The buy marketplace: today's limits, the member's orders in progress and the
// open orders of one size class, each with a button that takes it.
#include "screens/parts.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zarnel {

namespace ui {
class Box;
}
namespace proto {
struct TasksReply;
struct DayLimits;
struct OpenOrder;
struct TaskRecord;
} // namespace proto

// Size classes of open orders by amount: 0 below 50, 1 from 50 to below 200,
// 2 from 200 on.
int size_class(double amount);

struct Intent;
// Taking open order `id`: one request per intent.
Intent take_intent(const QJsonValue& id);

class Market : public QObject {
    Q_OBJECT
public:
    explicit Market(ScreenParts parts, QObject* parent = nullptr);

    // Route `buy`, on the size class `size` names (0..2) or, without one, the
    // class last chosen in this run.
    void buy(std::optional<int> size);
    // Asks the server to assign open order `id` (as received), then opens it.
    QCoro::Task<> take(QJsonValue id);
    // What the page shows once the `tasks` reply is in: the limits, the
    // orders in progress, the size chips and the open orders of the class.
    void show_tasks(ui::Box* col, const proto::TasksReply& r);

private:
    // A size chip was chosen: the page again, on that class.
    void set_btab(int i);
    QCoro::Task<> fill(ui::Box* col);
    void limits_card(ui::Box* col, const proto::DayLimits& lim);
    // The cards of an order in progress and of an open order, not yet in a page.
    QWidget* mine_card(const proto::TaskRecord& task);
    QWidget* open_card(const proto::OpenOrder& order);

    ScreenParts p_;
    int btab_ = 0; // the selected size chip, kept across visits
};

} // namespace zarnel
