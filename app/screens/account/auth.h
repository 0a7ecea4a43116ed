#pragma once
// The signed-out pages: sign-in, the two-factor code step and registration,
// all in the signed-out frame (drawn header, white sheet with the form).
#include "logic/nav.h"
#include "screens/parts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zarnel {

class Invite;
class LangChoice;
class Launch;
namespace ui {
class Box;
struct Otp;
} // namespace ui

struct AuthParts : ScreenParts {
    Launch& launch;
    Invite& invite;
    LangChoice& lang;
};

class Auth : public QObject {
    Q_OBJECT
public:
    explicit Auth(AuthParts parts, QObject* parent = nullptr);

    // Clears the page and builds the signed-out frame (the page object is
    // named `name`); returns the column of the white sheet.
    ui::Box* auth_screen(const QString& title, const QString& subtitle, bool back,
                         const QString& name);
    // Route `login`.
    void login_ui();
    QCoro::Task<> do_login(QString email, QString password);
    // Route `login_2fa`: the code that completes `sign_in`.
    void login_2fa(const nav::SignIn& sign_in);
    QCoro::Task<> login_code(QString email, QString password, QString code, ui::Otp otp);
    // Route `register`.
    void register_ui();
    QCoro::Task<> do_register(QString email, QString invite, QString password, QString password2);

private:
    void footer(QWidget* col);

    AuthParts p_;
};

} // namespace zarnel
