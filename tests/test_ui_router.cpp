// The frame and the navigator in the real app: tab highlight, the back button,
// side margins, restoring the last page and links.
#include "logic/nav.h"
#include "shell/navigator.h"
#include "shell/update.h"
#include "support/app_run.h"
#include "support/await.h"
#include "ui/box.h"
#include "ui/style.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

const QByteArray kCachedConfig = R"({"coin":"ZRC"})";

QColor pill_of(Root& root, const QString& tab) {
    auto* b = root.findChild<QWidget*>(QStringLiteral("tab:") + tab);
    auto* pill = b ? b->findChild<ui::Panel*>() : nullptr;
    return pill ? pill->box().bg : QColor();
}

int toasts(Root& root) {
    return root.findChildren<QWidget*>(QStringLiteral("toast")).size();
}

} // namespace

class TestNavigator : public QObject {
    Q_OBJECT
    DevServer server;

    QString token_for(const QString& email) { return member_token(server, email); }
    // A signed-in app resting on home.
    void signed_in(AppRun& r, const QString& email) {
        r.write_file(QStringLiteral("pub.json"), kCachedConfig);
        r.memory.value = token_for(email);
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.result(), Launch::Result::Ok);
    }

private slots:
    void initTestCase() { QVERIFY(server.start()); }

    void every_route_builds_its_page_and_lights_its_tab_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("lit");
        for (const char* r : {"home", "buy", "missions"})
            QTest::newRow(r) << r << "home";
        QTest::newRow("orders") << "orders"
                                << "orders";
        for (const char* r : {"team", "members", "bizcard"})
            QTest::newRow(r) << r << "team";
        for (const char* r :
             {"profile",  "wallets", "addw",     "pin",  "ledger",  "notifs",  "pass",
              "referrer", "phone",   "tg",       "totp", "devices", "support", "tickets",
              "tnew",     "faq",     "articles", "lang", "freeze",  "avatar"})
            QTest::newRow(r) << r << "profile";
    }
    void every_route_builds_its_page_and_lights_its_tab() {
        QFETCH(QString, route);
        QFETCH(QString, lit);
        AppRun r(server);
        signed_in(r, QStringLiteral("routes-") + route + "@zarnel.test");
        r.app->nav().go(route);
        QCOMPARE(r.page(), route);
        QVERIFY(r.app->root().page()->findChild<QLabel*>());
        for (const char* tab : {"home", "orders", "team", "profile"})
            QCOMPARE(pill_of(r.app->root(), tab), tab == lit ? ui::YL : ui::CLR);
        // Visual tour: leave the page up long enough to be saved.
        if (!qEnvironmentVariableIsEmpty("ZARNEL_SHOTS")) QTest::qWait(500);
    }

    void back_button_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("after");
        QTest::newRow("back route") << "lang"
                                    << "profile";
        QTest::newRow("no back route") << "orders"
                                       << "home";
        QTest::newRow("tab page") << "profile"
                                  << "home";
    }
    void back_button() {
        QFETCH(QString, route);
        QFETCH(QString, after);
        AppRun r(server);
        signed_in(r, QStringLiteral("back-") + route + "@zarnel.test");
        r.app->nav().go(route);
        emit r.app->root().back_pressed();
        QCOMPARE(r.page(), after);
    }

    void back_from_a_sign_in_subpage_opens_sign_in() {
        AppRun r(server);
        r.start();
        QVERIFY(r.rested());
        r.app->pages().screen(QStringLiteral("নিবন্ধন"), QStringLiteral("login"));
        emit r.app->root().back_pressed();
        QCOMPARE(r.page(), QStringLiteral("login"));
    }

    void back_with_a_focused_field_only_closes_the_keyboard() {
        AppRun r(server);
        r.start();
        QVERIFY(r.rested());
        QApplication::setActiveWindow(&r.app->root());
        auto* email = r.app->root().page()->findChild<QLineEdit*>(QStringLiteral("email"));
        email->setFocus();
        QTRY_VERIFY(email->hasFocus());
        emit r.app->root().back_pressed();
        QVERIFY(!email->hasFocus());
        QCOMPARE(r.page(), QStringLiteral("login"));
        QCOMPARE(toasts(r.app->root()), 0);
    }

    void two_back_presses_leave_data() {
        QTest::addColumn<int>("apart_ms");
        QTest::addColumn<bool>("quits");
        QTest::newRow("1.5 s") << 1500 << true;
        QTest::newRow("2.5 s") << 2500 << false;
    }
    void two_back_presses_leave() {
        QFETCH(int, apart_ms);
        QFETCH(bool, quits);
        AppRun r(server);
        signed_in(r, QStringLiteral("exit%1@zarnel.test").arg(apart_ms));
        emit r.app->root().back_pressed();
        QCOMPARE(toasts(r.app->root()), 1);
        r.clock.advance(apart_ms);
        emit r.app->root().back_pressed();
        QCOMPARE(r.platform.quits, quits ? 1 : 0);
        QCOMPARE(toasts(r.app->root()), quits ? 1 : 2);
    }

    void back_is_ignored_under_the_update_overlay() {
        AppRun r(server);
        signed_in(r, QStringLiteral("upd-back@zarnel.test"));
        r.app->nav().go(QStringLiteral("lang"));
        r.app->updater().show_update({{"url", "https://x.test"}});
        emit r.app->root().back_pressed();
        QCOMPARE(r.page(), QStringLiteral("lang"));
        // A frame rebuild keeps the overlay on top.
        r.app->nav().shell(true);
        r.app->nav().go(QStringLiteral("home"));
        const QObjectList kids = r.app->root().children();
        QWidget* top = nullptr;
        for (QObject* o : kids)
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible()) top = w;
        QCOMPARE(top, r.app->updater().overlay());
    }

    void side_margin_follows_the_canvas_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("margin");
        QTest::newRow("portrait, 720 wide") << QSize(360, 640) << 32;
        QTest::newRow("1000 wide") << QSize(1000, 1280) << 110;
        QTest::newRow("1600 wide") << QSize(1600, 1280) << 410;
    }
    void side_margin_follows_the_canvas() {
        QFETCH(QSize, window);
        QFETCH(int, margin);
        AppRun r(server);
        signed_in(r, QStringLiteral("margin%1@zarnel.test").arg(window.width()));
        r.app->root().resize(window);
        QTest::qWait(20);
        QCOMPARE(r.app->pages().side_margin(), margin);
    }

    void restoring_the_last_page_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("age_h");
        QTest::addColumn<QString>("page");
        QTest::newRow("wallets after 11 h") << "wallets" << 11.0 << "wallets";
        QTest::newRow("wallets after 13 h") << "wallets" << 13.0 << "home";
        QTest::newRow("password page") << "pass" << 1.0 << "home";
        QTest::newRow("unknown route") << "nowhere" << 1.0 << "home";
        QTest::newRow("order that is gone") << "task" << 1.0 << "home";
    }
    void restoring_the_last_page() {
        QFETCH(QString, name);
        QFETCH(double, age_h);
        QFETCH(QString, page);
        AppRun r(server);
        r.write_file(QStringLiteral("pub.json"), kCachedConfig);
        r.memory.value =
            token_for(QStringLiteral("restore-") + QString::number(age_h) + name + "@zarnel.test");
        nav::write_nav(r.dir.filePath(QStringLiteral("nav.cfg")),
                       {name, QStringLiteral("77"), r.clock.unix_now() - age_h * 3600, 0});
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.page(), page);
    }

    void going_saves_the_route_while_signed_in() {
        AppRun r(server);
        signed_in(r, QStringLiteral("save@zarnel.test"));
        r.app->nav().go(QStringLiteral("ledger"));
        const auto e = nav::read_nav(r.dir.filePath(QStringLiteral("nav.cfg")));
        QVERIFY(e);
        QCOMPARE(e->name, QStringLiteral("ledger"));
        QCOMPARE(e->t, r.clock.unix_now());
    }

    void links_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("opened");
        QTest::newRow("in-app route") << "missions"
                                      << "missions"
                                      << "";
        QTest::newRow("not a link route") << "pin"
                                          << "home"
                                          << "";
        QTest::newRow("outside") << "https://example.test/promo"
                                 << "home"
                                 << "https://example.test/promo";
        QTest::newRow("empty") << ""
                               << "home"
                               << "";
    }
    void links() {
        QFETCH(QString, link);
        QFETCH(QString, page);
        QFETCH(QString, opened);
        AppRun r(server);
        signed_in(r, QStringLiteral("link-") + QString::number(qHash(link)) + "@zarnel.test");
        r.app->nav().open_link(link);
        QCOMPARE(r.page(), page);
        QCOMPARE(r.platform.opened.join(','), opened);
    }
};

QTEST_MAIN(TestNavigator)
#include "test_ui_router.moc"
