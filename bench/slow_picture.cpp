// Slow pictures loaded as the app loads them (ui/images.h rimg through the
// image store, from the real local server) while the interface moves a bar
// every frame: the longest gap between two frames for each, against the same
// interface idle, and against the first one decoded on the interface thread
// as a floor of what a member would meet otherwise. The pictures are
// progressive JPEGs of 4 096 x 4 096: 20 000 and 100 000 scans (refused),
// and 64 scans, the most that is decoded. Prints figures; not part of ctest.
#include "frame_gaps.h"
#include "logic/clock.h"
#include "support/hostile_pictures.h"
#include "support/server_client.h"
#include "ui/builders.h"
#include "ui/images.h"
#include "ui/kit.h"
#include "ui/style.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcorotask.h>

using namespace zarnel;
using namespace zarnel::test;
using zarnel::bench::FRAME_MS;
using zarnel::bench::Frames;
using zarnel::bench::run_for;

namespace {

constexpr int IDLE_MS = 1000;
constexpr int SIDE = 4096;

QCoro::Task<> load_into(ui::Picture* pic, QString path, bool* done) {
    co_await ui::rimg(pic, path);
    *done = true;
}

struct Load {
    qint64 ms = 0;
    qint64 gap = 0;
    bool shown = false;
    bool broken = false;
};

// One picture loaded into a banner-sized picture of the window.
Load measure(Frames& window, const QString& path) {
    ui::Picture pic(&window, ui::Picture::Fit::Cover);
    pic.resize(420, 175);
    pic.show();
    run_for(100);
    window.restart();
    run_for(4 * FRAME_MS);
    bool done = false;
    QElapsedTimer t;
    t.start();
    auto task = load_into(&pic, path, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    run_for(2 * FRAME_MS); // the frame after it is in
    return {t.elapsed(), window.longest_gap_ms(), !pic.image().isNull(),
            pic.property("broken").toBool()};
}

const char* verdict(qint64 gap, qint64 idle) {
    // A frame or two of the idle interface's own irregularity, no more.
    return gap <= std::max<qint64>(2 * idle, 2 * FRAME_MS) ? "met" : "MISSED";
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::set_canvas_scale(1.0);
    DevServer server;
    if (!server.start()) return 1;
    struct Picture {
        const char* name;
        int scans;
        QString path;
    } pictures[] = {{"20 000 scans", 20000, QStringLiteral("/img/scans_20000.jpg")},
                    {"100 000 scans", 100000, QStringLiteral("/img/scans_100000.jpg")},
                    {"64 scans, the most decoded", 64, QStringLiteral("/img/scans_64.jpg")}};
    QDir().mkpath(server.stateDir() + QStringLiteral("/www/img"));
    QByteArray first;
    for (const Picture& p : pictures) {
        const QByteArray bytes = many_scan_jpeg(SIDE, p.scans);
        if (first.isEmpty()) first = bytes;
        QFile f(server.stateDir() + QStringLiteral("/www") + p.path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 1;
    }

    SystemClock clock;
    ServerClient client(server, clock, {}, server.caFile());
    ui::ImageStore store(client.session, client.net, clock);
    Frames window(400);
    ui::Kit kit({clock, nullptr, &store}, &window);
    window.show();
    run_for(300);

    window.restart();
    run_for(IDLE_MS);
    const qint64 idle_gap = window.longest_gap_ms();

    // The floor: the first picture decoded where the interface would wait for it.
    window.restart();
    run_for(4 * FRAME_MS); // frames drawn before it, so that the gap is counted
    QElapsedTimer inline_t;
    inline_t.start();
    ui::DecodeBounds unbounded;
    unbounded.jpeg_scans = 1 << 30;
    unbounded.ms = 1 << 30;
    const QImage inline_image = ui::bytes_tex(first, {}, ui::Fit::Contain, unbounded);
    const qint64 inline_ms = inline_t.elapsed();
    run_for(2 * FRAME_MS);
    const qint64 inline_gap = window.longest_gap_ms();

    std::printf("pictures: progressive JPEGs of %d x %d, loaded from the local server\n", SIDE,
                SIDE);
    std::printf("floor, idle interface: longest frame gap %lld ms (a frame every %d ms asked)\n",
                idle_gap, FRAME_MS);
    std::printf("floor, 20 000 scans decoded on the interface thread without bounds: %lld ms, "
                "longest frame gap %lld ms (%s)\n",
                inline_ms, inline_gap, inline_image.isNull() ? "refused" : "decoded");
    int missed = 0;
    for (const Picture& p : pictures) {
        const Load l = measure(window, p.path);
        const char* v = verdict(l.gap, idle_gap);
        missed += v[0] == 'M';
        std::printf("%-28s loaded in %5lld ms (%s), longest frame gap %lld ms (%.1fx idle): "
                    "%s\n",
                    p.name, l.ms,
                    l.broken  ? "refused: broken"
                    : l.shown ? "shown"
                              : "not shown",
                    l.gap, idle_gap > 0 ? double(l.gap) / idle_gap : 0.0, v);
    }
    std::printf("target: no picture holds the interface thread past two idle frame gaps: %s\n",
                missed ? "MISSED" : "met");
    return 0;
}
