#pragma once
// The devices page: ending the account's sign-ins on every other phone, and
// for administrators the accounts seen on this account's IP addresses.
#include "screens/parts.h"

#include <QObject>
#include <qcoro/qcorotask.h>

namespace zarnel {

namespace ui {
class Box;
}
namespace proto {
struct AdminDevicesReply;
struct DeviceAccount;
} // namespace proto

class Devices : public QObject {
    Q_OBJECT
public:
    explicit Devices(ScreenParts parts, QObject* parent = nullptr);

    // Route `devices`.
    void devices_ui();
    QCoro::Task<> do_logout_all();
    // Adds the administrators' block to `col` and fills it when the server answers.
    void admin_devices_block(ui::Box* col);
    // Fills the block with the server's answer: its groups of accounts are a
    // list of any length, as are each group's accounts and their wallets.
    void show_admin(ui::Box* block, const proto::AdminDevicesReply& r);

private:
    QCoro::Task<> fill_admin(ui::Box* block);

    ScreenParts p_;
};

} // namespace zarnel
