// Time from `go` to a built page, and to its first paint, for the title-only
// page the navigator builds for a route without a screen. Prints figures; not
// a test.
#include "shell_rig.h"
#include "ui/style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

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
    bench::ShellRig rig;

    const int runs = 500;
    std::vector<double> build_ms, paint_ms;
    const QStringList routes{"wallets", "lang", "orders", "profile"};
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        rig.nav.go(routes[i % routes.size()]);
        build_ms.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        rig.root.grab();
        paint_ms.push_back(t.nsecsElapsed() / 1e6);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("go → built page: median %.3f ms, max %.3f ms (%d runs, titled pages)\n",
                median(build_ms), *std::max_element(build_ms.begin(), build_ms.end()), runs);
    std::printf("first paint of the window: median %.3f ms\n", median(paint_ms));
    return 0;
}
