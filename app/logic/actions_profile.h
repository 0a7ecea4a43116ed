#pragma once
// The server actions of the member's personal details: `profile_update` (the
// mobile number or the Telegram username) and `avatar_set` (the profile
// picture). Each answers only whether it was done.
#include "logic/protocol.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace zarnel {
class Net;
}

namespace zarnel::proto {

// One personal detail to change: `profile_update` carries exactly one field.
struct ProfileChange {
    enum class Field { Phone, Telegram };
    Field field;
    QString text; // as typed; sent with surrounding white space removed (may be empty)
};
// {"phone": ...} or {"telegram": ...}, the text trimmed and otherwise unchanged
// (an "@" typed before a Telegram name is sent too).
QJsonObject profile_update_fields(const ProfileChange& change);
QCoro::Task<Outcome> profile_update(Net& net, ProfileChange change);

// `id`: the chosen avatar's id as text (the configuration may list it as a number).
QJsonObject avatar_set_fields(const QString& id);
QCoro::Task<Outcome> avatar_set(Net& net, QString id);

} // namespace zarnel::proto
