#pragma once
// The help pages: frequently asked questions and articles, both from the
// member's configuration, and the notification inbox, which clears the
// unread count once the member has seen it.
#include "screens/parts.h"

#include <QObject>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zarnel {

namespace ui {
class Box;
}
namespace proto {
struct Notif;
struct NotifsReply;
} // namespace proto

class Help : public QObject {
    Q_OBJECT
public:
    explicit Help(ScreenParts parts, QObject* parent = nullptr);

    // Route `faq`.
    void faq_ui();
    // Route `articles`.
    void articles_ui();
    // Route `notifs`: fetched anew on every visit.
    void notifs();
    // The inbox's cards of a `notifs` reply (or its empty state), appended to `col`.
    void show_inbox(ui::Box* col, const proto::NotifsReply& r);

private:
    // A page of cards from the `cfg` list `key`, or its empty state.
    void cards_page(const QString& route, const QString& title, const QString& key,
                    const QString& head_key, const QString& hidden_key, const QString& icon,
                    const QString& none);
    QCoro::Task<> fill_inbox(ui::Box* col);
    QWidget* notif_card(const proto::Notif& n);

    ScreenParts p_;
};

// Registers `faq`, `articles` and `notifs` with the navigator.
void add_help_routes(const ScreenParts& parts);

} // namespace zarnel
