// Nothing ticks for what is not on screen: with the window minimized (as the
// app in the background is) the home banners stand still, a loading
// placeholder stops pulsing and the order page's countdown stops; shown
// again, each goes on. The real app against the local server, on the manual
// clock.
#include "shell/navigator.h"
#include "shell/root.h"
#include "support/app_run.h"
#include "ui/builders.h"
#include "ui/style.h"

#include <QAbstractAnimation>
#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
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

// A signed-in member's app resting on home. Its clock starts at the real
// time, which the server's answers say too.
struct SignedIn {
    explicit SignedIn(DevServer& server)
        : r(server, nullptr, double(QDateTime::currentSecsSinceEpoch())) {
        static int n = 0;
        r.memory.value = member_token(server, QStringLiteral("idle%1@zarnel.test").arg(++n));
        r.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
        r.start();
    }
    bool ready() {
        return r.rested() && wait_real([this] { return r.app->net().in_flight() == 0; });
    }
    template <class W = QWidget> W* part(const QString& name) {
        QWidget* page = r.app->root().page();
        return page ? page->findChild<W*>(name) : nullptr;
    }
    QString text(const QString& name) {
        auto* l = part<QLabel>(name);
        return l ? l->text() : QStringLiteral("<none>");
    }
    // As the window system minimizes and restores the window; the events run.
    void minimize() {
        r.app->root().showMinimized();
        QCoreApplication::processEvents();
    }
    void restore() {
        r.app->root().showNormal();
        QCoreApplication::processEvents();
    }
    AppRun r;
};

} // namespace

class TestIdle : public QObject {
    Q_OBJECT
    DevServer server;

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void init() { server.resetBetweenTests(); }

    void banners_stand_still_while_hidden() {
        QJsonArray items;
        for (const char* t : {"B0", "B1", "B2"})
            items.append(banner_item(QString::fromLatin1(t)));
        server.setState({{QStringLiteral("pub"),
                          QJsonObject{{QStringLiteral("brand"),
                                       QJsonObject{{QStringLiteral("banners"), items}}}}}});
        SignedIn s(server);
        QVERIFY(s.ready());
        s.r.app->nav().go(QStringLiteral("home"));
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
        QWidget window;
        window.resize(450, 800);
        ui::Box* col = ui::vb(&window);
        ui::Box* block = ui::skeleton(col);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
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

    void the_countdown_stops_while_hidden() {
        SignedIn s(server);
        QVERIFY(s.ready());
        s.r.app->nav().go(QStringLiteral("task"), task_record(s.r.clock.unix_now()));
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
