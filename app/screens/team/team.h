#pragma once
// The referral team: the overview of commissions, links and figures, and the
// list of every member of the team.
#include "screens/parts.h"

#include <QObject>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zarnel {

namespace ui {
class Box;
}
namespace proto {
struct TeamListReply;
struct TeamMember;
struct TeamReply;
} // namespace proto

class Team : public QObject {
    Q_OBJECT
public:
    explicit Team(ScreenParts parts, QObject* parent = nullptr);

    // Route `team`.
    void team();
    // Route `members`.
    void members_ui();
    // What the member list does once its reply is in: the loading skeleton of
    // `col` replaced by the members' cards (or the empty state).
    void show_members(ui::Box* col, const proto::TeamListReply& r);

private:
    QCoro::Task<> fill_team(ui::Box* col);
    QCoro::Task<> fill_members(ui::Box* col);
    // The overview of a complete `team` reply, into `col`.
    void show_team(ui::Box* col, const proto::TeamReply& t);
    // What a failed `team` call leaves: its error and a way to ask again.
    void show_failure(ui::Box* col, const proto::TeamReply& t);
    void panel(ui::Box* col, const proto::TeamReply& t);
    void menu(ui::Box* col, const proto::TeamReply& t);
    // The card of one member, not yet in a page; `goal` in dollars, 0 for none.
    QWidget* member_card(const proto::TeamMember& m, double goal);

    ScreenParts p_;
};

} // namespace zarnel
