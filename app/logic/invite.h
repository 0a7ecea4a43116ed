#pragma once
// The invited side of referrals: finding the invite code for a new install
// from the clipboard and the device, through the server.
#include <QObject>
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
    Invite(Session& session, Net& net, Clock& clock, Platform& platform, QObject* parent = nullptr);

    // The referral text found in `text` by the clipboard pattern, or "".
    static QString ref_clip_of(const QString& text);
    // The same for the system clipboard's text.
    QString ref_clip() const;
    // Asks the server to attribute this device; true when a code was found and stored.
    QCoro::Task<bool> ref_detect();
    // The one-time detection when a launch first ends on the sign-in page.
    QCoro::Task<> ref_first_run();
    // For the registration form: waits for a detection already on its way (the
    // first run's) rather than doubling it, else detects; true once a code is
    // stored.
    QCoro::Task<bool> ref_code_known();

    bool ref_busy = false;
    bool ref_reg_tried = false;
    // Where the clipboard's text comes from: the platform's clipboard, unless
    // a test sets its own.
    std::function<QString()> clipboard_text;

private:
    Session& session_;
    Net& net_;
    Clock& clock_;
    Platform& platform_;
};

} // namespace zarnel
