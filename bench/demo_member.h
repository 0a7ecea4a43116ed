#pragma once
// The local server's demo member (`--demo`), whom the benchmarks sign in as,
// so that every page has demo-sized data.
#include "support/devserver_process.h"

#include <QJsonObject>
#include <QString>

namespace zarnel::bench {

inline const QString kDemoEmail = QStringLiteral("demo@zarnel.test");
inline const QString kDemoPassword = QStringLiteral("Demo1234");

// A fresh session of the demo member; "" when the sign-in failed.
inline QString demo_token(const test::DevServer& server) {
    return server
        .api(QStringLiteral("login"),
             {{QStringLiteral("email"), kDemoEmail}, {QStringLiteral("password"), kDemoPassword}})
        .value(QStringLiteral("token"))
        .toString();
}

} // namespace zarnel::bench
