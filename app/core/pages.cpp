/*
 * Builds the sign-in page and runs its request. The button hands the typed texts to a coroutine,
 * which asks the server and either writes the error into the page or stores the token and starts
 * the signed-in part through the launch. The page can be replaced during the wait, so the
 * coroutine checks for that before it touches a widget.
 */
#include "core/pages.h"

#include "core/frame.h"
#include "core/guard.h"
#include "core/launch.h"
#include "core/net.h"
#include "core/router.h"
#include "core/session.h"
#include "i18n/lang.h"
#include "ui/builders.h"
#include "ui/fade.h"
#include "ui/shots.h"
#include "ui/style.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace zarnel {

namespace {

// The page goes to the root before its fields are added; the caller goes on filling it. Its layout
// must stay a QVBoxLayout, because login_ui() casts it without a check.
QWidget* titled_page(Root& root, const QString& name, const QString& title) {
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(ui::px(32), ui::px(32), ui::px(32), ui::px(32));
    col->setSpacing(ui::px(24));
    ui::tl(page, title, 40, ui::DK, true)->setObjectName(QStringLiteral("title"));
    root.set_page(page);
    ui::fade_in(page);
    return page;
}

QLineEdit* field(QWidget* page, const QString& name, bool secret) {
    auto* e = new QLineEdit(page);
    e->setObjectName(name);
    e->setFont(ui::font(31));
    e->setMinimumHeight(ui::px(104));
    if (secret) e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

Pages::Pages(Root& root, Router& router, Session& session, Net& net, QObject* parent)
    : QObject(parent), root_(root), router_(router), session_(session), net_(net) {}

// Clearing cur_back keeps the back key from leading to the target of the page shown before.
void Pages::login_ui() {
    router_.cur_back.clear();
    QWidget* page = titled_page(root_, QStringLiteral("login"), QStringLiteral("লগইন"));
    auto* col = static_cast<QVBoxLayout*>(page->layout());
    ui::tl(page, QStringLiteral("আপনার অ্যাকাউন্টে প্রবেশ করুন"), 28, ui::MUT);
    QLineEdit* email = field(page, QStringLiteral("email"), false);
    QLineEdit* password = field(page, QStringLiteral("password"), true);
    col->addWidget(email);
    col->addWidget(password);
    ui::lbl(page, QString(), 26, ui::RD)->setObjectName(QStringLiteral("error"));
    auto* go_btn = ui::cbtn(page, QStringLiteral("লগইন"), {}, ui::Y, ui::DK);
    go_btn->setObjectName(QStringLiteral("login_btn"));
    col->addStretch(1);
    ui::shot(page, QStringLiteral("login"));
    // The page is the connection's context object, so the connection ends with it and the captured
    // field pointers are not used after the fields are deleted.
    connect(go_btn, &QAbstractButton::clicked, page,
            [this, email, password] { do_login(email->text(), password->text()); });
}

// The texts are taken by value: the coroutine goes on after the click handler has returned, when
// references to its temporaries would dangle.
QCoro::Task<> Pages::do_login(QString email, QString password) {
    const PageGuard page(root_.page());
    QJsonObject fields;
    fields.insert(QString::fromLatin1("email"), email);
    fields.insert(QString::fromLatin1("password"), password);
    const QJsonObject r = co_await net_.api(QString::fromLatin1("login"), fields);
    if (page.gone()) co_return;
    if (!is_ok(r)) {
        const QString e = error_of(r);
        // The label is found by its object name, which must stay the same as in login_ui(). An
        // empty error text from the server shows as "Error".
        if (auto* l = page->findChild<QLabel*>(QString::fromLatin1("error")))
            l->setText(i18n::T(e.isEmpty() ? QString::fromLatin1("Error") : e));
        co_return;
    }
    // The token is stored before the start, which therefore runs with the new session.
    session_.save_token(r.value(QString::fromLatin1("token")).toString());
    if (launch_) co_await launch_->start();
}

} // namespace zarnel
