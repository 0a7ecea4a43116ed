#pragma once
// Payout wallets: the list, the add form, the PIN page that deletes one, the
// choice of the default, and the table of payment-method types every screen
// uses to name a method.
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

class QJsonObject;
class QLineEdit;
class QWidget;

namespace zarnel {

class Net;
class Root;
class Router;
class Session;

// Payment-method types, key to display name (untranslated), in the order the
// add form offers them.
const QList<QPair<QString, QString>>& WT();
// The display name of `key` (shown through T); the key itself when unknown.
QString mname(const QString& key);
// The address placeholder of `key`, ready to show.
QString wallet_hint(const QString& key);
// Keys of WT, in table order, whose value in `wallet_types` is true.
QStringList offered_keys(const QJsonObject& wallet_types);

struct WalletsParts {
    Root& root;
    Router& router;
    Session& session;
    Net& net;
};

class Wallets : public QObject {
    Q_OBJECT
public:
    explicit Wallets(WalletsParts parts, QObject* parent = nullptr);

    // Route `wallets`: built from the member record in memory.
    void wallets();
    // Route `addw`.
    void add_wallet();
    // Rebuilds the type buttons of `grid` (a widget with a grid layout); a tap
    // selects its index in `sel` and sets `address`'s placeholder.
    void fill_grid(QWidget* grid, const QStringList& keys, std::shared_ptr<int> sel,
                   std::shared_ptr<QPointer<QLineEdit>> address);
    QCoro::Task<> do_add(QStringList keys, int sel, QString name, QString address, QString pin);
    // The PIN page deleting wallet `id`; not a route.
    void del_wallet(const QString& id);
    QCoro::Task<> do_del(QString id, QString pin);
    QCoro::Task<> set_default_wallet(QString id);

private:
    // Sends one change; on success re-reads the member's records, shows
    // `done_text` (when given) and opens the list; on failure a toast.
    QCoro::Task<> change(QString action, QJsonObject fields, QString done_text);

    void wallet_card(QWidget* col, const QJsonObject& w, const QString& default_id);

    WalletsParts p_;
};

} // namespace zarnel
