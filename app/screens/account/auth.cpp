/*
 * Builds the login, two-step code and registration pages and runs the requests behind them. Each
 * page takes its frame from auth_screen(), fills the returned column and ends by calling
 * complete() with the same page name. A button or a finished code starts a detached coroutine,
 * which opens a Flow, claims an intent, awaits the server's reply and checks the session before
 * acting on it. Success on any of the three paths signs in with the token and then awaits the
 * launch start. Widgets may go during a wait, so session effects and page effects are checked
 * separately.
 */
#include "screens/account/auth.h"

#include "i18n/lang.h"
#include "logic/actions_account.h"
#include "logic/async.h"
#include "logic/clock.h"
#include "logic/format.h"
#include "logic/invite.h"
#include "logic/json.h"
#include "logic/net.h"
#include "logic/run_config.h"
#include "logic/session.h"
#include "screens/account/invite_fill.h"
#include "screens/account/lang_choice.h"
#include "shell/flow.h"
#include "shell/launch.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/code_entry.h"
#include "ui/draw.h"
#include "ui/fade.h"
#include "ui/icons.h"
#include "ui/page_state.h"
#include "ui/style.h"
#include "ui/touch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

namespace zarnel {

namespace {

namespace st {
const ui::TextStyle link_text{27, ui::YD, true};
const ui::TextStyle title{46, Qt::white, true};
const ui::TextStyle subtitle{27, ui::SLT};
const ui::TextStyle footer{23, ui::SLM};
} // namespace st

// How far the white sheet reaches up into the dark header.
constexpr int SHEET_OVERLAP = 64;
constexpr int CODE_FOCUS_MS = 500;
const QString kCodeInstruction = QStringLiteral("অথেনটিকেটর অ্যাপে দেখানো ৬ সংখ্যার কোডটি দিন");
const QString kPasswordRule =
    QStringLiteral("বড় হাতের অক্ষর, ছোট হাতের অক্ষর ও সংখ্যা মিলিয়ে ৮–২০ অক্ষর ব্যবহার করুন।");

// The header's contents over its drawn background. The background is not in
// the layout: it spans the contents and reaches SHEET_OVERLAP below them, so
// the sheet laid out after the contents lies over its lower edge.
class AuthTop : public QWidget {
public:
    AuthTop() : bg_(new ui::AuthBackground(this)) {
        bg_->setObjectName(QStringLiteral("auth_header"));
        ui::decor(bg_);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        head_ = new QWidget(this);
        // The contents can grow or move without this widget being resized, so resizeEvent() alone
        // would leave the background at an old height.
        head_->installEventFilter(this);
        col->addWidget(head_);
    }
    QWidget* head() const { return head_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == head_ && (e->type() == QEvent::Resize || e->type() == QEvent::Move))
            fit_background();
        return QWidget::eventFilter(watched, e);
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        fit_background();
    }

private:
    void fit_background() {
        // QRect's bottom() is the last row inside, hence the added 1: contents at y 0 and 300 high
        // have bottom 299, and the background becomes 300 plus the scaled overlap.
        bg_->setGeometry(0, 0, width(), head_->geometry().bottom() + 1 + ui::px(SHEET_OVERLAP));
        // Stays under its siblings, whatever order they were created in.
        bg_->lower();
    }

    ui::AuthBackground* bg_;
    QWidget* head_;
};

// A flat text link.
ui::Button* text_link(QWidget* parent, const QString& t, ui::Action cb) {
    // Built without a parent; attach() places it in the row at the end, once its label and handler
    // are in.
    auto* b = new ui::Button(nullptr, ui::sbx(ui::CLR, 0), ui::sbx(ui::CLR, 0));
    b->setAccessibleName(i18n::T(t));
    auto* l = new QHBoxLayout(b);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::tl(nullptr, t, st::link_text));
    QObject::connect(b, &QAbstractButton::clicked, b, [cb = std::move(cb)] { cb(); });
    ui::attach(parent, b, Qt::AlignVCenter);
    return b;
}

// Returns the field it was given, so a field can be created and named in one expression.
QLineEdit* named(QLineEdit* e, const QString& name) {
    e->setObjectName(name);
    return e;
}

} // namespace

// Callbacks on the pages capture this object, so it has to outlive the widgets that hold them.
Auth::Auth(AuthParts parts, QObject* parent) : QObject(parent), p_(parts) {}

// Builds the frame the three pages share: a header with the top row, logo and headings, then a
// white sheet below it. The page is already shown when this returns, with an empty column; the
// caller adds its fields there and then reports the page complete.
ui::Box* Auth::auth_screen(const QString& title, const QString& subtitle, bool back,
                           const QString& name) {
    PageHost& pages = p_.pages;
    auto* top = new AuthTop;
    QWidget* spacer = nullptr;
    QScrollArea* sc = pages.page_area(name, top, spacer);
    QWidget* head = top->head();
    auto* head_col = new QVBoxLayout(head);
    const int m = pages.side_margin();
    // The safe area is added to the top margin only: with a safe top of 30 the contents start at
    // 54 units before scaling, clear of a cut-out, while the background still begins at the very
    // top.
    head_col->setContentsMargins(ui::px(m), ui::px(pages.safe_top() + 24), ui::px(m), ui::px(40));
    head_col->setSpacing(ui::px(18));
    pages.mreg(head);

    ui::Box* row = ui::hb(head, 16);
    if (back) {
        ui::sqbtn(row, QStringLiteral("left"), [this] {
            p_.nav.go(nav::routes::login);
        })->setObjectName(QStringLiteral("back"));
    } else {
        // A zero-sized widget takes the back button's place, so the row keeps the same sequence of
        // items with or without it.
        auto* none = ui::decor(new QWidget);
        none->setFixedSize(0, 0);
        ui::attach(row, none);
    }
    // The stretch takes the free width and pushes what follows to the right edge.
    row->lay()->addStretch(1);
    // With a single enabled language there is nothing to choose, so the button is left out.
    if (i18n::lang_enabled().size() > 1) p_.lang.lang_btn(row);
    ui::chip(row, QStringLiteral("v") + QString::fromLatin1(APPV), ui::Y, 22)
        ->setObjectName(QStringLiteral("version"));

    auto* tile = new ui::Panel(nullptr, ui::sb(Qt::white, 40, 18));
    tile->setObjectName(QStringLiteral("logo_tile"));
    auto* tile_l = new QVBoxLayout(tile);
    tile_l->addWidget(ui::logo_tex(QStringLiteral("logo"), 112));
    ui::attach(head, tile, Qt::AlignHCenter);
    head_col->addSpacing(ui::px(6));
    ui::Label* heading = ui::lbl(head, title, st::title, Qt::AlignHCenter);
    heading->setObjectName(QStringLiteral("title"));
    ui::set_role(heading, ui::Role::Heading);
    ui::lbl(head, subtitle, st::subtitle, Qt::AlignHCenter)
        ->setObjectName(QStringLiteral("subtitle"));

    // Laid out directly below the head with no top margin, so the sheet begins where the head
    // ends. The background reaches further down than that, which makes the sheet cover its lower
    // part.
    auto* holder = new QWidget(top);
    auto* hold = new QVBoxLayout(holder);
    hold->setContentsMargins(ui::px(m), 0, ui::px(m), ui::px(56));
    top->layout()->addWidget(holder);
    pages.mreg(holder);
    auto* sheet = new ui::Panel(holder, ui::sb(Qt::white, 40, 44, ui::LINE, 2, true));
    sheet->setObjectName(QStringLiteral("auth_sheet"));
    hold->addWidget(sheet);
    auto* sheet_l = new QVBoxLayout(sheet);
    ui::Box* column = ui::vb(sheet, 30);
    column->setObjectName(QStringLiteral("content"));
    sheet_l->addWidget(column);

    pages.show_page(sc, spacer, back ? QStringLiteral("login") : QString());
    return column;
}

void Auth::footer(QWidget* col) {
    const QString text = p_.session.appname() + QStringLiteral(" · v") + QString::fromLatin1(APPV);
    ui::lbl(col, text, st::footer, Qt::AlignHCenter)->setObjectName(QStringLiteral("footer"));
}

void Auth::login_ui() {
    ui::Box* col = auth_screen(i18n::T(QStringLiteral("লগইন")),
                               i18n::T(QStringLiteral("আপনার অ্যাকাউন্টে প্রবেশ করুন")), false,
                               QStringLiteral("login"));
    QLineEdit* email = named(ui::field(col, QStringLiteral("ইমেইল"), QStringLiteral("ইমেইল লিখুন"),
                                       false, {}, ui::Kb::Email),
                             QStringLiteral("email"));
    QLineEdit* password =
        named(ui::field(col, QStringLiteral("পাসওয়ার্ড"), QStringLiteral("পাসওয়ার্ড লিখুন"), true),
              QStringLiteral("password"));
    // Guarded pointers turn null when the fields are destroyed, so a late click does nothing
    // instead of reading a dead widget.
    QPointer<QLineEdit> e(email), pw(password);
    ui::Button* login = ui::cbtn(col, QStringLiteral("লগইন"), [this, e, pw] {
        // The texts are passed by value: the coroutine keeps its own copies and does not need the
        // fields after this call.
        if (e && pw) detach(do_login(e->text(), pw->text()));
    });
    login->setObjectName(QStringLiteral("login_btn"));
    // Ties the button to the same intent name that do_login() claims; the two strings have to stay
    // equal.
    p_.flows.sent_by(Intent::of(QStringLiteral("login")), login);
    ui::chain_fields({email, password}, login);
    ui::Box* row = ui::hb(nullptr, 10);
    ui::tl(row, QStringLiteral("অ্যাকাউন্ট নেই?"), ui::st::field_label);
    text_link(row, QStringLiteral("নিবন্ধন করুন"), [this] {
        p_.nav.go(nav::routes::sign_up);
    })->setObjectName(QStringLiteral("register_link"));
    ui::attach(col, row, Qt::AlignHCenter);
    footer(col);
    p_.pages.complete(QStringLiteral("login"));
}

// Sends the credentials and takes one of three ways: a token signs in, a demand for a second
// factor opens the code page, and anything else shows the error on the current page.
QCoro::Task<> Auth::do_login(QString email, QString password) {
    Flow flow = p_.flows.on_page(this, p_.root.page());
    // Claimed before the request is made: a refusal ends the attempt with nothing sent.
    if (!flow.sends(Intent::of(QStringLiteral("login")))) co_return;
    const proto::TokenReply r = co_await flow.wait(proto::login(p_.net, email, password));
    // Checked right after the wait and before any use of the reply, so an answer that comes too
    // late for its session neither signs in nor shows a message.
    if (!flow.session()) co_return;
    // Signed in on the server whatever page shows now: the session is this
    // member's from here on.
    if (r.outcome.ok && !r.token.isEmpty()) {
        // The token is handed over before the launch start is awaited, so the start runs with the
        // new session in place.
        flow.sign_in(r.token);
        co_await flow.wait(p_.launch.start());
        co_return;
    }
    // This outcome is a further step and not an error, so no message is shown. The email and
    // password go along as the page's argument because login_code() has to send both again with
    // the code. If the flow may no longer open a page, the attempt ends quietly.
    if (!r.outcome.ok && r.outcome.kind == proto::ReplyError::TwoFactor) {
        if (flow.opens()) p_.nav.go(nav::routes::login_2fa, {email, password});
        co_return;
    }
    // A reply marked ok but without a token also ends here, since it gives nothing to sign in
    // with.
    ui::toast(&p_.root, r.outcome.error_text());
}

// The password stays with the page's argument: leaving the page forgets it.
void Auth::login_2fa(const nav::SignIn& sign_in) {
    ui::Box* col = auth_screen(i18n::T(QStringLiteral("দ্বি-স্তরীয় যাচাই")),
                               i18n::T(kCodeInstruction), true, QStringLiteral("login_2fa"));
    // Read after auth_screen() has shown the new page, as the delayed focus below is tied to it.
    QWidget* page = p_.root.page();
    auto* badge = new ui::Panel(nullptr, ui::sbx(ui::YL, 66));
    badge->setObjectName(QStringLiteral("badge"));
    badge->setFixedSize(ui::px(132), ui::px(132));
    auto* badge_l = new QVBoxLayout(badge);
    badge_l->setContentsMargins(0, 0, 0, 0);
    badge_l->addWidget(ui::ico(QStringLiteral("shield"), 64, ui::YD), 0, Qt::AlignCenter);
    ui::attach(col, ui::ig(badge), Qt::AlignHCenter);
    // The entry's handler needs the entry's own record, known only once built.
    auto otp = std::make_shared<ui::Otp>();
    *otp = ui::otp_input(
        col,
        [this, otp, sign_in](const QString& code) {
            detach(login_code(sign_in.email, sign_in.password, code, *otp));
        },
        QStringLiteral("৬ সংখ্যার কোড"));
    ui::lbl(col, QStringLiteral("কোড প্রতি ৩০ সেকেন্ডে বদলায়। কোড না মিললে অ্যাপের নতুন কোডটি দিন।"),
            ui::st::detail, Qt::AlignHCenter)
        ->setObjectName(QStringLiteral("hint"));
    // The timer gets its own copy of the record, taken now that otp_input() has filled it in.
    const ui::Otp entry = *otp;
    // The focus comes 500 ms after the page is built, with the page as the timer's owner, so that
    // it concerns this page and not a later one.
    p_.clock.after(CODE_FOCUS_MS, page, [entry] { ui::otp_focus(entry); });
    p_.pages.complete(QStringLiteral("login_2fa"));
}

// Repeats the login with the code added. It differs from do_login() in tying its flow to the code
// entry's own widget, so page() tells whether that entry can still show the result.
QCoro::Task<> Auth::login_code(QString email, QString password, QString code, ui::Otp otp) {
    Flow flow = p_.flows.on_page(this, otp.wrap.data());
    if (!flow.sends(Intent::of(QStringLiteral("login")))) co_return;
    // Set only after the intent is granted; a refused attempt returns above and leaves the entry's
    // state alone.
    if (otp.st) otp.st->busy = true;
    const proto::TokenReply r = co_await flow.wait(proto::login(p_.net, email, password, code));
    if (!flow.session()) co_return;
    if (r.outcome.ok && !r.token.isEmpty()) {
        // Detached, so the success display runs alongside the sign-in and does not delay it. It
        // needs the page; the sign-in below does not.
        if (flow.page()) detach(ui::otp_set(otp, QStringLiteral("ok")));
        flow.sign_in(r.token);
        co_await flow.wait(p_.launch.start());
        co_return;
    }
    ui::toast(&p_.root, r.outcome.error_text());
    // The message above appears whatever page is showing, but the entry is marked only while its
    // page exists. Nothing follows this step, so here the display can simply be awaited.
    if (flow.page()) co_await flow.wait(ui::otp_set(otp, QStringLiteral("bad")));
}

void Auth::register_ui() {
    Session& s = p_.session;
    const double bonus = s.signup_bonus();
    // A positive bonus puts its amount into the subtitle; zero or less gives the plain invitation
    // to open an account.
    const QString subtitle =
        bonus > 0 ? i18n::Tf(QStringLiteral("রেজিস্ট্রেশন করলেই $%s বোনাস পাবেন!"), {fmt_n(bonus)})
                  : i18n::T(QStringLiteral("ইমেইল দিয়ে নতুন অ্যাকাউন্ট খুলুন"));
    ui::Box* col =
        auth_screen(i18n::T(QStringLiteral("নিবন্ধন")), subtitle, true, QStringLiteral("register"));
    QLineEdit* email = named(ui::field(col, QStringLiteral("ইমেইল"), QStringLiteral("ইমেইল লিখুন"),
                                       false, {}, ui::Kb::Email),
                             QStringLiteral("email"));
    ui::Box* invite_box = ui::vb(col, 12);
    // Starts out filled with the referral code the session already holds, if there is one.
    QLineEdit* invite = named(ui::field(invite_box, QStringLiteral("আমন্ত্রণ কোড (ঐচ্ছিক)"),
                                        QStringLiteral("আমন্ত্রণ কোড"), false, s.st.ref_code),
                              QStringLiteral("invite"));
    const QString by_key = QStringLiteral("%s আপনাকে আমন্ত্রণ জানিয়েছেন");
    ui::Label* invited_by = ui::lbl(invite_box, i18n::Tf(by_key, {s.st.ref_by}), ui::st::gain);
    invited_by->setObjectName(QStringLiteral("invited_by"));
    // The line needs both parts: a code without a known inviter would leave a gap in the sentence,
    // and a name without a code would refer to nothing in the field.
    invited_by->setVisible(!s.st.ref_code.isEmpty() && !s.st.ref_by.isEmpty());
    QPointer<ui::Label> by_line(invited_by);
    // textEdited fires for the user's typing and not for setText(), so filling the field from code
    // does not run this handler. That is why ref_fill() below is given the label as well as the
    // field.
    connect(invite, &QLineEdit::textEdited, invited_by, [&s, by_line, by_key](const QString& t) {
        if (!by_line) return;
        // The text is built again on each edit because the inviter's name may have arrived after
        // the page was made.
        by_line->setText(i18n::Tf(by_key, {s.st.ref_by}));
        // The name belongs to the stored code alone: with AB12 stored, typing " AB12 " shows the
        // line, since spaces are trimmed, and AB1 hides it.
        by_line->setVisible(!s.st.ref_by.isEmpty() && t.trimmed() == s.st.ref_code);
    });
    if (s.st.ref_code.isEmpty() && !p_.invite.ref_reg_tried) {
        // Set before the lookup starts and kept outside the page, so opening the page again does
        // not start another one while the flag stands.
        p_.invite.ref_reg_tried = true;
        detach(ref_fill(p_.flows, p_.invite, p_.session, invite, invited_by));
    }
    QLineEdit* password =
        named(ui::field(col, QStringLiteral("পাসওয়ার্ড"), QStringLiteral("পাসওয়ার্ড লিখুন"), true),
              QStringLiteral("password"));
    QLineEdit* password2 = named(ui::field(col, QStringLiteral("পাসওয়ার্ড নিশ্চিত করুন"),
                                           QStringLiteral("পাসওয়ার্ড আবার লিখুন"), true),
                                 QStringLiteral("password2"));
    // All four are guarded, and the handler goes on only if each field still exists.
    QPointer<QLineEdit> e(email), code(invite), pw(password), pw2(password2);
    ui::Button* sign_up = ui::cbtn(col, QStringLiteral("নিবন্ধন"), [this, e, code, pw, pw2] {
        if (e && code && pw && pw2)
            detach(do_register(e->text(), code->text(), pw->text(), pw2->text()));
    });
    sign_up->setObjectName(QStringLiteral("register_btn"));
    p_.flows.sent_by(Intent::of(QStringLiteral("register")), sign_up);
    // Lists the fields in the order they appear on the page; a field added to the form belongs at
    // its matching place here.
    ui::chain_fields({email, invite, password, password2}, sign_up);

    auto* note = new ui::Panel(nullptr, ui::sb(ui::RDL, 24, 24));
    note->setObjectName(QStringLiteral("pw_note"));
    auto* note_l = new QHBoxLayout(note);
    note_l->setSpacing(ui::px(14));
    note_l->addWidget(ui::ico(QStringLiteral("alert"), 34, ui::RD), 0, Qt::AlignTop);
    note_l->addWidget(ui::lbl(nullptr, kPasswordRule, ui::st::error_caption), 1);
    ui::attach(col, ui::ig(note));
    footer(col);
    p_.pages.complete(QStringLiteral("register"));
}

// Registers the member and, on success, goes through the same sign-in and start as a login,
// followed by the welcome for a bonus.
QCoro::Task<> Auth::do_register(QString email, QString invite, QString password,
                                QString password2) {
    // Compared before the flow is opened: a mismatch claims no intent and sends nothing, so the
    // user can correct it and press again.
    if (password != password2) {
        ui::toast(&p_.root, QStringLiteral("পাসওয়ার্ড মিলছে না"));
        co_return;
    }
    Flow flow = p_.flows.on_page(this, p_.root.page());
    if (!flow.sends(Intent::of(QStringLiteral("register")))) co_return;
    const proto::TokenReply r =
        co_await flow.wait(proto::register_member(p_.net, email, invite, password));
    if (!flow.session()) co_return;
    // Success takes both an ok outcome and a token; either one missing ends the attempt before the
    // session is touched.
    if (!r.outcome.ok || r.token.isEmpty()) {
        // The form keeps its contents.
        ui::toast(&p_.root, r.outcome.error_text());
        co_return;
    }
    // Registered on the server whatever page shows now: the session begins.
    Session& s = p_.session;
    // The referral has served its purpose. Clearing both values together keeps a later
    // registration page from being filled with this code or naming this inviter.
    s.st.ref_code.clear();
    s.st.ref_by.clear();
    flow.sign_in(r.token);
    co_await flow.wait(p_.launch.start());
    // The start is a second wait, so the session is checked again before anything is celebrated.
    if (!flow.session()) co_return;
    // Whatever page the start ended on.
    const double bonus = s.signup_bonus();
    // The bonus is read again after the start and not carried over from the page's subtitle; at
    // zero the registration ends without a celebration.
    if (bonus > 0)
        ui::celebrate(&p_.root, QStringLiteral("স্বাগতম বোনাস!"),
                      i18n::Tf(QStringLiteral("$%s আপনার ব্যালেন্সে যোগ হয়েছে।"), {fmt_n(bonus)}));
}

} // namespace zarnel
