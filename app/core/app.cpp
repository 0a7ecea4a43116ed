/*
 * Brings one run of the app up and joins its parts. The constructor settles which clock, platform,
 * token store and keyboard are used; startup() then creates the root, session, busy tracker and
 * server client in that order and calls build_parts() for everything built on them. The parts hold
 * references to one another, so each is made after those it is given. Calls in the other direction
 * go through callbacks and signals set at the end of the wiring. Pages are reached through the
 * router, which runs the builder registered for a route.
 */
#include "core/app.h"

#include "core/busy.h"
#include "core/clock.h"
#include "core/frame.h"
#include "core/launch.h"
#include "core/net.h"
#include "core/pending.h"
#include "core/router.h"
#include "core/session.h"
#include "core/token_store.h"
#include "i18n/lang.h"
#include "platform/desktop.h"
#include "platform/keyboard.h"
#include "screens/account/auth.h"
#include "screens/account/lang_choice.h"
#include "screens/orders/buy.h"
#include "screens/orders/history.h"
#include "screens/orders/home.h"
#include "screens/orders/task.h"
#include "screens/team/invite.h"
#include "screens/wallets/wallets.h"
#include "ui/builders.h"
#include "ui/busy_layer.h"
#include "ui/code_entry.h"
#include "ui/images.h"
#include "ui/style.h"
#include "ui/touch.h"
#include "update/update.h"

#include <QCoreApplication>

namespace zarnel {

App::App(AppOptions o, QObject* parent)
    : QObject(parent), run_(o.run), clock_(o.clock), platform_(o.platform), tokens_(o.tokens),
      keyboard_(o.keyboard) {
    // A part given in the options stays the caller's; a default made here is a child of this App.
    // QObject deletes its children after the members are gone, so the parts below can use these
    // objects even in their destructors.
    if (!clock_) clock_ = new SystemClock(this);
    if (!platform_) platform_ = new DesktopPlatform(this);
    if (!tokens_) tokens_ = new KeychainTokenStore(run_.data_dir, this);
    if (!keyboard_) keyboard_ = new InputMethodKeyboard(this);
}

// Defined here, where the part types are complete, because the header only forward-declares them
// and unique_ptr needs the full type to delete. Members go in reverse order of declaration: the
// screens first, then the router and session they refer to, and the root last. Keep that in mind
// when moving a field in the header.
App::~App() = default;

QCoro::Task<> App::startup() {
    root_ = std::make_unique<Root>(); // its clear colour is the page background
    i18n::set_base();
    dev_name_ = device_name(platform_->facts());
    session_ = std::make_unique<Session>(run_, *tokens_);
    session_->delete_update_leftover();
    busy_ = std::make_unique<Busy>(*clock_);
    net_ = std::make_unique<Net>(run_, *session_, *busy_, *clock_, dev_name_);
    ui::load_fonts();
    // Dereferences the root, session, busy tracker and server client, so all four must exist by
    // now.
    build_parts();
    router_->calc_safe();
    // Touch, keyboard and press sounds for every widget from here on.
    touch_->install();
    session_->load_brand_cache();
    // The preferred language is read from the session only once loading has finished, and it is
    // applied before the first frame is built.
    co_await session_->load();
    i18n::apply_lang(session_->st.lang_pref);
    router_->shell(false);
    co_await launch_->launch();
}

void App::build_parts() {
    ui::set_kit_clock(clock_);
    busy_view_ = std::make_unique<ui::BusyLayers>(*root_);
    busy_->set_view(busy_view_.get());
    // Remote images: downloads owned by the request holder, caches kept for the whole run.
    ui::install_images(new ui::ImageStore(*session_, *net_, *clock_, this));
    touch_ = std::make_unique<ui::Touch>(ui::TouchParts{*clock_, *keyboard_, root_.get()});
    // The lambdas look up touch_ and keyboard_ when they are called, so they need this App to be
    // alive at that time.
    ui::set_otp_keyboard([this] { return touch_->kb_vp_height(); }, [this] { keyboard_->open(); });
    updater_ = std::make_unique<Updater>(*root_, *platform_);
    // The router takes touch_ as a plain pointer value, so touch_ must be made first; made later,
    // the router would keep null and skip its touch hand-over.
    router_ = std::make_unique<Router>(
        RouterParts{*root_, *session_, *net_, *clock_, *platform_, *updater_, touch_.get()});
    invite_ = std::make_unique<Invite>(*session_, *net_, *clock_, *platform_);
    launch_ =
        std::make_unique<Launch>(LaunchParts{*session_, *net_, *busy_, *clock_, *root_, *updater_,
                                             *router_, touch_.get(), invite_.get()});
    lang_ = std::make_unique<LangChoice>(*root_, *router_, *session_);
    auth_ = std::make_unique<Auth>(AuthParts{*root_, *router_, *session_, *net_, *clock_, *launch_,
                                             *invite_, *lang_, touch_.get()});
    // From here on screens are made and hooked to the router. Setting a builder replaces the
    // placeholder the router's constructor registered for the same route, as happens for "lang";
    // "wallets" or "home" had none.
    router_->login_ui = [this] { auth_->login_ui(); };
    router_->set_builder(QStringLiteral("lang"), [this] { lang_->lang_ui(); });
    wallets_ = std::make_unique<Wallets>(WalletsParts{*root_, *router_, *session_, *net_});
    router_->set_builder(QStringLiteral("wallets"), [this] { wallets_->wallets(); });
    router_->set_builder(QStringLiteral("addw"), [this] { wallets_->add_wallet(); });
    home_ = std::make_unique<Home>(HomeParts{*router_, *session_, *net_, *clock_});
    router_->set_builder(QStringLiteral("home"), [this] { home_->home(); });
    const OrdersParts orders{*root_, *router_, *session_, *net_, *clock_};
    market_ = std::make_unique<Market>(orders);
    router_->set_builder(QStringLiteral("buy"), [this] { market_->buy(); });
    task_ = std::make_unique<TaskPage>(orders);
    router_->task_detail = [this](const QJsonObject& t) { task_->task_detail(t); };
    history_ = std::make_unique<History>(orders);
    router_->set_builder(QStringLiteral("orders"), [this] { history_->orders(); });
    router_->set_builder(QStringLiteral("ledger"), [this] { history_->ledger(); });
    lang_->rebuild_signed_out = [this] { auth_->rebuild_page(); };
    router_->close_announce = [] { pending::close_announce(); };
    router_->quit = [] { QCoreApplication::quit(); };
    // The callbacks below reach the updater and the launch through this App's members, so they are
    // connected once both exist.
    connect(launch_.get(), &Launch::resting, this, &App::rested);
    net_->on_update = [this](const QJsonObject& u) { updater_->show_update(u); };
    net_->on_signed_out = [this] { launch_->logout(); };
    connect(session_.get(), &Session::pub_applied, this, [] { pending::intro_prefetch(); });
    connect(platform_, &Platform::went_background, launch_.get(), &Launch::went_background);
    connect(platform_, &Platform::came_back, launch_.get(), &Launch::came_back);
    // A platform passed in the options may be of another class; the cast then gives null and the
    // window is not watched.
    if (auto* desktop = qobject_cast<DesktopPlatform*>(platform_)) desktop->watch(root_.get());
}

} // namespace zarnel
