#pragma once
// The server actions of missions (bonus tasks): `missions` lists them and
// `mission_claim` pays one out; and the rules that the home card and the
// missions page share, so that both show a mission the same way.
#include "logic/protocol.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zarnel {
class Net;
}

namespace zarnel::proto {

// A goal set by the server. The server keeps the progress and decides the
// flags; the client only shows them.
struct Mission {
    enum class State { Claimed, Expired, Ready, InProgress };

    QJsonValue id; // sent back by `mission_claim` as received
    QString title;
    QString desc;        // may be empty
    double reward = 0;   // dollars paid on claiming
    QString type;        // "volume": dollar amounts; anything else counts items
    double target = 0;   // the goal
    double progress = 0; // may pass the goal
    double expires = 0;  // Unix seconds; 0: never
    bool claimed = false;
    bool expired = false;
    bool ready = false;

    static Mission of(const QJsonObject& m);
    // The flags decide in this order: claimed, expired, ready.
    State state() const;
    bool volume() const { return type == QLatin1String("volume"); }
    // How far along: progress over the goal, never dividing by less than 1.
    double share() const;
    // What the progress bar fills: the progress, at most the goal.
    double shown_progress() const;
    // "3 / 10" in the current language, or "12.50 / 100" for dollar volumes.
    QString progress_text() const;
    // Whether the page says how many days are left: it ends some day and is
    // still open.
    bool shows_days_left() const;
};

// Whole days from `now` until `expires` (seconds, fraction dropped), rounded
// up; never below 1, so a mission the server still offers never shows 0.
qint64 days_left(double expires, double now);

// The mission the home card shows: claimed and expired ones never; a ready one
// before any that is not; otherwise the larger share of the goal, the earlier
// one on a tie.
struct CardChoice {
    int best = -1; // index into the list, -1 for none
    int ready = 0; // ready missions among those considered
    bool any() const { return best >= 0; }
};
CardChoice card_choice(const QList<Mission>& missions);

// A missing list reads as empty; entries that are not records are left out.
struct MissionsReply {
    Outcome outcome;
    QList<Mission> missions;
};
MissionsReply read_missions(const QJsonObject& reply);
QCoro::Task<MissionsReply> missions(Net& net);

struct MissionClaimReply {
    Outcome outcome;
    double reward = 0; // dollars paid
};
QJsonObject mission_claim_fields(const QJsonValue& id);
MissionClaimReply read_mission_claim(const QJsonObject& reply);
QCoro::Task<MissionClaimReply> mission_claim(Net& net, QJsonValue id);

} // namespace zarnel::proto
