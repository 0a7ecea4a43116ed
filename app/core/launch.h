#pragma once
// From process start to a resting state (signed-in frame, sign-in page,
// offline page or forced-update overlay), and back from the background.
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zarnel {

class Busy;
class Clock;
class Invite;
class Net;
class Root;
class Router;
class Session;
class Updater;
namespace ui {
class Touch;
}

// Memory-only state of one run.
struct RunState {
    double bg_at = 0;        // when the app last went to the background
    bool resume_new = false; // the next refresh on return may offer the announcement
    bool ann_shown = false;  // the announcement was shown in this run
    qint64 live_id = -1;     // live-notice cursor
    QString push_tok;        // the registered push token
};

struct LaunchParts {
    Session& session;
    Net& net;
    Busy& busy;
    Clock& clock;
    Root& root;
    Updater& updater;
    Router& router;
    ui::Touch* touch = nullptr;
    Invite* invite = nullptr;
};

class Launch : public QObject {
    Q_OBJECT
public:
    explicit Launch(LaunchParts parts, QObject* parent = nullptr);

    QCoro::Task<> launch();
    QCoro::Task<QString> boot_state();
    QCoro::Task<> boot();
    QCoro::Task<> finish_launch(QString result);
    QCoro::Task<> start();
    void splash();
    void offline_ui();
    void logout();

    void went_background();
    void came_back();
    QCoro::Task<> resume_refresh();

    RunState run;
    QString last_result() const { return last_result_; }

signals:
    // A resting state was reached: "ok", "auth", "login", "offline" or "update".
    void resting(const QString& result);

private:
    void rest(const QString& result);
    void start_followers();

    LaunchParts p_;
    QString last_result_;
};

} // namespace zarnel
