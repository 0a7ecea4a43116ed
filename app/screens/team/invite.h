#pragma once
// The two ends of an invitation on screen: the business card from which a
// member copies or shares the referral link and code, and the referrer page
// on which a member who joined without a code names the one who invited.
#include "screens/parts.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zarnel {

class InviteScreens : public QObject {
    Q_OBJECT
public:
    explicit InviteScreens(ScreenParts parts, QObject* parent = nullptr);

    // Route `bizcard`: built from the member record in memory.
    void bizcard_ui();
    // Route `referrer`: the referrer when one is set, else the form naming one.
    void referrer_ui();
    // Sends `code` (trimmed) as the member's referrer.
    QCoro::Task<> do_referrer(QString code);

private:
    // Hands a share page to the system; the app waits for nothing.
    void share(const QByteArray& url);

    ScreenParts p_;
};

} // namespace zarnel
