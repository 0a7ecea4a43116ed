#pragma once
// The authenticator page (route `totp`): switching six-digit sign-in codes on
// (a secret key from the server, handed to an authenticator app, confirmed by
// a first code) and off (the login password and a code).
#include "screens/parts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zarnel {

class Flow;
namespace ui {
class Box;
class Card;
struct Otp;
} // namespace ui
namespace proto {
struct Outcome;
}

// The key as the page shows it: a space before every fourth character after
// the first, so it reads (and wraps) in groups of four.
QString totp_key_groups(const QString& key);

class TotpPage : public QObject {
    Q_OBJECT
public:
    // Hands a link to whichever app of the system handles it.
    using UrlOpener = std::function<bool(const QUrl&)>;

    TotpPage(ScreenParts parts, UrlOpener open_url, QObject* parent = nullptr);

    // Route `totp`: the state the member's records say, codes on or off.
    void totp_ui();
    // Asks for a new key and shows it in step 2; step 3 then takes a code.
    QCoro::Task<> totp_start(QPointer<ui::Card> step2, QPointer<QWidget> generate,
                             QPointer<QWidget> step3, ui::Otp otp);
    QCoro::Task<> totp_on_code(ui::Otp otp, QString code);
    QCoro::Task<> totp_off_code(ui::Otp otp, QString password, QString code);

private:
    QCoro::Task<bool> made(Flow& flow, ui::Otp otp, proto::Outcome r);
    void header(ui::Box* col, bool on);
    void off_state(ui::Box* col);
    void show_key(ui::Card* step2, const QString& secret, const QUrl& uri);
    void on_state(ui::Box* col);

    ScreenParts p_;
    UrlOpener open_url_;
};

} // namespace zarnel
