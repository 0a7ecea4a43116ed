#include "shell/launch.h"

#include "i18n/lang.h"
#include "logic/actions_account.h"
#include "logic/async.h"
#include "logic/busy.h"
#include "logic/clock.h"
#include "logic/invite.h"
#include "logic/net.h"
#include "logic/session.h"
#include "shell/announce.h"
#include "shell/flow.h"
#include "shell/intro.h"
#include "shell/live_notices.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "shell/update.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/logo.h"
#include "ui/spinner.h"
#include "ui/style.h"
#include "ui/touch.h"

#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace zarnel {

namespace {

// The launch asks for the member sooner than anyone else.
constexpr double ME_CHECK_TIMEOUT_S = 10.0;
// How long the splash waits for the session check before the intro is offered.
constexpr int CHECK_WAIT_STEPS = 12;
constexpr int CHECK_WAIT_STEP_MS = 100;

// Hands the session check's result from the background task to the launch.
class CheckResult : public QObject {
    Q_OBJECT
public:
    Launch::Result result = Launch::Result::Offline;
    bool done = false;
    void finish(Launch::Result r) {
        result = r;
        done = true;
        emit finished();
    }
    // Ends the wait for the result once `ms` passed or as soon as the result
    // is there, whichever comes first: polled in steps, the result would wait
    // for the step's end, up to a tenth of a second of every signed-in launch.
    void wait_at_most(Clock& clock, int ms) {
        connect(this, &CheckResult::finished, this, &CheckResult::wait_over);
        clock.after(ms, this, [this] {
            if (!done) emit wait_over();
        });
    }
signals:
    void finished();
    void wait_over();
};

QCoro::Task<> run_check(Flows& flows, Launch* launch, std::shared_ptr<CheckResult> check) {
    Flow flow = flows.of_run(launch);
    const Launch::Result result = co_await flow.wait(launch->boot_state());
    if (flow.session()) check->finish(result);
}

// A centred column on a fresh page.
QVBoxLayout* centred_page(PageHost& pages, const QString& name) {
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* outer = new QVBoxLayout(page);
    outer->addStretch(1);
    auto* col = new QVBoxLayout;
    col->setSpacing(ui::px(24));
    outer->addLayout(col);
    outer->addStretch(1);
    outer->setContentsMargins(ui::px(48), 0, ui::px(48), 0);
    pages.show_plain(page);
    return col;
}

} // namespace

Launch::Launch(LaunchParts parts, QObject* parent)
    : QObject(parent), p_(parts), announcer_(std::make_unique<Announcer>(AnnouncerParts{
                                      p_.session, p_.net, p_.root, p_.clock, run, p_.flows})),
      notices_(std::make_unique<LiveNotices>(LiveNoticesParts{p_.session, p_.net, p_.root, p_.pages,
                                                              p_.nav, p_.clock, *announcer_, run,
                                                              p_.flows, p_.platform})) {
    p_.nav.add(nav::routes::splash, [this] { splash_page(); });
    p_.nav.add(nav::routes::offline, [this] { offline_page(); });
}

Launch::~Launch() = default;

void Launch::rest(Result result) {
    emit resting(result);
}

void Launch::splash() {
    p_.nav.go(nav::routes::splash);
}

void Launch::splash_page() {
    QVBoxLayout* col = centred_page(p_.pages, QStringLiteral("splash"));
    QWidget* page = p_.root.page();
    col->addWidget(ui::logo(page, 190), 0, Qt::AlignHCenter);
    col->addWidget(ui::tl(nullptr, p_.session.appname(), ui::st::display), 0, Qt::AlignHCenter);
    col->addWidget(ui::spinner(page), 0, Qt::AlignHCenter);
}

void Launch::offline_ui() {
    p_.nav.shell(false);
    p_.nav.go(nav::routes::offline);
}

void Launch::offline_page() {
    QVBoxLayout* col = centred_page(p_.pages, QStringLiteral("offline"));
    QWidget* page = p_.root.page();
    col->addWidget(ui::logo(page, 130), 0, Qt::AlignHCenter);
    ui::Label* title = ui::lbl(nullptr, QStringLiteral("ইন্টারনেট সংযোগ পাওয়া যায়নি"),
                               ui::st::display, Qt::AlignHCenter);
    ui::set_role(title, ui::Role::Heading);
    col->addWidget(title);
    col->addWidget(ui::lbl(nullptr,
                           QStringLiteral("আপনি লগইন করাই আছেন। সংযোগ ফিরে এলে আবার চেষ্টা করুন।"),
                           ui::st::muted_body, Qt::AlignHCenter));
    auto* retry = ui::cbtn(nullptr, QStringLiteral("আবার চেষ্টা করুন"), {}, ui::st::main_action);
    retry->setObjectName(QStringLiteral("retry"));
    connect(retry, &QAbstractButton::clicked, this, [this] { detach(boot()); });
    col->addWidget(retry);
    p_.pages.complete(QStringLiteral("offline"));
}

QCoro::Task<> Launch::launch() {
    // The launch runs past a session its own check ends; only the run's end stops it.
    Flow flow = p_.flows.of_run(this);
    splash();
    Session& s = p_.session;
    if (s.pubc().isEmpty()) {
        for (int i = 0; i < 3 && s.pubc().isEmpty(); ++i) {
            co_await flow.wait(p_.net.fetch_brand(8.0));
            if (!flow.session()) co_return;
            if (s.pubc().isEmpty() && (!co_await flow.sleep(800) || !flow.session())) co_return;
        }
    } else if (!s.signed_in()) {
        co_await flow.wait(p_.net.fetch_brand(3.5));
        if (!flow.session()) co_return;
    }
    i18n::apply_lang(s.st.lang_pref);
    if (p_.updater.upd_up()) co_return rest(Result::Update);

    auto check = std::make_shared<CheckResult>();
    if (!s.signed_in()) {
        check->finish(Result::Login);
    } else {
        detach(run_check(p_.flows, this, check));
        if (!check->done) {
            check->wait_at_most(p_.clock, CHECK_WAIT_STEPS * CHECK_WAIT_STEP_MS);
            if (!co_await flow.until(check.get(), &CheckResult::wait_over) || !flow.session())
                co_return;
        }
    }
    if (p_.intro) {
        co_await flow.wait(p_.intro->maybe_intro());
        if (!flow.session()) co_return;
    }
    if (!check->done &&
        (!co_await flow.until(check.get(), &CheckResult::finished) || !flow.session()))
        co_return;
    co_await flow.wait(finish_launch(check->result));
}

QCoro::Task<Launch::Result> Launch::boot_state() {
    // A try after the session ended would go out with no session, or with
    // the next member's, and its answer would land in their frame.
    Flow flow = p_.flows.of_session(this);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint64 asked = p_.session.ask_me();
        const proto::MeReply r = co_await flow.wait(proto::me(p_.net, ME_CHECK_TIMEOUT_S));
        if (!flow.session()) co_return Result::Superseded;
        if (r.outcome.ok) {
            p_.session.apply_me(r.body, asked);
            co_return Result::Ok;
        }
        if (r.outcome.kind == proto::ReplyError::Auth) {
            p_.session.sign_out();
            co_return Result::Auth;
        }
        if (r.outcome.update) co_return Result::Update;
        if (!co_await flow.sleep(1200) || !flow.session()) co_return Result::Superseded;
    }
    co_return Result::Offline;
}

QCoro::Task<> Launch::boot() {
    Flow flow = p_.flows.of_run(this);
    splash();
    const Result result = co_await flow.wait(boot_state());
    if (!flow.session()) co_return;
    co_await flow.wait(finish_launch(result));
}

// The announcement goes first, so that a card that opens holds the permission
// prompt back until it closes.
void Launch::start_followers() {
    announcer_->maybe_announce();
    notices_->live_loop();
    notices_->push_setup();
    notices_->maybe_ask_notif();
}

QCoro::Task<> Launch::finish_launch(Result result) {
    Flow flow = p_.flows.of_session(this);
    switch (result) {
    case Result::Ok: {
        p_.nav.shell(true);
        const bool restored = co_await flow.wait(p_.nav.restore_nav());
        // The bar can be used while the last page reopens: signed out meanwhile,
        // the sign-in page stays (and a member who signed in since has a start
        // of their own); a page the member opened is not replaced.
        if (!flow.session()) {
            if (!p_.flows.closed() && !p_.session.signed_in()) rest(Result::Auth);
            co_return;
        }
        if (!restored && !p_.root.page()) p_.nav.go(nav::routes::home);
        start_followers();
        break;
    }
    case Result::Offline:
        offline_ui();
        break;
    case Result::Auth:
    case Result::Login:
        p_.nav.shell(false);
        p_.nav.go(nav::routes::login);
        if (!p_.session.st.ref_done && p_.invite) detach(p_.invite->ref_first_run());
        break;
    case Result::Update:
        break;
    case Result::Superseded:
        // The sign-out has shown the sign-in page; a member who signed in
        // since has a start of their own, which comes to rest by itself.
        if (!p_.session.signed_in()) rest(Result::Auth);
        co_return;
    }
    rest(result);
}

QCoro::Task<> Launch::start() {
    p_.busy.busy_reset();
    // A sign-out, or another sign-in, while the records load ends this start:
    // the frame is the later session's.
    Flow flow = p_.flows.of_session(this);
    bool loaded = false;
    for (int attempt = 0; attempt < 3 && !loaded; ++attempt) {
        loaded = co_await flow.wait(p_.net.refresh());
        if (!flow.session()) co_return;
        if (!loaded && (!co_await flow.sleep(1000) || !flow.session())) co_return;
    }
    p_.busy.busy_reset();
    if (!loaded) {
        offline_ui();
        co_return rest(Result::Offline);
    }
    p_.nav.shell(true);
    p_.nav.go(nav::routes::home);
    start_followers();
    rest(Result::Ok);
}

void Launch::logout() {
    if (!run.push_tok.isEmpty()) {
        detach(proto::push_unreg(p_.net, run.push_tok));
        run.push_tok.clear();
    }
    // The envelope is written as the request starts, so it still carries the token.
    detach(proto::logout(p_.net));
    run.resume_new = false;
    run.live_id = -1;
    announcer_->close_announce();
    p_.session.sign_out();
    p_.nav.shell(false);
    p_.nav.go(nav::routes::login);
}

void Launch::went_background() {
    run.bg_at = p_.clock.unix_now();
    p_.nav.save_scroll();
    if (p_.touch) p_.touch->resume_fo = p_.touch->focused_text_field();
}

void Launch::came_back() {
    if (run.bg_at > 0 && p_.clock.unix_now() - run.bg_at >= 600) {
        run.ann_shown = false;
        run.resume_new = true;
    }
    run.live_id = -1;
    detach(resume_refresh());
    if (p_.touch) detach(p_.touch->kb_restore());
}

QCoro::Task<> Launch::resume_refresh() {
    if (!p_.root.has_frame()) co_return;
    if (!p_.session.signed_in()) {
        detach(p_.net.fetch_brand(6.0));
        co_return;
    }
    // False as well when the member signed out (or another signed in) meanwhile.
    Flow flow = p_.flows.of_session(this);
    const bool fresh = co_await flow.wait(p_.net.refresh());
    if (!fresh || !flow.session()) co_return;
    if (run.resume_new) {
        run.resume_new = false;
        announcer_->maybe_announce();
    }
    notices_->push_setup();
    notices_->maybe_ask_notif();
}

} // namespace zarnel

#include "launch.moc"
