#pragma once
// Following money after the fact: the order history with its buy and sell
// tabs, the details of one order, and the full ledger.
#include "screens/parts.h"

#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zarnel {

namespace ui {
class Box;
}
namespace proto {
struct LedgerReply;
struct HistoryOrder;
struct OrderRecord;
struct OrdersReply;
} // namespace proto

// Order status key to its label key (shown through T) and colour.
struct Status {
    QString label;
    QColor col;
};
const QHash<QString, Status>& ST();
// The status of `key`; an unknown key shows itself in the muted colour.
Status status_of(const QString& key);

class History : public QObject {
    Q_OBJECT
public:
    explicit History(ScreenParts parts, QObject* parent = nullptr);

    // Route `orders`, on the tab `tab` names (0 buy, 1 sell) or, without one,
    // the tab last chosen in this run.
    void orders(std::optional<int> tab);
    // Route `order_detail`: the details of an order of the list (no server call).
    void order_detail(const proto::HistoryOrder& shown);
    // Route `ledger`.
    void ledger();

    // What a build does once its reply is in. show_orders appends the sell
    // tab's waiting card and the order cards (or the empty state) of an
    // `orders` reply to `col`. show_ledger replaces the loading skeleton of
    // `col` with the ledger card (or the empty state) of a `ledger` reply.
    void show_orders(ui::Box* col, const proto::OrdersReply& reply, bool sell);
    void show_ledger(ui::Box* col, const proto::LedgerReply& reply);

private:
    // A tab was chosen: the page again, on that tab.
    void set_otab(int i);
    QCoro::Task<> fill_orders(ui::Box* col, bool sell);
    QCoro::Task<> fill_ledger(ui::Box* col);
    // The card of one order, not yet in a page.
    QWidget* order_card(const proto::OrderRecord& o, bool buy);

    ScreenParts p_;
    int otab_ = 0; // the selected tab, kept across visits
};

} // namespace zarnel
