// Nothing ticks for what is not on screen: with the window minimized (as the
// app in the background is) the home banners stand still, a loading
// placeholder stops pulsing and the order page's countdown stops; shown
// again, each goes on. A page that is left takes its timers with it (the
// banner carousel, the countdown and its status poll), and a spinner that is
// hidden stops turning. The real app against the local server, on the manual
// clock.
#include "shell/navigator.h"
#include "shell/root.h"
#include "support/member.h"
#include "ui/builders.h"
#include "ui/spinner.h"
#include "ui/style.h"

#include <QAbstractAnimation>
#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

QJsonObject banner_item(const QString& title) {
    return {{QStringLiteral("title"), title},
            {QStringLiteral("sub"), title},
            {QStringLiteral("link"), QString()}};
}

// An order in progress, taken just now for 30 minutes.
QJsonObject task_record(double taken_at) {
    return {{"id", "7"},           {"method", "bkash"},        {"amount", 120}, {"reward", 2.4},
            {"status", "pending"}, {"address", "01712345678"}, {"note", ""},    {"minutes", 30},
            {"chk_msg", ""},       {"taken_at", taken_at}};
}

QJsonArray three_banners() {
    QJsonArray items;
    for (const char* t : {"B0", "B1", "B2"})
        items.append(banner_item(QString::fromLatin1(t)));
    return items;
}

// Counts the frames of Qt's animations: every running animation (a turning
// spinner, a pulse, a fade) is driven by one timer, whose events land here.
class AnimationFrames : public QObject {
public:
    AnimationFrames() { qApp->installEventFilter(this); }
    int frames = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Timer &&
            QByteArray(o->metaObject()->className()).contains("AnimationDriver"))
            ++frames;
        return false;
    }
};

// A signed-in member's app resting on home. Its clock starts at the real
// time, which the server's answers say too.
// A window of its own holding one column, for a part tried alone.
struct LoneColumn {
    QWidget window;
    ui::Box* col = ui::vb(&window);
    LoneColumn() { window.resize(450, 800); }
    bool show() {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

struct SignedIn : MemberApp {
    explicit SignedIn(DevServer& server)
        : MemberApp(server, {.name = QStringLiteral("idle"),
                             .unix_start = double(QDateTime::currentSecsSinceEpoch())}) {}
    bool ready() { return MemberApp::ready({}); }
    template <class W = QWidget> W* part(const QString& name) { return find<W>(name); }
    // As the window system minimizes and restores the window; the events run.
    void minimize() {
        r.app->root().showMinimized();
        QCoreApplication::processEvents();
    }
    void restore() {
        r.app->root().showNormal();
        QCoreApplication::processEvents();
    }
};

} // namespace

class TestIdle : public QObject {
    Q_OBJECT
    DevServer server;

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void init() { server.resetBetweenTests(); }

    void banners_stand_still_while_hidden() {
        server.setState(
            {{QStringLiteral("pub"),
              QJsonObject{{QStringLiteral("brand"),
                           QJsonObject{{QStringLiteral("banners"), three_banners()}}}}}});
        SignedIn s(server);
        QVERIFY(s.ready());
        s.r.app->nav().go(nav::routes::home);
        QCoreApplication::processEvents();
        QCOMPARE(s.text(QStringLiteral("banner_title")), QStringLiteral("B0"));
        s.minimize();
        s.r.clock.advance(12000);
        QCOMPARE(s.text(QStringLiteral("banner_title")), QStringLiteral("B0"));
        // Shown again, it moves on a full step later.
        s.restore();
        s.r.clock.advance(3900);
        QCOMPARE(s.text(QStringLiteral("banner_title")), QStringLiteral("B0"));
        s.r.clock.advance(100);
        QCOMPARE(s.text(QStringLiteral("banner_title")), QStringLiteral("B1"));
        s.r.clock.advance(4000);
        QCOMPARE(s.text(QStringLiteral("banner_title")), QStringLiteral("B2"));
    }

    void a_placeholder_stops_pulsing_while_hidden() {
        LoneColumn c;
        ui::Box* block = ui::skeleton(c.col);
        QVERIFY(c.show());
        QWidget& window = c.window;
        auto* pulse = block->findChild<QAbstractAnimation*>(QStringLiteral("pulse"));
        QVERIFY(pulse);
        QCOMPARE(pulse->state(), QAbstractAnimation::Running);
        window.showMinimized();
        QCoreApplication::processEvents();
        QCOMPARE(pulse->state(), QAbstractAnimation::Paused);
        window.showNormal();
        QCoreApplication::processEvents();
        QCOMPARE(pulse->state(), QAbstractAnimation::Running);
    }

    // Left for a page without timers of its own, the page goes and its timed
    // part with it: nothing of it is left for the clock to call.
    void timed_parts_go_with_their_page_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("part");
        QTest::newRow("home's banner carousel") << "home"
                                                << "banner";
        QTest::newRow("the order's countdown") << "task"
                                               << "count_timer";
    }
    void timed_parts_go_with_their_page() {
        QFETCH(QString, route);
        QFETCH(QString, part);
        server.setState(
            {{QStringLiteral("pub"),
              QJsonObject{{QStringLiteral("brand"),
                           QJsonObject{{QStringLiteral("banners"), three_banners()}}}}}});
        SignedIn s(server);
        QVERIFY(s.ready());
        const QJsonValue arg = route == QLatin1String("task")
                                   ? QJsonValue(task_record(s.r.clock.unix_now()))
                                   : QJsonValue();
        open_page(s.r.app->nav(), route, arg);
        QCoreApplication::processEvents();
        const QPointer<QObject> timed = s.part<QObject>(part);
        QVERIFY(timed);
        s.r.clock.advance(4000); // it ticks while its page is there
        s.r.app->nav().go(nav::routes::profile);
        QVERIFY(wait_real([&] { return timed.isNull(); }));
        QCOMPARE(s.r.page(), QStringLiteral("profile"));
        // A minute on: what is on screen is unchanged and nothing of the old page came back.
        s.r.clock.advance(60000);
        QCOMPARE(s.r.page(), QStringLiteral("profile"));
        QVERIFY(!s.part<QObject>(part));
    }

    void a_hidden_spinner_stops_turning() {
        LoneColumn c;
        ui::Spinner* spin = ui::spinner(c.col);
        QVERIFY(c.show());
        AnimationFrames turning;
        QVERIFY(wait_real([&] { return turning.frames > 0; }, 5000));
        spin->hide();
        QCoreApplication::processEvents();
        AnimationFrames hidden;
        QTest::qWait(300); // well over ten frames of a running animation
        QCOMPARE(hidden.frames, 0);
        // Shown again, it turns again.
        spin->show();
        QVERIFY(wait_real([&] { return hidden.frames > 0; }, 5000));
    }

    void the_countdown_stops_while_hidden() {
        SignedIn s(server);
        QVERIFY(s.ready());
        open_page(s.r.app->nav(), QStringLiteral("task"), task_record(s.r.clock.unix_now()));
        QCoreApplication::processEvents();
        auto* timer = s.part<QObject>(QStringLiteral("count_timer"));
        QVERIFY(timer);
        QVERIFY(timer->property("running").toBool());
        s.minimize();
        QVERIFY(!timer->property("running").toBool());
        const QString shown = s.text(QStringLiteral("countdown"));
        s.r.clock.advance(5000);
        QCOMPARE(s.text(QStringLiteral("countdown")), shown);
        // Shown again, it shows the time left at once and ticks on.
        s.restore();
        QVERIFY(timer->property("running").toBool());
        QVERIFY(s.text(QStringLiteral("countdown")) != shown);
    }
};

QTEST_MAIN(TestIdle)
#include "test_ui_idle.moc"
