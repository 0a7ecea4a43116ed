#pragma once
// The security pages reached from the profile: the transaction PIN, the
// login password and freezing one's own account.
#include "screens/parts.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zarnel {

// Registers routes `pin`, `pass`, `freeze` and `devices`.
void add_security_routes(const ScreenParts& parts);

class Security : public QObject {
    Q_OBJECT
public:
    explicit Security(ScreenParts parts, QObject* parent = nullptr);

    // Route `pin`: the current PIN is asked only once the member has one.
    void set_pin();
    QCoro::Task<> do_pin(QString old_pin, QString new_pin);
    // Route `pass`.
    void change_pass();
    QCoro::Task<> do_pass(QString old_password, QString new_password);
    // Route `freeze`.
    void freeze_ui();
    QCoro::Task<> do_freeze(QString password);

private:
    ScreenParts p_;
};

} // namespace zarnel
