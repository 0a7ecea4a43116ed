#pragma once
// The navigator: opens every page, from its route (logic/nav.h) and its
// argument, through the builders the areas register; lights the tab of the
// current route, rebuilds the frame and draws the page again at a new scale,
// answers the system back button, remembers the last page and reopens it at
// launch, and follows in-app links.
#include "logic/nav.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>

namespace zarnel {

enum class Layers;
class Busy;
class Clock;
class Flows;
class PageHost;
class Platform;
class Root;
class Session;
class TabBar;
class Updater;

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
    // Reopens a saved page of a route that needs its argument, from the
    // argument's saved text; true when a page was opened.
    using Restorer = std::function<QCoro::Task<bool>(QString saved_arg)>;

    explicit Navigator(NavigatorParts parts, QObject* parent = nullptr);

    // The areas register the builder of each route: `build` is called with
    // the argument `go` was given (a default one when opened without), or
    // with nothing for a route whose page takes none.
    template <class A, class F> void add(const nav::Page<A>& page, F build) {
        add_builder(page.row, [build = std::move(build)](const std::any& arg) {
            if constexpr (std::is_invocable_v<F&>) {
                build();
            } else {
                const A* given = std::any_cast<A>(&arg);
                build(given ? *given : A{});
            }
        });
    }
    // For a route whose page needs its argument: it is saved with the text
    // `saved_as` makes of that argument and reopened by `reopen` at launch.
    template <class A>
    void add_restorer(const nav::Page<A>& page, std::function<QString(const A&)> saved_as,
                      Restorer reopen) {
        add_restorer_of(page.row, {[saved_as = std::move(saved_as)](const std::any& arg) {
                                       const A* given = std::any_cast<A>(&arg);
                                       return saved_as(given ? *given : A{});
                                   },
                                   std::move(reopen)});
    }
    // Whether a builder was registered for `row`; and every route that has one.
    bool builds(const nav::Route& row) const;
    QStringList built() const;

    // Rebuilds the frame, with the bottom bar when `show_nav`.
    void shell(bool show_nav);
    // Opens `page` with `arg`: it becomes the current route, is saved as the
    // last page, lights its tab and builds its page, with a fresh state.
    template <class A> void go(const nav::Page<A>& page, std::type_identity_t<A> arg = {}) {
        visit(page.row, std::any(std::move(arg)));
    }
    // Opens the route of `row` with its page's default argument (a tab, a
    // link or a saved page, which know the route by its name only).
    void open(const nav::Route& row);
    // The current route; "home" before any.
    const QString& current() const { return current_; }

    // The member's own action on the current page builds it again in place,
    // from the server: the same route and argument, a fresh state, the same
    // scroll offset.
    void reload();
    // The frame and the current page drawn again (a new scale or language)
    // from the page's state, with what the member typed, where they were,
    // and every transient layer: nothing is asked of the server again.
    void redraw();

    // What the current page keeps across its redraws, made on first use:
    // its server answers and the member's choices. Opening a page, or
    // reloading this one, starts afresh.
    template <class S> S& kept() {
        for (QObject* c : state_->children())
            if (auto* held = dynamic_cast<Held<S>*>(c)) return held->value;
        return (new Held<S>(state_))->value;
    }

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
    using Builder = std::function<void(const std::any& arg)>;
    struct Restore {
        std::function<QString(const std::any&)> saved_as;
        Restorer reopen;
    };
    template <class S> struct Held : QObject {
        explicit Held(QObject* parent) : QObject(parent) {}
        S value{};
    };

    void add_builder(const nav::Route& row, Builder build);
    void add_restorer_of(const nav::Route& row, Restore restore);
    void visit(const nav::Route& row, std::any arg);
    void frame(bool show_nav, Layers layers);
    void fresh_state();
    void build();
    void titled_page(const QString& route);
    void rescale();
    void redraw_from_records();

    NavigatorParts p_;
    QString current_ = QStringLiteral("home");
    std::any arg_;
    // The parent of the current page's kept state.
    QObject* state_ = nullptr;
    // The tab lit last: a page opened from inside another one leaves it.
    QString lit_;
    // When back last asked to leave; none yet. The clock may well read 0 at the first press.
    std::optional<qint64> last_back_;
    QHash<QString, Builder> builders_;
    QHash<QString, Restore> restorers_;
    QPointer<TabBar> bar_;
};

} // namespace zarnel
