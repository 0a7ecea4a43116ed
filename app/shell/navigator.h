#pragma once
// The navigator: opens routes by name (through the route table in
// logic/nav.h and the builders the screen areas register), lights the tab of
// the current route, rebuilds the frame, answers the system back button,
// remembers the last page and reopens it at launch, and follows in-app links.
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zarnel {

class Busy;
class Clock;
class Flows;
class PageHost;
class Platform;
class Root;
class Session;
class TabBar;
class Updater;
namespace nav {
class NavStore;
}

struct NavigatorParts {
    Root& root;
    PageHost& pages;
    nav::NavStore& store;
    Session& session;
    Clock& clock;
    Platform& platform;
    Updater& updater;
    Busy& busy;
    Flows& flows;
};

class Navigator : public QObject {
    Q_OBJECT
public:
    // Builds the page of a route; `arg` is what `go` was given with it
    // (undefined when nothing).
    using Builder = std::function<void(const QJsonValue& arg)>;
    // Reopens a saved page of a route that needs its argument, from the
    // argument's saved text; true when a page was opened.
    using Restorer = std::function<QCoro::Task<bool>(QString saved_arg)>;

    explicit Navigator(NavigatorParts parts, QObject* parent = nullptr);

    // Screen areas register the builders of their routes (rows of the route
    // table). A route without a builder opens a page with its title only.
    void add(const QString& route, Builder builder);
    // For a route whose page needs its argument: it is saved with the text of
    // that argument (an object's "id", or the value itself) and reopened by
    // `restorer` at launch.
    void add_restorer(const QString& route, Restorer restorer);

    // Rebuilds the frame, with the bottom bar when `show_nav`.
    void shell(bool show_nav);
    // Opens `route`: it becomes the current route, is saved as the last page,
    // lights its tab and builds its page. A route not in the table builds
    // nothing.
    void go(const QString& route, const QJsonValue& arg = {});
    // The current route; "home" before any.
    const QString& current() const { return current_; }

    // The system back button.
    void on_back();
    // Puts the current page's scroll offset into the saved last page (the
    // app went to the background).
    void save_scroll();
    // Reopens the last page saved within 12 hours; true when it opened one.
    QCoro::Task<bool> restore_nav();
    // A link from server content: "http…" opens outside the app, an in-app
    // link route opens that route, anything else does nothing.
    void open_link(const QString& link);

private:
    void titled_page(const QString& route);
    void rescale();
    void redraw_from_records();

    NavigatorParts p_;
    QString current_ = QStringLiteral("home");
    // When back last asked to leave; none yet. The clock may well read 0 at the first press.
    std::optional<qint64> last_back_;
    QHash<QString, Builder> builders_;
    QHash<QString, Restorer> restorers_;
    QPointer<TabBar> bar_;
};

} // namespace zarnel
