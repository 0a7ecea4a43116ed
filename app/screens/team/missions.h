#pragma once
// Missions (bonus tasks): the list with each mission's progress and state,
// and claiming a ready one's reward.
#include "screens/parts.h"

#include <QJsonValue>
#include <QObject>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zarnel {

namespace ui {
class Box;
}
namespace proto {
struct Mission;
struct MissionsReply;
} // namespace proto

class Missions : public QObject {
    Q_OBJECT
public:
    explicit Missions(ScreenParts parts, QObject* parent = nullptr);

    // Route `missions`: fetched anew on every visit.
    void missions_ui();
    // Claims mission `id`'s reward; on success celebrates it and builds the
    // list again under the celebration.
    QCoro::Task<> claim_mission(QJsonValue id);
    // What the page shows once the reply is in: the cards, a list of any length.
    void show_list(ui::Box* col, const proto::MissionsReply& r);

private:
    QCoro::Task<> fill(ui::Box* col);
    // The card of `m`, not yet in a page.
    QWidget* mission_card(const proto::Mission& m);

    ScreenParts p_;
};

} // namespace zarnel
