// The stale-page guard: a flow waiting for the server on a page that is
// replaced meanwhile finds its element gone and touches nothing.
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "support/app_run.h"
#include "support/await.h"
#include "ui/builders.h"
#include "ui/guard.h"

#include <QLabel>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// A screen flow as every screen writes it: build, wait, check, fill.
QCoro::Task<> fill_after_reply(PageHost& pages, Net& net, bool& filled, bool& stopped) {
    ui::Box* column = pages.screen(QStringLiteral("হোম"));
    const PageGuard guard(column);
    co_await net.api(QStringLiteral("pub"));
    if (guard.gone()) {
        stopped = true;
        co_return;
    }
    ui::tl(guard.get(), QStringLiteral("filled"));
    filled = true;
}

} // namespace

class TestGuard : public QObject {
    Q_OBJECT
    DevServer server;

private slots:
    void initTestCase() { QVERIFY(server.start()); }

    void page_replaced_during_the_wait_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("page stays") << false;
        QTest::newRow("page replaced") << true;
    }
    void page_replaced_during_the_wait() {
        QFETCH(bool, replace);
        AppRun r(server);
        r.start();
        QVERIFY(r.rested());
        server.fault(QStringLiteral("pub"), QStringLiteral("delay"), {{"ms", 300}, {"count", 1}});
        bool filled = false, stopped = false;
        auto flow = fill_after_reply(r.app->pages(), r.app->net(), filled, stopped);
        if (replace) r.app->nav().shell(false); // e.g. signed out meanwhile
        QTRY_VERIFY(filled || stopped);
        QCOMPARE(filled, !replace);
        QCOMPARE(stopped, replace);
    }

    // A reply handled in the same pass of the event loop as the replacement,
    // before the old page is deleted, still finds its page gone.
    void replaced_but_not_yet_deleted_data() {
        QTest::addColumn<bool>("frame");
        QTest::newRow("new page") << false;
        QTest::newRow("frame rebuilt") << true;
    }
    void replaced_but_not_yet_deleted() {
        QFETCH(bool, frame);
        AppRun r(server);
        r.start();
        QVERIFY(r.rested());
        ui::Box* column = r.app->pages().screen(QStringLiteral("হোম"));
        const PageGuard guard(column);
        QVERIFY(!guard.gone());
        if (frame)
            r.app->nav().shell(false);
        else
            r.app->pages().screen(QStringLiteral("হোম"));
        QVERIFY(guard.get()); // deleted only when the event loop gets there
        QVERIFY(guard.gone());
    }
};

QTEST_MAIN(TestGuard)
#include "test_ui_guard.moc"
