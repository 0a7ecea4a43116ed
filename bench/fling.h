#pragma once
// A page flung at full speed from where it stands to its end: each frame
// moves it as far as a fling at its top speed moves it in one frame, then
// runs what the event loop runs before the next frame (the layouts and the
// paint of what changed, into the window's backing store). Shared by the
// benchmarks of long pages.
#include "ui/style.h"
#include "ui/touch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <vector>

namespace zarnel::bench {

struct FlingFrames {
    std::vector<double> ms; // each frame's time
    bool reached_end = false;

    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    int over(double budget) const {
        return int(std::count_if(ms.begin(), ms.end(), [budget](double f) { return f > budget; }));
    }
};

inline FlingFrames fling_to_end(QScrollBar* bar) {
    FlingFrames f;
    const int step = std::max(1, int(ui::FLING_MAX * ui::canvas_scale() / 60));
    for (int guard = 0; guard < 10'000'000; ++guard) {
        const int before = bar->value();
        QElapsedTimer t;
        t.start();
        bar->setValue(before + step);
        QCoreApplication::sendPostedEvents();
        f.ms.push_back(t.nsecsElapsed() / 1e6);
        // The page grows while rows below the view are measured: the end is where a frame no
        // longer moves it.
        if (bar->value() == before) break;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    f.reached_end = bar->value() == bar->maximum();
    return f;
}

} // namespace zarnel::bench
