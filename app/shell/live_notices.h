#pragma once
// Keeping a signed-in member informed of new notifications: the live-notice
// loop that asks the server at the configured interval and shows the newest
// arrival as a banner, the registration of the device's push token, and the
// once-a-day prompt for the system's notification permission.
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zarnel {

class Announcer;
class Clock;
class Flows;
class Navigator;
class Net;
class PageHost;
class Platform;
class Root;
class Session;
struct RunState;

struct LiveNoticesParts {
    Session& session;
    Net& net;
    Root& root;
    PageHost& pages;
    Navigator& nav;
    Clock& clock;
    Announcer& announcer;
    RunState& run;
    Flows& flows;
    Platform* platform = nullptr; // null: no push plug-in, no permission to ask for
};

class LiveNotices : public QObject {
    Q_OBJECT
public:
    static constexpr int BANNER_MS = 6000;
    static constexpr int BANNER_FADE_MS = 200;
    static constexpr int PERM_WAIT_MS = 2500;
    // The file that records the day the permission was last asked for.
    static inline const QString PERM_FILE = QStringLiteral("perm.cfg");

    explicit LiveNotices(LiveNoticesParts parts, QObject* parent = nullptr);

    // Starts the loop unless one runs; it polls while a session is held.
    void live_loop();
    bool live_running() const { return live_running_; }
    // One poll: learns the position and the unread count, and shows the
    // newest arrival once the position was known before.
    QCoro::Task<> live_poll();
    // The banner at the top of the screen; a press opens the notifications.
    void live_banner(const QString& title, const QString& body);
    // The banner on screen, or null.
    QWidget* banner() const { return live_ban_; }

    // Hands the device's push token to the server when the configuration
    // asks for it and it is not registered yet in this run.
    void push_setup();

    bool notif_perm_granted() const;
    bool notif_perm_wanted() const;
    // Asks for the permission, 2.5 s from now, at most once a local day.
    void maybe_ask_notif();
    bool perm_asking() const { return perm_asking_; }

private:
    QWidget* banner_layer(const QString& title, const QString& body, qint64 until);
    QCoro::Task<> run_loop();
    QCoro::Task<> register_token(QString token);
    QCoro::Task<> ask_later();
    void open_notifs();
    QString today() const;

    LiveNoticesParts p_;
    bool live_running_ = false;
    bool perm_asking_ = false;
    QPointer<QWidget> live_ban_;
};

} // namespace zarnel
