#pragma once
// What a signed-in app has beneath its screens, for the benchmarks: session,
// request holder, root window with its kit, page host and navigator, against
// a server that is never reached, on a clock that moves only when told to.
#include "logic/busy.h"
#include "logic/clock.h"
#include "logic/nav.h"
#include "logic/net.h"
#include "logic/session.h"
#include "platform/desktop/desktop.h"
#include "platform/token_store.h"
#include "screens/parts.h"
#include "shell/flow.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "shell/update.h"
#include "ui/kit.h"

#include <QTemporaryDir>

namespace zarnel::bench {

struct ShellRig {
    ShellRig()
        : session(RunConfig{"https://127.0.0.1:1/api/", "https://127.0.0.1:1", dir.path(), {}},
                  tokens),
          busy(clock), net(session.run(), session, busy, clock, QStringLiteral("bench")),
          kit(new ui::Kit({clock}, &root)), flows(session, net, clock, root),
          updater(UpdaterParts{root, platform, net, clock, flows,
                               dir.filePath(QStringLiteral("update.apk"))}),
          pages(root, platform, nullptr), store(session, clock),
          nav(NavigatorParts{root, pages, store, session, clock, platform, updater, busy, flows}) {
        session.sign_in(QStringLiteral("bench"));
        root.resize(450, 800);
        root.show();
        nav.shell(true);
    }
    ScreenParts parts() { return {root, pages, nav, session, net, clock, platform, flows}; }

    QTemporaryDir dir;
    ManualClock clock;
    MemoryTokenStore tokens;
    Session session;
    Busy busy;
    Net net;
    Root root;
    ui::Kit* kit; // a child of the root
    Flows flows;
    DesktopPlatform platform;
    Updater updater;
    PageHost pages;
    nav::NavStore store;
    Navigator nav;
};

} // namespace zarnel::bench
