/*
 * Creates one object for each screen of the orders area and registers the functions that open its
 * pages. The navigator is the parent of these objects, so the lambdas can hold plain pointers to
 * them.
 */
#include "screens/orders/routes.h"

#include "logic/actions_orders.h"
#include "screens/orders/buy.h"
#include "screens/orders/history.h"
#include "screens/orders/home.h"
#include "screens/orders/task.h"
#include "shell/navigator.h"

namespace zarnel {

void add_order_routes(const ScreenParts& parts) {
    Navigator& nav = parts.nav;
    auto* home = new Home(parts, &nav);
    auto* market = new Market(parts, &nav);
    auto* task = new TaskPage(parts, &nav);
    auto* history = new History(parts, &nav);
    nav.add(nav::routes::home, [home] { home->home(); });
    nav.add(nav::routes::buy, [market](std::optional<int> size) { market->buy(size); });
    nav.add(nav::routes::task, [task](const proto::TaskRecord& t) { task->task_detail(t); });
    // The id text alone stands for an open order. TaskPage::reopen looks it up in a newly fetched
    // list, and gives false when the order is no longer there.
    nav.add_restorer<proto::TaskRecord>(
        nav::routes::task, [](const proto::TaskRecord& t) { return t.id_text(); },
        [task](QString id) { return task->reopen(id); });
    nav.add(nav::routes::orders, [history](std::optional<int> tab) { history->orders(tab); });
    nav.add(nav::routes::order_detail,
            [history](const proto::HistoryOrder& o) { history->order_detail(o); });
    nav.add(nav::routes::ledger, [history] { history->ledger(); });
}

} // namespace zarnel
