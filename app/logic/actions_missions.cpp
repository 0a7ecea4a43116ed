#include "logic/actions_missions.h"

#include "i18n/lang.h"
#include "logic/format.h"
#include "logic/json.h"
#include "logic/net.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace zarnel::proto {

namespace {

QString s(const char* key) {
    return QString::fromLatin1(key);
}

constexpr double DAY_S = 86400.0;
// Far beyond any mission, and well inside qint64.
constexpr double MAX_DAYS = 1e9;

} // namespace

Mission Mission::of(const QJsonObject& m) {
    Mission r;
    r.id = id_value(m.value(s("id")));
    r.title = json::str(m, s("title"));
    r.desc = json::str(m, s("desc"));
    r.reward = json::num(m, s("reward"));
    r.type = json::str(m, s("type"));
    r.target = json::num(m, s("target"));
    r.progress = json::num(m, s("progress"));
    r.expires = json::num(m, s("expires"));
    r.claimed = json::flag(m, s("claimed"));
    r.expired = json::flag(m, s("expired"));
    r.ready = json::flag(m, s("ready"));
    return r;
}

Mission::State Mission::state() const {
    if (claimed) return State::Claimed;
    if (expired) return State::Expired;
    if (ready) return State::Ready;
    return State::InProgress;
}

double Mission::share() const {
    return progress / std::max(1.0, target);
}

double Mission::shown_progress() const {
    return std::min(progress, target);
}

QString Mission::progress_text() const {
    if (volume()) return fmt_n(progress) + QStringLiteral(" / ") + fmt_n(target);
    return i18n::Tf(QStringLiteral("%s / %s টি"), {fmt_n(progress), fmt_n(target)});
}

bool Mission::shows_days_left() const {
    return expires > 0 && !claimed && !expired;
}

qint64 days_left(double expires, double now) {
    const double seconds = std::trunc(expires - now);
    const double days = std::ceil(seconds / DAY_S);
    if (!(days >= 1)) return 1; // also NaN
    return qint64(std::min(days, MAX_DAYS));
}

CardChoice card_choice(const QList<Mission>& missions) {
    CardChoice c;
    for (int i = 0; i < missions.size(); ++i) {
        const Mission& m = missions.at(i);
        if (m.claimed || m.expired) continue;
        if (m.ready) ++c.ready;
        if (c.best < 0) {
            c.best = i;
            continue;
        }
        const Mission& best = missions.at(c.best);
        if ((m.ready && !best.ready) || (m.ready == best.ready && m.share() > best.share()))
            c.best = i;
    }
    return c;
}

MissionsReply read_missions(const QJsonObject& reply) {
    MissionsReply r{Outcome::of(reply), {}};
    for (const QJsonValue& v : json::list(reply, s("missions")))
        if (v.isObject()) r.missions.append(Mission::of(v.toObject()));
    return r;
}

QCoro::Task<MissionsReply> missions(Net& net) {
    co_return co_await net.api(s("missions"), QJsonObject(), read_missions);
}

QJsonObject mission_claim_fields(const QJsonValue& id) {
    return {{s("id"), id}};
}

MissionClaimReply read_mission_claim(const QJsonObject& reply) {
    return {Outcome::of(reply), json::num(reply, s("reward"))};
}

QCoro::Task<MissionClaimReply> mission_claim(Net& net, QJsonValue id) {
    co_return read_mission_claim(co_await net.api(s("mission_claim"), mission_claim_fields(id)));
}

} // namespace zarnel::proto
