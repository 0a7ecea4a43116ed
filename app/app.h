#pragma once
// The composition root: builds the long-lived parts of one run of the app,
// hands each the others it needs, and owns them all. Nothing else reaches
// for a part it was not given.
#include "logic/run_config.h"
#include "shell/launch.h"

#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

namespace zarnel {

class Busy;
class Clock;
class Flows;
class Intro;
class Invite;
class KeyboardSource;
class MediaModule;
class Navigator;
class Net;
class PageHost;
class Platform;
class Root;
class Session;
class TokenStore;
class Updater;
namespace nav {
class NavStore;
}
namespace ui {
class AudioOut;
class Clipboard;
class ImageStore;
class Kit;
class SoundPlayer;
class Touch;
} // namespace ui

struct AppOptions {
    RunConfig run;
    // Left empty: the real clock, the build target's platform, key store and
    // keyboard, the system clipboard, the system's audio output.
    Clock* clock = nullptr;
    Platform* platform = nullptr;
    TokenStore* tokens = nullptr;
    KeyboardSource* keyboard = nullptr;
    ui::Clipboard* clipboard = nullptr;
    ui::AudioOut* audio = nullptr;
};

class App : public QObject {
    Q_OBJECT
public:
    explicit App(AppOptions options, QObject* parent = nullptr);
    ~App() override;

    // The start-up sequence, ending with the launch.
    QCoro::Task<> startup();

    Root& root() { return *root_; }
    ui::Kit& kit() { return *kit_; }
    Session& session() { return *session_; }
    Net& net() { return *net_; }
    Busy& busy() { return *busy_; }
    Launch& launch() { return *launch_; }
    Updater& updater() { return *updater_; }
    PageHost& pages() { return *pages_; }
    Navigator& nav() { return *nav_; }
    Clock& clock() { return *clock_; }
    Platform& platform() { return *platform_; }
    ui::Touch& touch() { return *touch_; }
    Invite& invite() { return *invite_; }
    ui::SoundPlayer& sound() { return *sound_; }
    Intro& intro() { return *intro_; }
    Flows& flows() { return *flows_; }

signals:
    // The launch reached a resting state.
    void rested(zarnel::Launch::Result result);

private:
    // Everything that hangs off the root, the session and the server client.
    void build_parts();
    void add_screens();

    RunConfig run_;
    Clock* clock_;
    Platform* platform_;
    TokenStore* tokens_;
    KeyboardSource* keyboard_;
    ui::Clipboard* clipboard_;
    // Loaded at the first sound or intro; it outlives everything it made.
    std::unique_ptr<MediaModule> media_;
    // Before the parts, so that it goes after them: a flow that a part's end
    // resumes asks it whether the run is over.
    std::unique_ptr<Flows> flows_;
    std::unique_ptr<ui::AudioOut> system_audio_;
    ui::AudioOut* audio_;
    // Before the root: the window's kit plays through it until the window is gone.
    std::unique_ptr<ui::SoundPlayer> sound_;
    std::unique_ptr<Root> root_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<Busy> busy_;
    std::unique_ptr<Net> net_;
    std::unique_ptr<ui::ImageStore> images_;
    ui::Kit* kit_ = nullptr; // a child of the root
    std::unique_ptr<ui::Touch> touch_;
    std::unique_ptr<class BusyOverlay> busy_view_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<PageHost> pages_;
    std::unique_ptr<nav::NavStore> nav_store_;
    std::unique_ptr<Navigator> nav_;
    std::unique_ptr<Invite> invite_;
    std::unique_ptr<Intro> intro_;
    std::unique_ptr<Launch> launch_;
};

} // namespace zarnel
