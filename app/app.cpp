#include "app.h"

#include "i18n/lang.h"
#include "logic/busy.h"
#include "logic/clock.h"
#include "logic/invite.h"
#include "logic/nav.h"
#include "logic/net.h"
#include "logic/session.h"
#include "media_module.h"
#include "platform/platform.h"
#include "screens/account/routes.h"
#include "screens/orders/routes.h"
#include "screens/support/routes.h"
#include "screens/team/routes.h"
#include "screens/wallets/routes.h"
#include "shell/announce.h"
#include "shell/busy_overlay.h"
#include "shell/flow.h"
#include "shell/intro.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "shell/update.h"
#include "ui/access.h"
#include "ui/icons.h"
#include "ui/images.h"
#include "ui/kit.h"
#include "ui/sound.h"
#include "ui/style.h"
#include "ui/touch.h"

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QUrl>

// The side of the platform of the build's target, picked here and nowhere else.
#ifdef Q_OS_ANDROID
#include "platform/android/android.h"
#include "platform/android/jni/jni_bridge.h"
#else
#include "platform/desktop/desktop.h"
#endif

namespace zarnel {

namespace {

// Every launch asks the service something first (the configuration or the
// member). Its connection and TLS handshake are opened now, while the fonts,
// the settings and the token load, instead of once that request is made. Only
// the connection: no request is sent. The service is spoken to in HTTP/1.1
// (Net::prepare): a request that offered HTTP/2 as well would hold every
// further connection back until the first handshake had told the protocol.
void open_service_connection(Net& net, const QString& base_url) {
    const QUrl url(base_url);
    if (url.scheme() == QLatin1String("https")) {
        QNetworkRequest req(url);
        net.prepare(req);
        // The protocol a request offers, so that the request finds this
        // connection fit for it.
        QSslConfiguration tls = req.sslConfiguration();
        tls.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        net.nam().connectToHostEncrypted(url.host(), quint16(url.port(443)), tls);
    } else if (url.scheme() == QLatin1String("http")) {
        net.nam().connectToHost(url.host(), quint16(url.port(80)));
    }
}

// Signed in, home asks for four things at once as soon as the member is
// known: the ledger, the missions, the new notifications and the banner's
// picture, each on a connection of its own. Opened with the first one, their
// handshakes run beside its own instead of after the member's answer; and
// none is opened then that a connection freed meanwhile would leave unused.
constexpr int HOME_CONNECTIONS = 4;

// Qt splits every large picture conversion and scaling into pieces for the
// shared pool, one thread a piece: a pool as wide as the machine wakes every
// core for one banner. The app's own background work is a few small jobs at
// a time.
constexpr int BACKGROUND_THREADS = 2;

// The packaged pictures of the first screens, decoded on a worker while the
// start-up work and the first answer go on: the splash's; then the sign-in
// page's, or home's with the tab bar.
const QStringList SPLASH_PICTURES{QStringLiteral("logo")};
const QStringList SIGN_IN_PICTURES{QStringLiteral("logo"), QStringLiteral("eye")};
const QStringList HOME_PICTURES{
    QStringLiteral("home"),   QStringLiteral("orders"), QStringLiteral("team"),
    QStringLiteral("user"),   QStringLiteral("file"),   QStringLiteral("bell"),
    QStringLiteral("wallet"), QStringLiteral("eye"),    QStringLiteral("down"),
    QStringLiteral("up"),     QStringLiteral("trend"),  QStringLiteral("banner"),
    QStringLiteral("plus"),   QStringLiteral("gift")};

// The system's parts the options did not give: the phone's on Android, the
// desktop's elsewhere.
SystemParts system_parts(SystemParts given, const QString& data_dir, QObject* owner) {
#ifdef Q_OS_ANDROID
    return android_parts(*jni_bridge(owner), given, data_dir, owner);
#else
    return desktop_parts(given, data_dir, owner);
#endif
}

} // namespace

App::App(AppOptions o, QObject* parent)
    : QObject(parent), run_(o.run), clock_(o.clock), platform_(o.platform), tokens_(o.tokens),
      keyboard_(o.keyboard), clipboard_(o.clipboard), media_(std::make_unique<MediaModule>()),
      audio_(o.audio) {
    if (!clock_) clock_ = new SystemClock(this);
    QThreadPool::globalInstance()->setMaxThreadCount(BACKGROUND_THREADS);
    const SystemParts system = system_parts({platform_, tokens_, keyboard_}, run_.data_dir, this);
    platform_ = system.platform;
    tokens_ = system.tokens;
    keyboard_ = system.keyboard;
    if (!audio_) {
        system_audio_ = module_audio(*media_);
        audio_ = system_audio_.get();
    }
}

// The run is over: no flow's session stands from now on, and every request
// in flight answers now, so each flow waiting for one ends at once, touching
// nothing. A flow that still waits (a sleep, a signal) ends as the part that
// owns it goes, below.
App::~App() {
    if (flows_) flows_->close();
    if (net_) net_->close();
}

QCoro::Task<> App::startup() {
    ui::prefetch_tex(SPLASH_PICTURES);
    // Reading the system's font configuration and registering the packaged
    // faces is the longest step before anything can be drawn: it runs on a
    // worker beside the server client's TLS set-up, and the widgets come after
    // that, as a widget may wait for the font database the worker holds.
    ui::start_loading_fonts();
    i18n::set_base();
    session_ = std::make_unique<Session>(run_, *tokens_);
    session_->delete_update_leftover();
    busy_ = std::make_unique<Busy>(*clock_);
    net_ = std::make_unique<Net>(run_, *session_, *busy_, *clock_, device_name(platform_->facts()));
    open_service_connection(*net_, run_.base_url);
    // Before the window exists: a widget's accessible interface is made once,
    // when first asked for, and the window is asked about as soon as it is made.
    ui::install_access();
    root_ = std::make_unique<Root>(); // its clear colour is the page background
    flows_ = std::make_unique<Flows>(*session_, *net_, *clock_, *root_);
    ui::load_fonts();
    build_parts();
    pages_->calc_safe();
    // Touch, keyboard and press sounds for every widget from here on.
    touch_->install();
    session_->load_brand_cache();
    co_await session_->load();
    if (session_->signed_in())
        for (int i = 1; i < HOME_CONNECTIONS; ++i)
            open_service_connection(*net_, run_.base_url);
    i18n::apply_lang(session_->st.lang_pref);
    nav_->shell(false);
    // The launch shows the splash at once, then waits for its first answer;
    // the first screen's pictures are decoded meanwhile, the logo again among
    // them (the splash's drawing of it keeps only its own size).
    auto launch = launch_->launch();
    ui::prefetch_tex(session_->signed_in() ? HOME_PICTURES : SIGN_IN_PICTURES);
    co_await launch;
}

void App::build_parts() {
    // Remote images: downloads owned by the request holder, caches kept for the whole run.
    images_ = std::make_unique<ui::ImageStore>(*session_, *net_, *clock_);
    // The sound voices belong to the run, not to any frame.
    sound_ = std::make_unique<ui::SoundPlayer>(*session_, *audio_);
    kit_ = new ui::Kit({*clock_, clipboard_, images_.get(), keyboard_, sound_.get()}, root_.get());
    busy_view_ = std::make_unique<BusyOverlay>(*root_);
    busy_->set_view(busy_view_.get());
    touch_ = std::make_unique<ui::Touch>(ui::TouchParts{*clock_, *keyboard_, root_.get()});
    updater_ = std::make_unique<Updater>(
        UpdaterParts{*root_, *platform_, *net_, *clock_, *flows_, session_->file(UPDATE_PACKAGE)});
    pages_ = std::make_unique<PageHost>(*root_, *platform_, touch_.get());
    nav_store_ = std::make_unique<nav::NavStore>(*session_, *clock_);
    nav_ = std::make_unique<Navigator>(NavigatorParts{
        *root_, *pages_, *nav_store_, *session_, *clock_, *platform_, *updater_, *busy_, *flows_});
    invite_ = std::make_unique<Invite>(*session_, *net_, *clock_, *platform_);
    intro_ = std::make_unique<Intro>(IntroParts{*session_, *net_, *clock_, *root_, *updater_,
                                                *flows_, module_intro_video(*media_)});
    launch_ = std::make_unique<Launch>(LaunchParts{*session_, *net_, *busy_, *clock_, *root_,
                                                   *updater_, *nav_, *pages_, *flows_, touch_.get(),
                                                   invite_.get(), platform_, intro_.get()});
    // Drags leave the page alone while the announcement is open.
    touch_->announce_open = [this] { return launch_ && launch_->announcer().ov_open(); };
    add_screens();
    connect(launch_.get(), &Launch::resting, this, &App::rested);
    net_->on_update = [this](const QJsonObject& u) { updater_->show_update(u); };
    net_->on_signed_out = [this] { launch_->logout(); };
    connect(session_.get(), &Session::pub_applied, intro_.get(), &Intro::intro_prefetch);
    connect(platform_, &Platform::went_background, launch_.get(), &Launch::went_background);
    connect(platform_, &Platform::came_back, launch_.get(), &Launch::came_back);
    platform_->watch(root_.get());
}

// Each area registers the builders of its routes.
void App::add_screens() {
    const ScreenParts parts{*root_, *pages_, *nav_, *session_, *net_, *clock_, *platform_, *flows_};
    add_account_routes(parts, *launch_, *invite_);
    add_order_routes(parts);
    add_wallet_routes(parts);
    add_team_routes(parts);
    add_support_routes(parts);
}

} // namespace zarnel
