#pragma once
// The signed-out pages: sign-in, the two-factor code step and registration,
// all in the signed-out frame (drawn header, white sheet with the form).
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zarnel {

class Clock;
class Invite;
class LangChoice;
class Launch;
class Net;
class Root;
class Router;
class Session;
namespace ui {
class Box;
class Touch;
struct Otp;
} // namespace ui

struct AuthParts {
    Root& root;
    Router& router;
    Session& session;
    Net& net;
    Clock& clock;
    Launch& launch;
    Invite& invite;
    LangChoice& lang;
    ui::Touch* touch = nullptr;
};

class Auth : public QObject {
    Q_OBJECT
public:
    explicit Auth(AuthParts parts, QObject* parent = nullptr);

    // Clears the page and builds the signed-out frame (the page object is
    // named `name`); returns the column of the white sheet.
    ui::Box* auth_screen(const QString& title, const QString& subtitle, bool back,
                         const QString& name);
    void login_ui();
    QCoro::Task<> do_login(QString email, QString password);
    void login_2fa(const QString& email, const QString& password);
    QCoro::Task<> login_code(QString email, QString password, QString code, ui::Otp otp);
    void register_ui();
    QCoro::Task<> do_register(QString email, QString invite, QString password, QString password2);

    // After a language pick: the same signed-out page again, its fields empty
    // (the two-factor page keeps the e-mail and password it holds).
    void rebuild_page();

private:
    void footer(QWidget* col);
    void kept_credentials(QWidget* page, const QString& email, const QString& password);

    AuthParts p_;
    // The two-factor page and the sign-in it completes, while it is open.
    QPointer<QWidget> tfa_page_;
    QString tfa_email_;
    QString tfa_password_;
};

} // namespace zarnel
