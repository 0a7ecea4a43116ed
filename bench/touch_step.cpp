// The per-frame step of touch scrolling: heap allocations over 10 000 steps
// and the time of one step, for the three states a frame can find: nothing
// moving, a keyboard whose height flickers by a pixel or two, and a fling
// moving a page on screen. Prints figures; not part of ctest.
//
// Allocations are counted twice: the global operator new (replaced below)
// and malloc itself, which Qt's containers call directly.
#include "logic/clock.h"
#include "platform/keyboard.h"
#include "ui/style.h"
#include "ui/touch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_new{0};
std::atomic<long> g_malloc{0};
} // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);

void* malloc(size_t n) {
    g_malloc.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) {
    g_malloc.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) {
    g_malloc.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
}

// Straight to the C library, so that one allocation is counted once.
void* operator new(std::size_t n) {
    g_new.fetch_add(1, std::memory_order_relaxed);
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using zarnel::ManualClock;
using zarnel::ManualKeyboard;
using zarnel::ui::Touch;

constexpr int STEPS = 10000;
constexpr double FRAME = 1.0 / 60;

struct Tally {
    long news = 0;
    long mallocs = 0;
    long steps = 0;
    long moved = 0; // steps that moved the page
    qint64 ns = 0;
};

// One step, with the allocations and the time it took added to `t`.
void counted_step(Touch& touch, Tally& t) {
    const long n0 = g_new.load(), m0 = g_malloc.load();
    QElapsedTimer clock;
    clock.start();
    touch.step(FRAME);
    t.ns += clock.nsecsElapsed();
    t.news += g_new.load() - n0;
    t.mallocs += g_malloc.load() - m0;
    ++t.steps;
}

void report(const char* what, const Tally& t) {
    std::printf("%-30s steps %5ld (moving %5ld)  operator new %6ld  malloc %5ld  %9.1f ns/step\n",
                what, t.steps, t.moved, t.news, t.mallocs, t.steps ? double(t.ns) / t.steps : 0.0);
}

void mouse(QWindow* w, QEvent::Type type, QPointF at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    qApp->notify(w, &e);
}

// A flick of 9000 units/s, up or down; it starts a fling at the cap.
void flick(QWindow* w, ManualClock& clock, bool up) {
    const double dir = up ? -1 : 1;
    const QPointF from(360, 640);
    mouse(w, QEvent::MouseButtonPress, from);
    clock.advance(10);
    mouse(w, QEvent::MouseMove, from + QPointF(0, 13 * dir));
    clock.advance(10);
    mouse(w, QEvent::MouseMove, from + QPointF(0, 103 * dir));
    clock.advance(10);
    mouse(w, QEvent::MouseButtonRelease, from + QPointF(0, 103 * dir));
}

// Flings up and down the middle of the page until STEPS steps have run.
Tally fling_steps(Touch& touch, ManualClock& clock, QWidget& win, QScrollArea* sc, bool drawn) {
    Tally t;
    QScrollBar* bar = sc->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    for (bool up = true; t.steps < STEPS; up = !up) {
        flick(win.windowHandle(), clock, up);
        while (touch.state().fling != 0 && t.steps < STEPS) {
            const int before = bar->value();
            counted_step(touch, t);
            t.moved += bar->value() != before;
            if (drawn) QCoreApplication::processEvents();
        }
    }
    return t;
}

// Qt's own cost of moving the page one pixel, with nothing else around it.
Tally set_value_steps(QScrollArea* sc) {
    Tally t;
    QScrollBar* bar = sc->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    for (int i = 0; i < STEPS; ++i) {
        const long n0 = g_new.load(), m0 = g_malloc.load();
        QElapsedTimer clock;
        clock.start();
        bar->setValue(bar->value() + (i % 2 ? -1 : 1));
        t.ns += clock.nsecsElapsed();
        t.news += g_new.load() - n0;
        t.mallocs += g_malloc.load() - m0;
        ++t.steps;
        ++t.moved;
    }
    return t;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zarnel::ui::set_canvas_scale(1.0);

    QWidget win;
    win.resize(720, 1280);
    auto* sc = new QScrollArea(&win);
    sc->setGeometry(win.rect());
    sc->setFrameShape(QFrame::NoFrame);
    sc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sc->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    auto* tall = new QWidget;
    tall->setFixedHeight(40000);
    col->addWidget(tall);
    auto* spacer = new QWidget;
    col->addWidget(spacer);
    sc->setWidget(content);

    ManualClock clock;
    ManualKeyboard kb;
    Touch touch({clock, kb, &win, false});
    touch.install();
    touch.set_page(sc, spacer);
    win.show();
    QCoreApplication::processEvents();

    Tally idle;
    for (int i = 0; i < STEPS; ++i)
        counted_step(touch, idle);
    report("nothing moving", idle);

    kb.set_height(400);
    touch.step(FRAME); // the keyboard opens: the spacer grows, once
    QCoreApplication::processEvents();
    Tally flicker;
    const double heights[] = {401, 402, 400, 398};
    for (int i = 0; i < STEPS; ++i) {
        kb.set_height(heights[i % 4]);
        counted_step(touch, flicker);
    }
    report("keyboard flickering by 1-2 px", flicker);
    kb.set_height(0);
    touch.step(FRAME);

    // The page is drawn between frames, as in the app, outside the count.
    report("fling, page on screen", fling_steps(touch, clock, win, sc, true));
    // The same with the window hidden: Qt moves the content without
    // scheduling a repaint, which leaves the step's own work.
    win.hide();
    QCoreApplication::processEvents();
    report("fling, page not drawn", fling_steps(touch, clock, win, sc, false));
    report("for reference: setValue alone", set_value_steps(sc));
    return 0;
}
