#pragma once
// The root: owns the long-lived parts and wires them together. Everything
// else receives what it needs from here explicitly.
#include "core/run_config.h"

#include <QObject>
#include <memory>
#include <qcoro/qcorotask.h>

namespace zarnel {

class Busy;
class Clock;
class Auth;
class History;
class Home;
class Invite;
class KeyboardSource;
class LangChoice;
class Market;
class Launch;
class Net;
class Platform;
class Root;
class Router;
class Session;
class TaskPage;
class TokenStore;
class Updater;
class Wallets;
namespace ui {
class BusyLayers;
class Touch;
} // namespace ui

struct AppOptions {
    RunConfig run;
    // Left empty: the real clock, the desktop platform, the key store, the
    // input method's keyboard.
    Clock* clock = nullptr;
    Platform* platform = nullptr;
    TokenStore* tokens = nullptr;
    KeyboardSource* keyboard = nullptr;
};

class App : public QObject {
    Q_OBJECT
public:
    explicit App(AppOptions options, QObject* parent = nullptr);
    ~App() override;

    // The start-up sequence, ending with the launch.
    QCoro::Task<> startup();

    Root& root() { return *root_; }
    Session& session() { return *session_; }
    Net& net() { return *net_; }
    Busy& busy() { return *busy_; }
    Launch& launch() { return *launch_; }
    Updater& updater() { return *updater_; }
    Auth& auth() { return *auth_; }
    LangChoice& lang() { return *lang_; }
    Router& router() { return *router_; }
    Clock& clock() { return *clock_; }
    Platform& platform() { return *platform_; }
    ui::Touch& touch() { return *touch_; }
    Invite& invite() { return *invite_; }
    Wallets& wallets() { return *wallets_; }
    Home& home() { return *home_; }
    Market& market() { return *market_; }
    TaskPage& task_page() { return *task_; }
    History& history() { return *history_; }
    const QString& dev_name() const { return dev_name_; }

signals:
    // The launch reached a resting state.
    void rested(const QString& result);

private:
    // Everything that hangs off the root, the session and the server client.
    void build_parts();

    RunConfig run_;
    Clock* clock_;
    Platform* platform_;
    TokenStore* tokens_;
    KeyboardSource* keyboard_;
    QString dev_name_;
    std::unique_ptr<Root> root_;
    std::unique_ptr<ui::Touch> touch_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<Busy> busy_;
    std::unique_ptr<ui::BusyLayers> busy_view_;
    std::unique_ptr<Net> net_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<Invite> invite_;
    std::unique_ptr<Launch> launch_;
    std::unique_ptr<LangChoice> lang_;
    std::unique_ptr<Auth> auth_;
    std::unique_ptr<Wallets> wallets_;
    std::unique_ptr<Home> home_;
    std::unique_ptr<Market> market_;
    std::unique_ptr<TaskPage> task_;
    std::unique_ptr<History> history_;
};

} // namespace zarnel
