#pragma once
// The member's records set up as a test needs them, through the session's
// own operation: a `me` answer made of the records held now, edited.
#include "logic/session.h"

#include <QJsonObject>
#include <functional>

namespace zarnel::test {

inline void edit_records(Session& s, const std::function<void(QJsonObject& me)>& edit_me,
                         const std::function<void(QJsonObject& cfg)>& edit_cfg = {}) {
    QJsonObject me = s.me(), cfg = s.cfg();
    if (edit_me) edit_me(me);
    if (edit_cfg) edit_cfg(cfg);
    s.apply_me(QJsonObject{{"user", me}, {"cfg", cfg}, {"stats", s.stats()}});
}

} // namespace zarnel::test
