// Touch scrolling, fling, cancelled presses, the keyboard spacer, keeping a
// focused field above the keyboard and reopening it after a return. Input is
// fed through the window the way the platform delivers it (touch points and
// mouse events), on a manual clock.
#include "logic/clock.h"
#include "platform/keyboard.h"
#include "ui/kit.h"
#include "ui/layers.h"
#include "ui/lazy_list.h"
#include "ui/style.h"
#include "ui/touch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>
#include <cmath>

using namespace zarnel;
using namespace zarnel::ui;

namespace {

constexpr double FRAME = 1.0 / 60;
// The figures of the behaviour, as it is defined.
constexpr double FLING_TOP = 7000; // px/s, the fastest fling
constexpr int KEYBOARD_WAIT = 350; // ms after focus or a keyboard change, the field's scroll
constexpr int ABOVE_KEYBOARD = 36; // px between a focused field and the keyboard
constexpr int ONE_FRAME = 16;      // ms, a frame at 60 a second

// How far one frame of `dt` seconds moves the page: a fling's speed in px/s
// is the distance a step of a whole second moves it (the fractions carried
// are under a pixel).
int moved_by_step(Touch& touch, QScrollBar* bar, double dt) {
    const int before = bar->value();
    touch.step(dt);
    return bar->value() - before;
}

QWidget* gap(QVBoxLayout* col, int h) {
    auto* g = new QWidget;
    g->setFixedHeight(h);
    col->addWidget(g);
    return g;
}

// A page like the frame builds: a scroll area without bar over the window,
// a column of fixed-height rows, and the keyboard spacer at its end.
struct Page {
    std::unique_ptr<QWidget> win;
    QScrollArea* sc = nullptr;
    QVBoxLayout* col = nullptr;
    QWidget* spacer = nullptr;
    QPushButton* btn = nullptr; // 400 × 200 at the top of the page
    QWidget* row = nullptr;     // the field's holder, with an eye button
    QLineEdit* field = nullptr;
    QPushButton* eye = nullptr;
    QLineEdit* low = nullptr;     // near the bottom of the visible page
    QPushButton* small = nullptr; // 40 × 40 between two labels, for the reach
    LazyList* list = nullptr;     // after the button, for the long list
    QList<int> row_presses;
    int clicks = 0;
    int small_clicks = 0;

    QScrollBar* bar() const { return sc->verticalScrollBar(); }
    int pos() const { return bar()->value(); }
    // The centre of a widget, and the point `by` px below its last row, in
    // window coordinates.
    QPointF centre(const QWidget* w) const {
        return QPointF(w->mapTo(win.get(), w->rect().center()));
    }
    QPointF below(const QWidget* w, int by) const {
        const QPoint bottom = w->mapTo(win.get(), QPoint(w->width() / 2, w->height()));
        return QPointF(bottom) + QPointF(0, by - 1);
    }
    double bottom_of(const QWidget* w) const {
        return w->mapTo(win.get(), QPoint(0, w->height())).y();
    }
};

enum class Layout { Tall, Form, Reach, List };

// Feeds one finger to the window: touch points from a touch screen, or the
// left mouse button. Whole-pixel touches go through QTest::touchEvent; the
// rest through the same entry points QTest itself uses.
class Finger {
public:
    Finger(QWidget* win, QPointingDevice* touch_device)
        : w_(win->windowHandle()), dev_(touch_device) {}
    // Presses follow each other as fast as a member taps twice: close enough
    // in time and place for the system to call the second a double click.
    void quick() { step_ms_ = 60; }

    void down(QPointF at) { send(QEventPoint::Pressed, QEvent::MouseButtonPress, at); }
    void move(QPointF at) { send(QEventPoint::Updated, QEvent::MouseMove, at); }
    void up(QPointF at) { send(QEventPoint::Released, QEvent::MouseButtonRelease, at); }

private:
    void send(QEventPoint::State s, QEvent::Type mouse_type, QPointF at) {
        if (dev_)
            touch(s, at);
        else
            mouse(mouse_type, at);
        QCoreApplication::processEvents();
    }

    void touch(QEventPoint::State s, QPointF at) {
        if (at == QPointF(at.toPoint())) {
            auto seq = QTest::touchEvent(w_, dev_);
            if (s == QEventPoint::Pressed) seq.press(0, at.toPoint(), w_);
            if (s == QEventPoint::Updated) seq.move(0, at.toPoint(), w_);
            if (s == QEventPoint::Released) seq.release(0, at.toPoint(), w_);
            return;
        }
        qt_handleTouchEvent(w_, dev_, {QEventPoint(0, s, at, w_->mapToGlobal(at))});
    }

    void mouse(QEvent::Type type, QPointF at) {
        const Qt::MouseButton button =
            type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButton(Qt::LeftButton);
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        // Far apart in time unless asked, so that two taps make no double click.
        stamp_ += step_ms_;
        qt_handleMouseEvent(w_, at, w_->mapToGlobal(at), held, button, type, Qt::NoModifier,
                            stamp_);
    }

    QWindow* w_;
    QPointingDevice* dev_;
    int step_ms_ = 10000;
    static inline int stamp_ = 1000000;
};

QPointingDevice* touch_screen() {
    static QPointingDevice* dev = QTest::createTouchDevice();
    return dev;
}

} // namespace

// Sounds a kit was asked to play, into a list.
class SoundList final : public zarnel::ui::Sound {
public:
    explicit SoundList(QStringList& out) : out_(out) {}
    void play(const QString& name) override { out_ << name; }

private:
    QStringList& out_;
};

class TestTouch : public QObject {
    Q_OBJECT
    ManualClock clock;
    ManualKeyboard kb;
    std::unique_ptr<Touch> touch;
    Page page;
    QStringList sounds;
    SoundList played{sounds};

    void build(Layout layout) {
        page = Page{};
        page.win = std::make_unique<QWidget>();
        page.win->resize(720, 1280);
        page.sc = new QScrollArea(page.win.get());
        page.sc->setGeometry(0, 0, 720, 1280);
        page.sc->setFrameShape(QFrame::NoFrame);
        page.sc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        page.sc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        page.sc->setWidgetResizable(true);
        auto* content = new QWidget;
        page.col = new QVBoxLayout(content);
        page.col->setContentsMargins(0, 0, 0, 0);
        page.col->setSpacing(0);
        gap(page.col, 300);
        page.btn = new QPushButton(QStringLiteral("Go"));
        page.btn->setFocusPolicy(Qt::NoFocus);
        page.btn->setFixedSize(400, 200);
        connect(page.btn, &QAbstractButton::clicked, this, [this] { ++page.clicks; });
        page.col->addWidget(page.btn, 0, Qt::AlignLeft);
        if (layout == Layout::Form) add_form();
        if (layout == Layout::Reach) add_small();
        if (layout == Layout::List) add_list();
        if (layout != Layout::Form) gap(page.col, 20000);
        page.spacer = new QWidget;
        page.col->addWidget(page.spacer);
        page.sc->setWidget(content);
        make_touch(page.win.get());
        touch->set_page(page.sc, page.spacer);
        page.win->show();
        page.win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.win.get()));
        settle();
    }

    // y: 500..620 the field's row, 1150..1254 the low field, 56 below it.
    void add_form() {
        page.row = new QWidget;
        page.row->setFixedSize(600, 120);
        auto* r = new QHBoxLayout(page.row);
        r->setContentsMargins(0, 8, 0, 8);
        page.field = new QLineEdit;
        page.field->setObjectName(QStringLiteral("field"));
        page.field->setFixedSize(400, 104);
        r->addWidget(page.field);
        page.eye = new QPushButton(QStringLiteral("eye"));
        page.eye->setFocusPolicy(Qt::NoFocus);
        page.eye->setFixedSize(100, 104);
        r->addWidget(page.eye);
        page.col->addWidget(page.row, 0, Qt::AlignLeft);
        gap(page.col, 530);
        page.low = new QLineEdit;
        page.low->setObjectName(QStringLiteral("low"));
        page.low->setFixedSize(400, 104);
        page.col->addWidget(page.low, 0, Qt::AlignLeft);
        gap(page.col, 56);
    }

    // y: 600..640 a row of a 200 px label, the 40 × 40 button at x 200..240
    // and another label; a field 20 px below it, at y 660..764.
    void add_small() {
        gap(page.col, 100);
        auto* row = new QWidget;
        row->setFixedSize(440, 40);
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(0);
        r->addWidget(new QLabel(QStringLiteral("# 12345")));
        page.small = new QPushButton(QStringLiteral("›"));
        page.small->setFocusPolicy(Qt::NoFocus);
        page.small->setFixedSize(40, 40);
        connect(page.small, &QAbstractButton::clicked, this, [this] { ++page.small_clicks; });
        r->addWidget(page.small);
        r->addWidget(new QLabel(QStringLiteral("+1.00")));
        page.col->addWidget(row, 0, Qt::AlignLeft);
        gap(page.col, 20);
        page.field = new QLineEdit;
        page.field->setFixedSize(400, 104);
        page.col->addWidget(page.field, 0, Qt::AlignLeft);
    }

    // 100 000 rows of 100 to 190 px, each a button that counts its presses.
    void add_list() {
        page.list = new LazyList(100000, [this](int i) {
            auto* b = new QPushButton(QStringLiteral("Row %1").arg(i));
            b->setObjectName(QStringLiteral("row_%1").arg(i));
            b->setFocusPolicy(Qt::NoFocus);
            b->setFixedHeight(100 + (i * 37) % 91);
            connect(b, &QAbstractButton::clicked, this, [this, i] { page.row_presses << i; });
            return b;
        });
        attach_list(page.col->parentWidget(), page.list);
    }

    // The touch controller reads the window height for the keyboard's scale.
    void make_touch(QWidget* win) {
        touch = std::make_unique<Touch>(TouchParts{clock, kb, win, false});
        new zarnel::ui::Kit({clock, nullptr, nullptr, &kb, &played}, win);
        touch->install();
    }

    // Moves time, then lets the tasks that waited for it go on.
    void tick(int ms) {
        clock.advance(ms);
        QCoreApplication::processEvents();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Down at `from`, then one move for each step in `moves`, `ms_per_move` apart.
    void drag(Finger& f, QPointF from, const QList<QPointF>& moves, int ms_per_move = 10) {
        f.down(from);
        QPointF at = from;
        for (const QPointF& d : moves) {
            clock.advance(ms_per_move);
            at += d;
            f.move(at);
        }
    }

    void start_fling(Finger& f, double speed_px_s) {
        const double dy = -speed_px_s / 100; // one move of 10 ms
        drag(f, QPointF(600, 700), {QPointF(0, dy < 0 ? -13 : 13), QPointF(0, dy)});
        clock.advance(10);
        f.up(QPointF(600, 700 + (dy < 0 ? -13 : 13) + dy));
    }

private slots:
    void init() {
        set_canvas_scale(1.0);
        kb.set_height(0);
        kb.opened = kb.closed = 0;
        sounds.clear();
    }
    void cleanup() {
        page = Page{};
        touch.reset();
        set_canvas_scale(1.0);
    }

    void tap_or_drag_data() {
        QTest::addColumn<bool>("by_touch");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("moved_px");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("scrolled");
        QTest::newRow("touch 12 px: tap") << true << 1.0 << 12 << 1 << 0;
        QTest::newRow("touch 13 px: scroll") << true << 1.0 << 13 << 0 << 13;
        QTest::newRow("mouse 12 px: tap") << false << 1.0 << 12 << 1 << 0;
        QTest::newRow("mouse 13 px: scroll") << false << 1.0 << 13 << 0 << 13;
        // Half a pixel per unit: 6 px are 12 units, 7 px are 14.
        QTest::newRow("small window 6 px: tap") << true << 0.5 << 6 << 1 << 0;
        QTest::newRow("small window 7 px: scroll") << true << 0.5 << 7 << 0 << 7;
    }
    void tap_or_drag() {
        QFETCH(bool, by_touch);
        QFETCH(double, scale);
        QFETCH(int, moved_px);
        build(Layout::Tall);
        set_canvas_scale(scale);
        page.bar()->setValue(100);
        Finger f(page.win.get(), by_touch ? touch_screen() : nullptr);
        const QPointF at = page.centre(page.btn);
        f.down(at);
        f.move(at - QPointF(0, moved_px));
        f.up(at - QPointF(0, moved_px));
        QTEST(page.clicks, "clicks");
        QTEST(page.pos() - 100, "scrolled");
    }

    void drag_carries_sub_pixels_data() {
        QTest::addColumn<bool>("by_touch");
        QTest::newRow("touch") << true;
        QTest::newRow("mouse") << false;
    }
    void drag_carries_sub_pixels() {
        QFETCH(bool, by_touch);
        build(Layout::Tall);
        page.bar()->setValue(1000);
        Finger f(page.win.get(), by_touch ? touch_screen() : nullptr);
        QList<QPointF> moves{QPointF(0, -13)};
        for (int i = 0; i < 12; ++i)
            moves << QPointF(0, -0.25);
        drag(f, QPointF(600, 700), moves);
        QCOMPARE(page.pos(), 1000 + 13 + 3);
        f.up(QPointF(600, 700 - 16));
    }

    void fling_start_data() {
        QTest::addColumn<double>("last_dy");
        QTest::addColumn<int>("lift_after_ms");
        QTest::addColumn<bool>("announcement");
        QTest::addColumn<int>("fling"); // px/s, as the page moves in the first second
        QTest::newRow("9000 px/s up: clamped") << -90.0 << 10 << false << int(FLING_TOP);
        QTest::newRow("9000 px/s down: clamped") << 90.0 << 10 << false << -int(FLING_TOP);
        QTest::newRow("400 px/s") << -4.0 << 10 << false << 400;
        QTest::newRow("300 px/s: none") << -3.0 << 10 << false << 0;
        QTest::newRow("lifted after 89 ms") << -20.0 << 89 << false << 2000;
        QTest::newRow("lifted after 90 ms: none") << -20.0 << 90 << false << 0;
        QTest::newRow("announcement open: none") << -90.0 << 10 << true << 0;
    }
    void fling_start() {
        QFETCH(double, last_dy);
        QFETCH(int, lift_after_ms);
        QFETCH(bool, announcement);
        build(Layout::Tall);
        touch->announce_open = [announcement] { return announcement; };
        page.bar()->setValue(10000);
        Finger f(page.win.get(), touch_screen());
        const QPointF start(600, 700);
        const QPointF cross(0, last_dy < 0 ? -13 : 13);
        drag(f, start, {cross, QPointF(0, last_dy)});
        clock.advance(lift_after_ms);
        f.up(start + cross + QPointF(0, last_dy));
        if (announcement) QCOMPARE(page.pos(), 10000); // drags leave the page alone
        QTEST(moved_by_step(*touch, page.bar(), 1.0), "fling");
    }

    // A fling through a long list: the page moves on as ever, the rows that
    // come into view are there, and a tap afterwards presses the row under
    // the finger.
    void fling_through_a_long_list() {
        build(Layout::List);
        Finger f(page.win.get(), touch_screen());
        start_fling(f, 9000);
        const int before = page.pos();
        // From 7000 px/s, e^(-3t) falls under 30 px/s within two seconds.
        for (int i = 0; i < 120; ++i)
            touch->step(FRAME);
        QCOMPARE(moved_by_step(*touch, page.bar(), 1.0), 0); // it has stopped
        settle();
        QVERIFY2(page.pos() - before > 2000, qPrintable(QString::number(page.pos() - before)));
        QVERIFY(page.list->built_rows().size() < 60);
        auto* under = qobject_cast<QPushButton*>(page.win->childAt(QPoint(360, 640)));
        QVERIFY(under);
        QVERIFY(page.list->isAncestorOf(under));
        f.down(QPointF(360, 640));
        f.up(QPointF(360, 640));
        QCOMPARE(page.row_presses.size(), 1);
        QCOMPARE(QStringLiteral("row_%1").arg(page.row_presses[0]), under->objectName());
    }

    void fling_decays_and_stops() {
        build(Layout::Tall);
        page.bar()->setValue(5000);
        Finger f(page.win.get(), touch_screen());
        start_fling(f, 9000);
        const int before = page.pos();
        // Clamped to 7000 px/s: a 60th of a second moves the page 116.7 px.
        QCOMPARE(moved_by_step(*touch, page.bar(), FRAME), 116);
        for (int i = 1; i < 60; ++i)
            touch->step(FRAME);
        const int moved = page.pos() - before;
        QVERIFY2(moved > 2200 && moved < 2300, qPrintable(QString::number(moved)));
        // After one second: e^-3 of the start speed, about 5 % (348.5 px/s).
        const int next = moved_by_step(*touch, page.bar(), 1.0);
        QVERIFY2(std::abs(next - FLING_TOP * std::exp(-3.0)) <= 1,
                 qPrintable(QString::number(next)));
        // That second took it to 17 px/s, under 30: it has ended.
        QCOMPARE(moved_by_step(*touch, page.bar(), 1.0), 0);
    }

    // A fling ends once it drops below 30 px/s: 700 px/s is at 34.9 after a
    // second and goes on, 600 px/s is at 29.9 and stops.
    void fling_ends_below_thirty_px_per_second_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("goes_on");
        QTest::newRow("700 px/s") << 700.0 << true;
        QTest::newRow("600 px/s") << 600.0 << false;
    }
    void fling_ends_below_thirty_px_per_second() {
        QFETCH(double, speed);
        QFETCH(bool, goes_on);
        build(Layout::Tall);
        page.bar()->setValue(5000);
        Finger f(page.win.get(), touch_screen());
        start_fling(f, speed);
        QCOMPARE(moved_by_step(*touch, page.bar(), 1.0), int(speed));
        const int second = moved_by_step(*touch, page.bar(), 1.0);
        if (goes_on)
            QVERIFY2(std::abs(second - speed * std::exp(-3.0)) <= 1,
                     qPrintable(QString::number(second)));
        else
            QCOMPARE(second, 0);
    }

    void fling_stops_at_page_end_data() {
        QTest::addColumn<bool>("to_end");
        QTest::newRow("bottom") << true;
        QTest::newRow("top") << false;
    }
    void fling_stops_at_page_end() {
        QFETCH(bool, to_end);
        build(Layout::Tall);
        const int end = to_end ? page.bar()->maximum() : 0;
        Finger f(page.win.get(), touch_screen());
        start_fling(f, to_end ? 9000 : -9000);
        page.bar()->setValue(to_end ? end - 100 : 100);
        touch->step(FRAME); // reaches the end on the way
        QCOMPARE(page.pos(), end);
        touch->step(FRAME); // asks for a step and gets none: the fling ends
        QCOMPARE(page.pos(), end);
        // Away from the end again, nothing moves it any more.
        page.bar()->setValue(to_end ? end - 1000 : 1000);
        QCOMPARE(moved_by_step(*touch, page.bar(), FRAME), 0);
    }

    void new_touch_stops_fling() {
        build(Layout::Tall);
        page.bar()->setValue(5000);
        Finger f(page.win.get(), touch_screen());
        start_fling(f, 5000);
        QVERIFY(moved_by_step(*touch, page.bar(), FRAME) > 0);
        f.down(QPointF(600, 900));
        const int held = page.pos();
        touch->step(FRAME);
        QCOMPARE(page.pos(), held);
        f.up(QPointF(600, 900));
    }

    void new_page_stops_fling() {
        build(Layout::Tall);
        page.bar()->setValue(5000);
        Finger f(page.win.get(), touch_screen());
        start_fling(f, 5000);
        touch->set_page(nullptr, nullptr);
        touch->set_page(page.sc, page.spacer); // and back: the old fling does not carry over
        QCOMPARE(moved_by_step(*touch, page.bar(), FRAME), 0);
    }

    // A press that slid off the button and came back after the page scrolled
    // must not fire: the drag dropped it.
    void press_that_returns_after_a_drag_does_not_fire() {
        build(Layout::Tall);
        Finger f(page.win.get(), touch_screen());
        // Sideways, so that the page stays where it is.
        const QPointF inside = page.centre(page.btn) + QPointF(page.btn->width() / 2 - 6, 0);
        f.down(inside);
        f.move(inside + QPointF(10, 0)); // off the button, still a tap
        QVERIFY(!page.btn->isDown());
        f.move(inside + QPointF(20, 0)); // a drag now
        f.move(inside);                  // back over the button
        f.up(inside);
        QCOMPARE(page.clicks, 0);
    }

    // A member who taps a button twice in quick succession means two presses.
    void two_quick_taps_are_two_clicks_data() {
        QTest::addColumn<bool>("by_touch");
        QTest::newRow("mouse") << false;
        QTest::newRow("touch") << true;
    }
    void two_quick_taps_are_two_clicks() {
        QFETCH(bool, by_touch);
        build(Layout::Tall);
        Finger f(page.win.get(), by_touch ? touch_screen() : nullptr);
        f.quick();
        const QPointF at = page.centre(page.btn);
        for (int i = 0; i < 2; ++i) {
            f.down(at);
            f.up(at);
        }
        QCOMPARE(page.clicks, 2);
        QVERIFY(!page.btn->isDown());
    }

    void wheel_still_scrolls() {
        build(Layout::Tall);
        const QPointF at = page.centre(page.btn);
        QWheelEvent wheel(at, page.win->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // As from the system: spontaneous, so it goes on from the button to the page.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(page.win->windowHandle(), &wheel);
        QVERIFY(page.pos() > 0);
    }

    // A small button reaches 96 units each way about its middle: a press
    // beside it on something that takes no presses is its own; one on a
    // field, or further away, or one that turns into a drag, is not.
    void press_beside_a_small_button_data() {
        QTest::addColumn<bool>("by_touch");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("clicks");
        for (bool by_touch : {true, false}) {
            const char* how = by_touch ? "touch" : "mouse";
            const auto row = [&](const char* name, QPoint at, int moved, int clicks) {
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(how, name)))
                    << by_touch << at << moved << clicks;
            };
            row("on it", {220, 620}, 0, 1);
            row("27 px above, on the page", {220, 573}, 0, 1);
            row("29 px above", {220, 571}, 0, 0);
            row("on the label, 27 px left", {173, 620}, 0, 1);
            row("on the label, 29 px left", {171, 620}, 0, 0);
            row("on the field below, within reach", {220, 664}, 0, 0);
            row("beside it, then a drag", {220, 573}, 20, 0);
        }
    }
    void press_beside_a_small_button() {
        QFETCH(bool, by_touch);
        QFETCH(QPoint, at);
        QFETCH(int, moved);
        QFETCH(int, clicks);
        build(Layout::Reach);
        QCOMPARE(page.small->mapTo(page.win.get(), QPoint()), QPoint(200, 600));
        Finger f(page.win.get(), by_touch ? touch_screen() : nullptr);
        f.down(at);
        if (moved) f.move(at + QPoint(0, moved));
        f.up(at + QPoint(0, moved));
        settle();
        QCOMPARE(page.small_clicks, clicks);
        QCOMPARE(page.clicks, 0);
        QVERIFY(!page.small->isDown());
    }
    void reach_stops_at_a_layer_above() {
        build(Layout::Reach);
        auto* dim = new DimLayer(0.5, page.win.get());
        dim->setGeometry(page.win->rect());
        dim->show();
        settle();
        Finger f(page.win.get(), touch_screen());
        f.down(QPointF(220, 573));
        f.up(QPointF(220, 573));
        QCOMPARE(page.small_clicks, 0);
    }

    void modal_layer_keeps_blocking() {
        build(Layout::Tall);
        auto* dim = new DimLayer(0.5, page.win.get());
        dim->setGeometry(page.win->rect());
        dim->show();
        settle();
        Finger f(page.win.get(), touch_screen());
        f.down(page.centre(page.btn));
        f.up(page.centre(page.btn));
        QCOMPARE(page.clicks, 0);
    }

    void press_sound_data() {
        QTest::addColumn<QVariant>("snd");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("played");
        QTest::newRow("untagged") << QVariant() << true << QStringList{"tap"};
        QTest::newRow("tagged") << QVariant(QStringLiteral("nav")) << true << QStringList{"nav"};
        QTest::newRow("disabled") << QVariant(QStringLiteral("nav")) << false << QStringList{};
    }
    void press_sound() {
        QFETCH(QVariant, snd);
        QFETCH(bool, enabled);
        build(Layout::Tall);
        page.btn->setProperty("snd", snd);
        page.btn->setEnabled(enabled);
        Finger f(page.win.get(), touch_screen());
        f.down(page.centre(page.btn));
        f.up(page.centre(page.btn));
        QTEST(sounds, "played");
    }

    void sound_tag_is_read_at_press_time() {
        build(Layout::Tall);
        Finger f(page.win.get(), nullptr);
        for (const QString& s : {QStringLiteral("pop"), QStringLiteral("nav")}) {
            page.btn->setProperty("snd", s);
            f.down(page.centre(page.btn));
            f.up(page.centre(page.btn));
        }
        QCOMPARE(sounds, (QStringList{"pop", "nav"}));
    }

    void tap_near_focused_field_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("focus");
        QTest::newRow("5 px below its row") << "below 5"
                                            << "field";
        QTest::newRow("20 px below its row") << "below 20"
                                             << "";
        QTest::newRow("on the eye button") << "eye"
                                           << "field";
        QTest::newRow("on a button elsewhere") << "button"
                                               << "";
        QTest::newRow("on another field") << "low"
                                          << "low";
        QTest::newRow("dragging the page") << "drag"
                                           << "field";
    }
    void tap_near_focused_field() {
        QFETCH(QString, where);
        build(Layout::Form);
        page.field->setFocus();
        QVERIFY(page.field->hasFocus());
        Finger f(page.win.get(), touch_screen());
        QPointF at;
        if (where.startsWith("below")) at = page.below(page.row, where.mid(6).toInt());
        if (where == "eye") at = page.centre(page.eye);
        if (where == "button") at = page.centre(page.btn);
        if (where == "low") at = page.centre(page.low);
        if (where == "drag") at = page.below(page.row, 20);
        f.down(at);
        if (where == "drag") f.move(at + QPointF(0, 40));
        f.up(where == "drag" ? at + QPointF(0, 40) : at);
        QWidget* fo = QApplication::focusWidget();
        QTEST(fo ? fo->objectName() : QString(), "focus");
        if (where == "below 20") QCOMPARE(kb.closed, 1);
    }

    void kb_vp_height_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("kb_px");
        QTest::addColumn<int>("window_h");
        QTest::addColumn<double>("units");
        QTest::newRow("full-size window") << 1.0 << 400.0 << 1280 << 400.0;
        QTest::newRow("half-size window") << 0.5 << 300.0 << 640 << 600.0;
        QTest::newRow("closed") << 1.0 << 0.0 << 1280 << 0.0;
        QTest::newRow("no window height") << 1.0 << 400.0 << 0 << 0.0;
    }
    void kb_vp_height() {
        QFETCH(double, scale);
        QFETCH(double, kb_px);
        QFETCH(int, window_h);
        set_canvas_scale(scale);
        QWidget win;
        win.resize(720, window_h);
        ManualKeyboard k;
        k.set_height(kb_px);
        Touch t(TouchParts{clock, k, &win, false});
        QTEST(t.kb_vp_height(), "units");
    }

    void spacer_follows_keyboard_but_not_flicker() {
        build(Layout::Form);
        page.low->setFocus();
        tick(KEYBOARD_WAIT); // the scroll for the focus itself
        const QList<QPair<double, int>> heights{{400, 400}, {401, 400}, {402, 400},
                                                {398, 400}, {403, 403}, {0, 0}};
        for (const auto& [kb_px, spacer_h] : heights) {
            kb.set_height(kb_px);
            touch->step(FRAME);
            QCOMPARE(page.spacer->maximumHeight(), spacer_h);
            if (kb_px == 401 || kb_px == 402 || kb_px == 398)
                QCOMPARE(clock.next_due_in(), -1); // no scroll queued for flicker
            clock.advance(KEYBOARD_WAIT);
        }
    }

    void keyboard_keeps_low_field_visible() {
        build(Layout::Form);
        QCOMPARE(page.bottom_of(page.low), 1254.0);
        page.low->setFocus();
        kb.set_height(500);
        touch->step(FRAME);
        settle(); // the spacer makes room
        clock.advance(KEYBOARD_WAIT - 1);
        QCOMPARE(page.pos(), 0);
        clock.advance(1);
        settle();
        QCOMPARE(page.bottom_of(page.low), 1280.0 - 500 - ABOVE_KEYBOARD);
    }

    void field_high_enough_stays() {
        build(Layout::Form);
        page.field->setFocus();
        kb.set_height(500);
        touch->step(FRAME);
        clock.advance(KEYBOARD_WAIT);
        QCOMPARE(page.pos(), 0);
    }

    void kb_restore_reopens_the_field() {
        build(Layout::Form);
        page.low->setFocus();
        touch->resume_fo = touch->focused_text_field();
        QCOMPARE(touch->resume_fo.data(), page.low);
        touch->kb_restore();
        QVERIFY(!touch->resume_fo);
        tick(KEYBOARD_WAIT - 1);
        QVERIFY(page.low->hasFocus());
        tick(1);
        QVERIFY(!page.low->hasFocus()); // released for one frame
        tick(ONE_FRAME);
        QVERIFY(page.low->hasFocus());
        QCOMPARE(kb.opened, 1);
    }

    void kb_restore_leaves_an_open_keyboard() {
        build(Layout::Form);
        page.low->setFocus();
        kb.set_height(500);
        touch->resume_fo = page.low;
        touch->kb_restore();
        tick(KEYBOARD_WAIT + ONE_FRAME);
        QVERIFY(page.low->hasFocus());
        QCOMPARE(kb.opened, 0);
    }

    void kb_restore_ignores_gone_or_unfocusable_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("page replaced") << "replaced";
        QTest::newRow("focus switched off") << "nofocus";
        QTest::newRow("disabled") << "disabled";
    }
    void kb_restore_ignores_gone_or_unfocusable() {
        QFETCH(QString, change);
        build(Layout::Form);
        page.low->setFocus();
        touch->resume_fo = page.low;
        page.low->clearFocus();
        touch->kb_restore();
        if (change == "replaced") {
            page.sc->deleteLater();
            touch->set_page(nullptr, nullptr);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (change == "nofocus") page.low->setFocusPolicy(Qt::NoFocus);
        if (change == "disabled") page.low->setEnabled(false);
        tick(KEYBOARD_WAIT + ONE_FRAME);
        QCOMPARE(kb.opened, 0);
        if (change != "replaced") QVERIFY(!page.low->hasFocus());
    }

    void frames_run_only_while_needed() {
        build(Layout::Tall);
        touch = std::make_unique<Touch>(TouchParts{clock, kb, page.win.get(), true});
        touch->install();
        touch->set_page(page.sc, page.spacer);
        page.bar()->setValue(5000);
        QVERIFY(!touch->frame_running());
        Finger f(page.win.get(), touch_screen());
        start_fling(f, 5000);
        QVERIFY(touch->frame_running());
        for (int i = 0; i < 400 && touch->frame_running(); ++i) {
            clock.advance(ONE_FRAME);
            QTest::qWait(ONE_FRAME + 4);
        }
        QVERIFY(page.pos() > 5000);
        QVERIFY(!touch->frame_running());
        kb.set_height(300); // followed for a moment, then the frames stop again
        QVERIFY(touch->frame_running());
        QTRY_VERIFY_WITH_TIMEOUT(!touch->frame_running(), 3000);
        QCOMPARE(page.spacer->height(), 300);
    }
};

QTEST_MAIN(TestTouch)
#include "test_ui_touch.moc"
