#pragma once
// A window whose bar moves a step at every frame and notes when it painted:
// the longest gap between two frames while some work runs says how long the
// interface stood still. Shared by the benchmarks that measure that.
#include "ui/builders.h"
#include "ui/style.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace zarnel::bench {

inline constexpr int FRAME_MS = 16;

class Frames final : public QWidget {
public:
    explicit Frames(int height = 200) {
        resize(450, height);
        auto* col = new QVBoxLayout(this);
        bar_ = ui::thin_bar(this, 0, 1, ui::GR, 16);
        col->addWidget(bar_);
        tick_.setInterval(FRAME_MS);
        connect(&tick_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % 100;
            bar_->set(step_ / 100.0, 1.0);
            update();
        });
        tick_.start();
        clock_.start();
    }
    void restart() {
        longest_ = 0;
        frames_ = 0;
        last_ = -1;
    }
    qint64 longest_gap_ms() const { return longest_; }
    int frames() const { return frames_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const qint64 now = clock_.elapsed();
        if (last_ >= 0) longest_ = std::max(longest_, now - last_);
        last_ = now;
        ++frames_;
    }

private:
    ui::ThinBar* bar_;
    QTimer tick_;
    QElapsedTimer clock_;
    int step_ = 0;
    qint64 last_ = -1;
    qint64 longest_ = 0;
    int frames_ = 0;
};

// Lets events run for `ms` of real time.
inline void run_for(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace zarnel::bench
