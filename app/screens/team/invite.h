#pragma once
// The invited side of referrals: finding the invite code for a new install
// (clipboard and device, through the server) and filling the registration
// form with it.
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <functional>

#include <qcoro/qcorotask.h>

namespace zarnel {

class Clock;
class Net;
class Platform;
class Session;

class Invite : public QObject {
    Q_OBJECT
public:
    Invite(Session& session, Net& net, Clock& clock, Platform& platform,
           QObject* parent = nullptr);

    // The referral text found in `text` by the clipboard pattern, or "".
    static QString ref_clip_of(const QString& text);
    // The same for the system clipboard's text.
    QString ref_clip() const;
    // Asks the server to attribute this device; true when a code was found and stored.
    QCoro::Task<bool> ref_detect();
    // The one-time detection when a launch first ends on the sign-in page.
    QCoro::Task<> ref_first_run();
    // Fills the registration form's invite field and invited-by line once a
    // code is or becomes known; never overwrites a typed code.
    QCoro::Task<> ref_fill(QPointer<QLineEdit> invite, QPointer<QLabel> invited_by);

    bool ref_busy = false;
    bool ref_reg_tried = false;
    // Where the clipboard's text comes from (tests set it).
    std::function<QString()> clipboard_text;

private:
    Session& session_;
    Net& net_;
    Clock& clock_;
    Platform& platform_;
};

} // namespace zarnel
