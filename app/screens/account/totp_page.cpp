#include "screens/account/totp_page.h"

#include "i18n/lang.h"
#include "logic/actions_totp.h"
#include "logic/async.h"
#include "logic/clock.h"
#include "logic/net.h"
#include "logic/session.h"
#include "shell/flow.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/code_entry.h"
#include "ui/guard.h"
#include "ui/icons.h"
#include "ui/kit.h"
#include "ui/style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace zarnel {

namespace {

namespace st {
const ui::CardStyle done_card{ui::GRL, 28};
const ui::TextStyle panel_caption{24, ui::SLM};
const ui::TextStyle totp_status{26, ui::DK, true};
const ui::TextStyle panel_title{38, Qt::white, true};
const ui::TextStyle panel_body{25, ui::SLT};
} // namespace st

constexpr int KEY_GROUP = 4;
constexpr double TODO_OPACITY = 0.45;
constexpr int STEP_FADE_MS = 350;
constexpr int FOCUS_AFTER_MS = 300;
constexpr int CELEBRATE_AFTER_MS = 350;
constexpr int PULSE_HALF_MS = 1200;
constexpr double PULSE_SCALE = 1.03;
constexpr int BADGE = 112;
// Frames of the step fade, on the kit's clock.
constexpr int FRAME_MS = 16;

const QString kCodeName = QStringLiteral("অথেনটিকেটর অ্যাপে দেখানো ৬ সংখ্যার কোডটি দিন");

// The round badge of the header. It breathes without end: a decoration, so
// it runs on the animation timer like the other endless motions of the kit.
// A widget draws nothing outside itself: the disc lies in a square with room
// for its largest size (and its smoothed edge), so no part of it is cut.
QWidget* pulsing_badge(bool on) {
    auto* disc = new ui::Panel(nullptr, ui::sbx(on ? ui::GR : ui::Y, BADGE / 2));
    disc->setObjectName(QStringLiteral("totp_disc"));
    const int d = ui::px(BADGE);
    disc->setFixedSize(d, d);
    auto* l = new QHBoxLayout(disc);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::ico(QStringLiteral("shield"), 56, on ? QColor(Qt::white) : ui::DK), 0,
                 Qt::AlignCenter);
    auto* motion = new ui::BoxMotion(disc);
    disc->setGraphicsEffect(motion);
    auto* breathe = new QSequentialAnimationGroup(disc);
    for (const double to : {PULSE_SCALE, 1.0}) {
        auto* half = new QPropertyAnimation(motion, "scale", breathe);
        half->setEndValue(to);
        half->setDuration(PULSE_HALF_MS);
        half->setEasingCurve(QEasingCurve::InOutSine);
        breathe->addAnimation(half);
    }
    breathe->setLoopCount(-1);
    breathe->start();

    auto* badge = new QWidget;
    badge->setObjectName(QStringLiteral("totp_badge"));
    // On each side: half the growth, and a pixel for the smoothed edge.
    const int room = int(std::ceil(d * (PULSE_SCALE - 1) / 2)) + 1;
    badge->setFixedSize(d + 2 * room, d + 2 * room);
    auto* around = new QHBoxLayout(badge);
    around->setContentsMargins(room, room, room, room);
    around->addWidget(disc);
    ui::decor(badge);
    return ui::ig(badge);
}

// Draws a step card as if it were at `opacity`: the page background laid
// over it at the rest. A graphics effect cannot do this: the code entry's
// boxes carry effects of their own, and effects do not nest. The veil follows
// the card (and its shadow) and never takes a touch.
class StepVeil : public QWidget {
public:
    StepVeil(ui::Panel* card, double opacity)
        : QWidget(card->parentWidget()), card_(card), shadow_(ui::shadow_reach(card->box())) {
        setObjectName(QStringLiteral("step_veil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        ui::decor(this);
        set_opacity(opacity);
        card->installEventFilter(this);
        follow();
        raise();
    }
    // The card outlives the veil when the veil is cleared: it must stop
    // reporting to a veil that is going.
    ~StepVeil() override {
        if (card_) card_->removeEventFilter(this);
    }
    double opacity() const { return opacity_; }
    // Clears the veil in `ms` on the kit's clock, then removes it.
    void clear_in(int ms) {
        Clock& clock = ui::kit_of(this).clock();
        const qint64 start = clock.mono_ms();
        const double from = opacity_;
        step(clock, start, from, ms);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == card_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize ||
                                 e->type() == QEvent::Show || e->type() == QEvent::Hide))
            follow();
        return QWidget::eventFilter(watched, e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor veil = ui::BG;
        veil.setAlphaF(float(1.0 - opacity_));
        p.fillRect(rect(), veil);
    }

private:
    void set_opacity(double o) {
        opacity_ = std::clamp(o, 0.0, 1.0);
        setProperty("opacity", opacity_);
        update();
    }
    void step(Clock& clock, qint64 start, double from, int ms) {
        const double t = ms > 0 ? double(clock.mono_ms() - start) / ms : 1.0;
        set_opacity(from + (1.0 - from) * std::min(1.0, t));
        if (t >= 1.0) {
            retire(this);
            return;
        }
        clock.after(FRAME_MS, this,
                    [this, &clock, start, from, ms] { step(clock, start, from, ms); });
    }
    void follow() {
        if (!card_) return;
        setGeometry(card_->geometry().marginsAdded(shadow_));
        setVisible(card_->isVisible());
        raise();
    }

    // Held as a plain widget: while the card is being destroyed it still
    // reports events here, and it is no longer a Panel then.
    QPointer<QWidget> card_;
    QMargins shadow_;
    double opacity_ = 1.0;
};

// The key the server gave for this visit of the page: it stays on the page
// across its redraws, and only leaving the page lets it go.
struct ShownKey {
    QString secret;
    QString uri;
};

} // namespace

QString totp_key_groups(const QString& key) {
    QString out;
    out.reserve(key.size() + key.size() / KEY_GROUP);
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (i > 0 && i % KEY_GROUP == 0) out += u' ';
        out += key[i];
    }
    return out;
}

TotpPage::TotpPage(ScreenParts parts, UrlOpener open_url, QObject* parent)
    : QObject(parent), p_(parts), open_url_(std::move(open_url)) {}

void TotpPage::totp_ui() {
    ui::Box* col = p_.pages.route_page(QStringLiteral("totp"));
    const bool on = p_.session.member().totp;
    header(col, on);
    if (on)
        on_state(col);
    else
        off_state(col);
    p_.pages.complete(on ? QStringLiteral("totp_on") : QStringLiteral("totp"));
}

void TotpPage::header(ui::Box* col, bool on) {
    auto* panel = new ui::Panel(nullptr, ui::sb(ui::NV1, 36, 32));
    panel->setObjectName(QStringLiteral("totp_header"));
    auto* pl = new QVBoxLayout(panel);
    pl->setSpacing(ui::px(20));
    ui::Box* row = ui::hb(panel, 24);
    row->lay()->addWidget(pulsing_badge(on), 0, Qt::AlignVCenter);
    ui::Box* names = ui::vb(nullptr, 6);
    row->lay()->addWidget(names, 1, Qt::AlignVCenter);
    ui::tl(names, QStringLiteral("দ্বি-স্তরীয় সুরক্ষা"), st::panel_caption);
    ui::lbl(names, QStringLiteral("গুগল অথেনটিকেটর"), st::panel_title);
    ui::named(ui::tl(names, on ? QStringLiteral("● চালু আছে") : QStringLiteral("● বন্ধ আছে"),
                     st::totp_status.in(on ? ui::GR : ui::AM)),
              QStringLiteral("totp_status"));
    ui::lbl(
        panel,
        QStringLiteral(
            "লগইনের সময় পাসওয়ার্ডের সাথে ফোনের অথেনটিকেটর অ্যাপের ৬ সংখ্যার কোডও লাগবে। পাসওয়ার্ড জেনে গেলেও কেউ আপনার অ্যাকাউন্টে ঢুকতে পারবে না।"),
        st::panel_body);
    ui::attach(col, panel);
}

void TotpPage::off_state(ui::Box* col) {
    ui::Card* step1 = ui::step_card(col, 1, QStringLiteral("অথেনটিকেটর অ্যাপ ইনস্টল করুন"),
                                    QStringLiteral("active"));
    ui::lbl(step1,
            QStringLiteral(
                "প্লে স্টোর থেকে Google Authenticator (বা Microsoft Authenticator) ইনস্টল করুন।"),
            ui::st::note);
    ui::Card* step2 =
        ui::step_card(col, 2, QStringLiteral("গোপন কী যোগ করুন"), QStringLiteral("active"));
    ui::Card* step3 =
        ui::step_card(col, 3, QStringLiteral("কোড দিয়ে চালু করুন"), QStringLiteral("todo"));
    for (auto [n, box] : {std::pair{1, step1}, std::pair{2, step2}, std::pair{3, step3}})
        box->setProperty("step", n);

    // The entry's handler needs the entry's own record, known only once built.
    auto otp = std::make_shared<ui::Otp>();
    *otp = ui::otp_input(
        step3, [this, otp](const QString& code) { detach(totp_on_code(*otp, code)); }, kCodeName);
    ui::Panel* step3_card = step3;
    if (const ShownKey& kept = p_.nav.kept<ShownKey>(); !kept.secret.isEmpty()) {
        show_key(step2, kept.secret, QUrl(kept.uri));
        return;
    }
    ui::otp_enable(*otp, false);
    new StepVeil(step3_card, TODO_OPACITY);

    const QPointer<ui::Card> s2(step2);
    const QPointer<QWidget> s3(step3_card);
    auto generate = std::make_shared<QPointer<QWidget>>();
    ui::Button* gen = ui::cbtn(
        step2, QStringLiteral("গোপন কী তৈরি করুন"),
        [this, s2, s3, generate, otp] { detach(totp_start(s2, *generate, s3, *otp)); },
        ui::st::main_action.with_icon(QStringLiteral("shield")));
    gen->setObjectName(QStringLiteral("totp_generate"));
    p_.flows.sent_by(Intent::of(QStringLiteral("totp_setup")), gen);
    *generate = gen;
}

QCoro::Task<> TotpPage::totp_start(QPointer<ui::Card> step2, QPointer<QWidget> generate,
                                   QPointer<QWidget> step3, ui::Otp otp) {
    // The key goes into its step card while that stands; no page opens.
    Flow flow = p_.flows.stays(this, step2.data());
    if (!flow.sends(Intent::of(QStringLiteral("totp_setup")))) co_return;
    const proto::TotpSetupReply r = co_await flow.wait(proto::totp_setup(p_.net));
    if (!flow.session()) co_return;
    // A refusal is told on whatever page shows; a key only on its own.
    if (!r.outcome.ok) {
        ui::toast(&p_.root, r.outcome.error_text());
        co_return;
    }
    if (!flow.page()) co_return;
    p_.nav.kept<ShownKey>() = {r.secret, r.uri};
    // The key takes the button's place.
    if (generate) retire(generate);
    show_key(step2, r.secret, QUrl(r.uri));

    ui::Kit& kit = ui::kit_of(step2);
    kit.play(QStringLiteral("pop"));
    ui::otp_enable(otp, true);
    if (step3)
        if (auto* veil = step3->parentWidget()->findChild<StepVeil*>(QStringLiteral("step_veil"),
                                                                     Qt::FindDirectChildrenOnly))
            veil->clear_in(STEP_FADE_MS);
    if (otp.le) kit.clock().after(FOCUS_AFTER_MS, otp.le, [otp] { ui::otp_focus(otp); });
    p_.pages.complete(QStringLiteral("totp_key"));
}

// The key, its copy button, the button handing it to the authenticator app
// and the hint, in the key's step card.
void TotpPage::show_key(ui::Card* step2, const QString& secret, const QUrl& uri) {
    auto* panel = new ui::Panel(nullptr, ui::sb(ui::YL, 24, 26, ui::Y, 1));
    panel->setObjectName(QStringLiteral("totp_key_panel"));
    auto* kl = new QVBoxLayout(panel);
    kl->setSpacing(ui::px(10));
    ui::tl(panel, QStringLiteral("আপনার গোপন কী"), ui::st::caption);
    ui::Label* key = ui::lbl(panel, totp_key_groups(secret), ui::st::page_title);
    key->setFont(ui::unshaped(key->font()));
    key->setObjectName(QStringLiteral("totp_key"));
    ui::attach(step2, panel);

    const QPointer<ui::Card> anchor(step2);
    ui::cbtn(
        step2, QStringLiteral("কী কপি করুন"),
        [anchor, secret] {
            if (anchor) ui::copy(anchor, secret);
        },
        ui::st::secondary.with_icon(QStringLiteral("copy")))
        ->setObjectName(QStringLiteral("totp_copy"));
    ui::cbtn(
        step2, QStringLiteral("অথেনটিকেটর অ্যাপে খুলুন"),
        [this, uri] {
            // A link no authenticator takes is a failure like any other.
            if (open_url_ && !open_url_(uri)) ui::toast(&p_.root, error_text({}));
        },
        ui::st::confirm.with_icon(QStringLiteral("link")))
        ->setObjectName(QStringLiteral("totp_open"));
    ui::named(
        ui::lbl(
            step2,
            QStringLiteral(
                "অ্যাপে \"Enter a setup key\" বেছে কীটি দিন, অথবা উপরের বাটনে চাপ দিলে অ্যাপ নিজেই কী যোগ করে নেবে।"),
            ui::st::caption),
        QStringLiteral("totp_hint"));
}

// The code entry shows the server's answer while its page stands: a refusal
// toasts and marks the entry wrong, an acceptance marks it right. Codes are
// then on or off whatever page shows: the member's records follow (a failed
// re-read leaves the old state until the next one). True when the server
// accepted the code and the session still stands.
QCoro::Task<bool> TotpPage::made(Flow& flow, ui::Otp otp, proto::Outcome r) {
    if (!r.ok) {
        ui::toast(&p_.root, r.error_text());
        if (flow.page()) co_await flow.wait(ui::otp_set(otp, QStringLiteral("bad")));
        co_return false;
    }
    if (flow.page()) detach(ui::otp_set(otp, QStringLiteral("ok")));
    const bool fresh = co_await flow.reread();
    if (!flow.session()) co_return false;
    Q_UNUSED(fresh);
    co_return true;
}

QCoro::Task<> TotpPage::totp_on_code(ui::Otp otp, QString code) {
    Flow flow = p_.flows.on_page(this, otp.wrap.data());
    if (!flow.sends(Intent::of(QStringLiteral("totp_enable")))) co_return;
    if (otp.st) otp.st->busy = true;
    const proto::Outcome r = co_await flow.wait(proto::totp_enable(p_.net, code));
    if (!flow.session()) co_return;
    const bool made_it = co_await flow.wait(made(flow, otp, r));
    if (!made_it || !flow.session()) co_return;
    if (!co_await flow.sleep(CELEBRATE_AFTER_MS) || !flow.session()) co_return;
    ui::celebrate(&p_.root, QStringLiteral("সুরক্ষা চালু হয়েছে"),
                  QStringLiteral("এখন থেকে লগইনের সময় অথেনটিকেটরের কোড লাগবে।"));
    if (flow.opens()) p_.nav.go(nav::routes::totp);
}

void TotpPage::on_state(ui::Box* col) {
    ui::Card* secure = ui::card(col, st::done_card);
    secure->setObjectName(QStringLiteral("totp_secure"));
    ui::Box* row = ui::hb(secure, 18);
    row->lay()->addWidget(ui::ico(QStringLiteral("checkc"), 44, ui::GR), 0, Qt::AlignVCenter);
    ui::lbl(row, QStringLiteral("আপনার অ্যাকাউন্ট এখন অতিরিক্ত সুরক্ষিত।"), ui::st::item_title);

    // Its action is set below, once the box it shows exists.
    ui::Button* toggle =
        ui::cbtn(col, QStringLiteral("গুগল অথেনটিকেটর বন্ধ করুন"), ui::noop, ui::st::destructive);
    toggle->setObjectName(QStringLiteral("totp_disable_toggle"));
    ui::announce(toggle, ui::Role::Toggle, i18n::T(QStringLiteral("গুগল অথেনটিকেটর বন্ধ করুন")));
    ui::set_checked_state(toggle, false);

    ui::Card* box = ui::card(col);
    box->setObjectName(QStringLiteral("totp_disable_box"));
    ui::lbl(box, QStringLiteral("বন্ধ করতে পাসওয়ার্ড ও কোড দিন"), ui::st::item_title);
    QLineEdit* password =
        ui::named(ui::field(box, QStringLiteral("পাসওয়ার্ড"), QStringLiteral("লগইন পাসওয়ার্ড"), true),
                  QStringLiteral("totp_password"));
    const QPointer<QLineEdit> pw(password);
    auto otp = std::make_shared<ui::Otp>();
    *otp = ui::otp_input(
        box,
        [this, otp, pw](const QString& code) {
            // The password as it is when the sixth digit goes in.
            detach(totp_off_code(*otp, pw ? pw->text() : QString(), code));
        },
        kCodeName);
    box->setVisible(false);

    const QPointer<QWidget> shown(box);
    const QPointer<ui::Button> t(toggle);
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [shown, t] {
        if (!shown || !t) return;
        const bool open = !shown->isVisible();
        shown->setVisible(open);
        ui::set_checked_state(t, open);
    });
}

QCoro::Task<> TotpPage::totp_off_code(ui::Otp otp, QString password, QString code) {
    // Not locked: the member may change the digits meanwhile, but six new
    // ones send nothing while this request is out.
    Flow flow = p_.flows.on_page(this, otp.wrap.data());
    if (!flow.sends(Intent::of(QStringLiteral("totp_disable")))) co_return;
    if (password.isEmpty()) {
        ui::toast(&p_.root, QStringLiteral("আগে পাসওয়ার্ড দিন"));
        co_await flow.wait(ui::otp_set(otp, QStringLiteral("bad")));
        co_return;
    }
    const proto::Outcome r = co_await flow.wait(proto::totp_disable(p_.net, password, code));
    if (!flow.session()) co_return;
    const bool made_it = co_await flow.wait(made(flow, otp, r));
    if (!made_it || !flow.session()) co_return;
    ui::toast(&p_.root, QStringLiteral("গুগল অথেনটিকেটর বন্ধ করা হয়েছে"), true);
    if (flow.opens()) p_.nav.go(nav::routes::totp);
}

} // namespace zarnel
