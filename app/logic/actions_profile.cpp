#include "logic/actions_profile.h"

#include "logic/net.h"

namespace zarnel::proto {

QJsonObject profile_update_fields(const ProfileChange& change) {
    const QString key = change.field == ProfileChange::Field::Phone ? QStringLiteral("phone")
                                                                    : QStringLiteral("telegram");
    return {{key, change.text.trimmed()}};
}

QCoro::Task<Outcome> profile_update(Net& net, ProfileChange change) {
    co_return Outcome::of(
        co_await net.api(QStringLiteral("profile_update"), profile_update_fields(change)));
}

QJsonObject avatar_set_fields(const QString& id) {
    return {{QStringLiteral("id"), id}};
}

QCoro::Task<Outcome> avatar_set(Net& net, QString id) {
    co_return Outcome::of(co_await net.api(QStringLiteral("avatar_set"), avatar_set_fields(id)));
}

} // namespace zarnel::proto
