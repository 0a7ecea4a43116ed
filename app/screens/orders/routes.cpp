#include "screens/orders/routes.h"

#include "logic/actions_orders.h"
#include "screens/orders/buy.h"
#include "screens/orders/history.h"
#include "screens/orders/home.h"
#include "screens/orders/task.h"
#include "shell/navigator.h"

#include <QJsonObject>

namespace zarnel {

void add_order_routes(const ScreenParts& parts) {
    Navigator& nav = parts.nav;
    auto* home = new Home(parts, &nav);
    auto* market = new Market(parts, &nav);
    auto* task = new TaskPage(parts, &nav);
    auto* history = new History(parts, &nav);
    nav.add(QStringLiteral("home"), [home](const QJsonValue&) { home->home(); });
    // The size class to show (0..2), optional.
    nav.add(QStringLiteral("buy"), [market](const QJsonValue& size) { market->buy(size); });
    // The task record of the order.
    nav.add(QStringLiteral("task"), [task](const QJsonValue& t) {
        task->task_detail(proto::TaskRecord::of(t.toObject()));
    });
    nav.add_restorer(QStringLiteral("task"), [task](QString id) { return task->reopen(id); });
    // The tab to show (0 buy, 1 sell), optional.
    nav.add(QStringLiteral("orders"), [history](const QJsonValue& tab) { history->orders(tab); });
    nav.add(QStringLiteral("ledger"), [history](const QJsonValue&) { history->ledger(); });
}

} // namespace zarnel
