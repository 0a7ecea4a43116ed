/*
 * Shows the PIN, password and freeze forms and sends what is typed in them to the server. Each
 * form's button starts a coroutine that claims an intent, waits for the reply and checks that the
 * session still stands before it touches the screen. A refusal is toasted and the form stays. A
 * new PIN or password can lead back to the profile, while a freeze drops the local session and
 * goes to login. The button and its coroutine name their intent with the same string, so the two
 * change together.
 */
#include "screens/account/security.h"

#include "logic/actions_security.h"
#include "logic/async.h"
#include "logic/net.h"
#include "logic/session.h"
#include "screens/account/devices.h"
#include "shell/flow.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/style.h"

#include <QLineEdit>
#include <QPointer>

namespace zarnel {

namespace {

namespace st {
const ui::CardStyle warning_card{ui::RDL};
} // namespace st

const QString BACK = QStringLiteral("profile");

} // namespace

void add_security_routes(const ScreenParts& parts) {
    Navigator& nav = parts.nav;
    auto* security = new Security(parts, &nav);
    auto* devices = new Devices(parts, &nav);
    nav.add(nav::routes::pin, [security] { security->set_pin(); });
    nav.add(nav::routes::pass, [security] { security->change_pass(); });
    nav.add(nav::routes::freeze, [security] { security->freeze_ui(); });
    nav.add(nav::routes::devices, [devices] { devices->devices_ui(); });
}

Security::Security(ScreenParts parts, QObject* parent) : QObject(parent), p_(parts) {}

void Security::set_pin() {
    ui::Box* col = p_.pages.screen(QStringLiteral("লেনদেন পিন"), BACK, QStringLiteral("pin"));
    ui::Card* c = ui::card(col);
    QLineEdit* old_pin =
        ui::named(ui::field(c, QStringLiteral("বর্তমান পিন"), QStringLiteral("বর্তমান পিন"), true, {},
                            ui::Kb::Number),
                  QStringLiteral("old_pin"));
    QLineEdit* new_pin = ui::named(ui::field(c, QStringLiteral("নতুন পিন"),
                                             QStringLiteral("৪-৬ সংখ্যা"), true, {}, ui::Kb::Number),
                                   QStringLiteral("new_pin"));
    // Without a PIN there is nothing to confirm: the block goes, and `old` is sent empty.
    const bool has_pin = p_.session.member().pin_set;
    // Hidden, not deleted: the button's handler sends nothing unless both fields are alive, and
    // this one still has to yield its empty text.
    if (!has_pin) ui::block_of(old_pin)->hide();
    // Guarded pointers turn null when a field is destroyed, so the handler cannot read a dead one.
    QPointer<QLineEdit> o(old_pin), n(new_pin);
    ui::Button* save = ui::cbtn(
        col, QStringLiteral("সেভ করুন"),
        [this, o, n] {
            if (o && n) detach(do_pin(o->text(), n->text()));
        },
        ui::st::save);
    save->setObjectName(QStringLiteral("save_btn"));
    p_.flows.sent_by(Intent::of(QStringLiteral("set_pin")), save);
    // The chain holds just the visible fields: old, new, save with a PIN, and new, save without
    // one, so it does not run into the hidden field.
    if (has_pin)
        ui::chain_fields({old_pin, new_pin}, save);
    else
        ui::chain_fields({new_pin}, save);
    p_.pages.complete(QStringLiteral("pin"));
}

// Both PINs are taken by value because the coroutine outlives the tap: references to the
// temporaries from text() would dangle after the first wait.
QCoro::Task<> Security::do_pin(QString old_pin, QString new_pin) {
    // The page is read before the first wait, so the flow is tied to the one the form was sent
    // from, even if the member moves on before the reply.
    Flow flow = p_.flows.on_page(this, p_.root.page());
    // A false answer ends the coroutine before any request is made, so a second tap while the
    // first is still out sends nothing.
    if (!flow.sends(Intent::of(QStringLiteral("set_pin")))) co_return;
    const proto::Outcome r = co_await flow.wait(proto::set_pin(p_.net, old_pin, new_pin));
    if (!flow.session()) co_return;
    if (!r.ok) {
        // The page stays, its fields filled.
        ui::toast(&p_.root, r.error_text());
        co_return;
    }
    // The PIN is set whatever page shows now: the member's records follow it,
    // so the profile and the wallet forms stop treating the member as new.
    const bool fresh = co_await flow.reread();
    // The re-read was a second wait, and the session may have ended during it, so the earlier
    // check no longer counts.
    if (!flow.session()) co_return;
    // A failed re-read does not hold back the success message, since the server has already
    // accepted the PIN.
    Q_UNUSED(fresh);
    ui::toast(&p_.root, QStringLiteral("পিন সেট হয়েছে"), true);
    if (flow.opens()) p_.nav.go(nav::routes::profile);
}

void Security::change_pass() {
    ui::Box* col = p_.pages.screen(QStringLiteral("লগইন পাসওয়ার্ড"), BACK, QStringLiteral("pass"));
    ui::Card* c = ui::card(col);
    QLineEdit* old_pw = ui::named(
        ui::field(c, QStringLiteral("বর্তমান পাসওয়ার্ড"), QStringLiteral("বর্তমান পাসওয়ার্ড"), true),
        QStringLiteral("old_password"));
    QLineEdit* new_pw = ui::named(
        ui::field(c, QStringLiteral("নতুন পাসওয়ার্ড"), QStringLiteral("নতুন পাসওয়ার্ড"), true),
        QStringLiteral("new_password"));
    QPointer<QLineEdit> o(old_pw), n(new_pw);
    ui::Button* save = ui::cbtn(
        col, QStringLiteral("সেভ করুন"),
        [this, o, n] {
            if (o && n) detach(do_pass(o->text(), n->text()));
        },
        ui::st::save);
    save->setObjectName(QStringLiteral("save_btn"));
    p_.flows.sent_by(Intent::of(QStringLiteral("change_password")), save);
    ui::chain_fields({old_pw, new_pw}, save);
    p_.pages.complete(QStringLiteral("pass"));
}

// Runs like do_pin but without the re-read: the reply is the one thing waited for, so a single
// session check covers the rest.
QCoro::Task<> Security::do_pass(QString old_password, QString new_password) {
    Flow flow = p_.flows.on_page(this, p_.root.page());
    if (!flow.sends(Intent::of(QStringLiteral("change_password")))) co_return;
    const proto::Outcome r =
        co_await flow.wait(proto::change_password(p_.net, old_password, new_password));
    if (!flow.session()) co_return;
    if (!r.ok) {
        ui::toast(&p_.root, r.error_text());
        co_return;
    }
    // The session goes on with the same token: nothing of it is re-read. The
    // password is changed whatever page shows now.
    ui::toast(&p_.root, QStringLiteral("পাসওয়ার্ড পরিবর্তন হয়েছে"), true);
    if (flow.opens()) p_.nav.go(nav::routes::profile);
}

void Security::freeze_ui() {
    ui::Box* col = p_.pages.screen(QStringLiteral("অ্যাকাউন্ট ব্লক"), BACK, QStringLiteral("freeze"));
    ui::Card* warn = ui::card(col, st::warning_card);
    warn->setObjectName(QStringLiteral("freeze_warning"));
    ui::Box* row = ui::hb(warn, 16);
    ui::attach(row, ui::ico(QStringLiteral("alert"), 44, ui::RD), Qt::AlignTop);
    ui::lbl(
        row,
        QStringLiteral(
            "ব্লক করলে আপনি আর লগইন করতে পারবেন না এবং অ্যাকাউন্ট বন্ধ থাকবে। আবার চালু করতে সাপোর্টে যোগাযোগ করতে হবে।"),
        ui::st::warning);
    ui::Card* c = ui::card(col);
    QLineEdit* password = ui::named(ui::field(c, QStringLiteral("পাসওয়ার্ড দিয়ে নিশ্চিত করুন"),
                                              QStringLiteral("লগইন পাসওয়ার্ড"), true),
                                    QStringLiteral("freeze_password"));
    QPointer<QLineEdit> pw(password);
    // The password is the confirmation: there is no second question.
    ui::Button* block = ui::cbtn(
        col, QStringLiteral("আমার অ্যাকাউন্ট ব্লক করুন"),
        [this, pw] {
            if (pw) detach(do_freeze(pw->text()));
        },
        ui::st::danger.with_icon(QStringLiteral("alert")));
    block->setObjectName(QStringLiteral("freeze_btn"));
    p_.flows.sent_by(Intent::of(QStringLiteral("account_freeze")), block);
    ui::chain_fields({password}, block);
    p_.pages.complete(QStringLiteral("freeze"));
}

// Success here does not ask flow.opens(), unlike do_pin and do_pass: the member is taken to login
// from whatever page shows.
QCoro::Task<> Security::do_freeze(QString password) {
    Flow flow = p_.flows.on_page(this, p_.root.page());
    if (!flow.sends(Intent::of(QStringLiteral("account_freeze")))) co_return;
    const proto::Outcome r = co_await flow.wait(proto::account_freeze(p_.net, password));
    if (!flow.session()) co_return;
    if (!r.ok) {
        ui::toast(&p_.root, r.error_text());
        co_return;
    }
    // The account is closed on the server whatever page shows now, so this
    // session ends here too, with its signed-in frame. The server has
    // nothing left to sign out: no sign-out request is sent, only the local
    // session is dropped.
    p_.session.sign_out();
    // The session is already dropped at this point, so the frame goes and the login page opens
    // with the member signed out.
    p_.nav.shell(false);
    p_.nav.go(nav::routes::login);
    ui::toast(&p_.root, QStringLiteral("আপনার অ্যাকাউন্ট ব্লক করা হয়েছে"));
}

} // namespace zarnel
