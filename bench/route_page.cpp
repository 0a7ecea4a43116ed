// Time from `go` to a built page, and to its first paint, for a page the
// router builds itself. Prints figures; not a test.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/busy.h"
#include "core/clock.h"
#include "core/frame.h"
#include "core/net.h"
#include "core/router.h"
#include "core/session.h"
#include "core/token_store.h"
#include "platform/desktop.h"
#include "ui/style.h"
#include "update/update.h"

using namespace zarnel;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::load_fonts();
    QTemporaryDir dir;
    ManualClock clock;
    MemoryTokenStore tokens;
    Session session(RunConfig{"https://127.0.0.1:1/api/", "https://127.0.0.1:1", dir.path(), {}},
                    tokens);
    session.token = QStringLiteral("bench");
    Busy busy(clock);
    Net net(session.run(), session, busy, clock, QStringLiteral("bench"));
    Root root;
    root.resize(450, 800);
    root.show();
    DesktopPlatform platform;
    Updater updater(root, platform);
    Router router(RouterParts{root, session, net, clock, platform, updater, nullptr});
    router.shell(true);

    const int runs = 500;
    std::vector<double> build_ms, paint_ms;
    const QStringList routes{"wallets", "lang", "orders", "profile"};
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        router.go(routes[i % routes.size()]);
        build_ms.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        root.grab();
        paint_ms.push_back(t.nsecsElapsed() / 1e6);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("go → built page: median %.3f ms, max %.3f ms (%d runs, titled pages)\n",
                median(build_ms), *std::max_element(build_ms.begin(), build_ms.end()), runs);
    std::printf("first paint of the window: median %.3f ms\n", median(paint_ms));
    return 0;
}
