#pragma once
// From process start to a resting state (signed-in frame, sign-in page,
// offline page or forced-update overlay), and back from the background.
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zarnel {

class Announcer;
class Busy;
class Clock;
class Flows;
class Intro;
class Invite;
class LiveNotices;
class Navigator;
class Net;
class PageHost;
class Platform;
class Root;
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
    Navigator& nav;
    PageHost& pages;
    Flows& flows;
    ui::Touch* touch = nullptr;
    Invite* invite = nullptr;
    // The push plug-in and the notification permission; null: neither.
    Platform* platform = nullptr;
    Intro* intro = nullptr; // null: no intro video
};

class Launch : public QObject {
    Q_OBJECT
public:
    // Where a launch comes to rest.
    enum class Result {
        Ok,      // signed in: the last page restored, or home
        Auth,    // the stored session was refused: the sign-in page
        Login,   // no session stored: the sign-in page
        Offline, // no answer: the offline page
        Update,  // the forced-update overlay
        // The session checked has ended meanwhile (signed out by an "auth"
        // answer elsewhere, perhaps signed in again): the check is nobody's.
        Superseded,
    };
    Q_ENUM(Result)

    explicit Launch(LaunchParts parts, QObject* parent = nullptr);
    ~Launch() override;

    QCoro::Task<> launch();
    QCoro::Task<Result> boot_state();
    QCoro::Task<> boot();
    QCoro::Task<> finish_launch(Result result);
    QCoro::Task<> start();
    // The launch's own pages: the splash, and the page of a start that
    // found no connection.
    void splash();
    void offline_ui();
    void logout();

    void went_background();
    void came_back();
    QCoro::Task<> resume_refresh();

    RunState run;
    // What follows a signed-in start: the announcement, the live notices,
    // push registration and the permission prompt.
    Announcer& announcer() { return *announcer_; }
    LiveNotices& notices() { return *notices_; }

signals:
    // A resting state was reached.
    void resting(zarnel::Launch::Result result);

private:
    void splash_page();
    void offline_page();
    void rest(Result result);
    void start_followers();

    LaunchParts p_;
    std::unique_ptr<Announcer> announcer_;
    std::unique_ptr<LiveNotices> notices_;
};

} // namespace zarnel
