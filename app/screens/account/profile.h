#pragma once
// The profile hub and the member's personal details: the profile page (the
// fourth tab), the profile-picture chooser, and the mobile-number and
// Telegram pages. The hub makes no server call of its own: it is drawn from
// the member's records as they stand.
#include "logic/nav.h"
#include "logic/records.h"
#include "screens/parts.h"

#include <QObject>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace zarnel {

class Launch;
namespace proto {
struct ProfileChange;
}
namespace ui {
class Box;
class Button;
} // namespace ui

class Profile : public QObject {
    Q_OBJECT
public:
    // `launch` signs the member out (the "Log out" button).
    Profile(ScreenParts parts, Launch& launch, QObject* parent = nullptr);

    // Route `profile`: identity, balance, the four menu cards, sign-out, footer.
    void profile();
    // Route `avatar`.
    void avatar_ui();
    // Sends `avatar_set` unless `id` is already the current avatar (then back
    // to the profile, nothing sent). No busy overlay and no re-entrancy flag:
    // every tap on another picture sends its own request.
    void pick_avatar(const QString& id);
    // Route `phone`.
    void phone_ui();
    // Route `tg`.
    void tg_ui();
    // Sends `profile_update` with the one field of `change`.
    QCoro::Task<> save_profile(proto::ProfileChange change);
    // The sound row: flips and saves the member's switch and builds the
    // profile again from the top.
    void toggle_sound();

private:
    QCoro::Task<> set_avatar(QString id);

    // A menu row's action: opening `page`.
    std::function<void()> opens(const nav::Page<nav::None>& page);
    void identity_card(ui::Box* col);
    void balance_card(ui::Box* col);
    void more_card(ui::Box* col);
    void security_card(ui::Box* col);
    void support_card(ui::Box* col);
    void settings_card(ui::Box* col);
    void avatar_grid(ui::Box* col);
    QWidget* avatar_row(const proto::LazyRecords<AvatarChoice>& avatars, int row,
                        const QString& current);
    ui::Button* avatar_cell(const AvatarChoice& a, int i, const QString& current);
    // The mobile-number and Telegram pages: one field and "Save".
    void detail_page(const QString& route, const QString& title, const QString& placeholder,
                     const QString& text, bool phone);

    ScreenParts p_;
    Launch& launch_;
};

} // namespace zarnel
