#pragma once
// A session with its request holder, talking to the local server: what a
// test needs to call the server as the app does, without the interface.
#include "logic/busy.h"
#include "logic/clock.h"
#include "logic/net.h"
#include "logic/session.h"
#include "platform/token_store.h"
#include "support/devserver_process.h"

#include <QTemporaryDir>

namespace zarnel::test {

struct ServerClient {
    // `data_dir` empty: a fresh one; `ca_file` empty: the server's own CA is not trusted.
    ServerClient(const DevServer& server, Clock& clock, const QString& data_dir,
                 const QString& ca_file, const QString& dev_name = QStringLiteral("test"))
        : session(RunConfig{server.baseUrl(), server.siteUrl(),
                            data_dir.isEmpty() ? dir.path() : data_dir, ca_file},
                  tokens),
          busy(clock), net(session.run(), session, busy, clock, dev_name) {}

    QTemporaryDir dir;
    MemoryTokenStore tokens;
    Session session;
    Busy busy;
    Net net;
};

} // namespace zarnel::test
