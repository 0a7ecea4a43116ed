#pragma once
// Payout wallets: the list, the add form, the PIN page that deletes one and
// the choice of the default.
#include "screens/parts.h"

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zarnel {

class Flow;

struct Wallet;
namespace proto {
struct Outcome;
}

struct AddWalletForm;

class Wallets : public QObject {
    Q_OBJECT
public:
    explicit Wallets(ScreenParts parts, QObject* parent = nullptr);

    // Route `wallets`: built from the member record in memory.
    void wallets();
    // Route `addw`: the add form, with the type the member picked on it
    // (the first before any).
    void add_wallet();
    // Rebuilds the type buttons of the form's grid; a tap selects its type
    // and sets the address field's placeholder.
    void fill_grid(AddWalletForm* form);
    QCoro::Task<> do_add(QStringList keys, int sel, QString name, QString address, QString pin);
    // Route `wallet_del`: the PIN page deleting wallet `id`.
    void del_wallet(const QJsonValue& id);
    QCoro::Task<> do_del(QJsonValue id, QString pin);
    QCoro::Task<> set_default_wallet(QJsonValue id);

private:
    // Follows one change already sent, in `flow`: on success re-reads the
    // member's records, shows `done_text` (when given) and opens the list; on
    // failure a toast.
    QCoro::Task<> change(Flow& flow, QCoro::Task<proto::Outcome> sent, QString done_text);

    // The card of wallet `w`, not yet in a page.
    QWidget* wallet_card(const Wallet& w, const QString& default_id);

    ScreenParts p_;
};

} // namespace zarnel
