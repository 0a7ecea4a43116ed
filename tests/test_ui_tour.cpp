// The signed-out pages and the language sheet in both languages, with the
// demo's sign-up bonus. With ZARNEL_SHOTS set, each stays up long enough to
// be saved for the visual tour.
#include "i18n/lang.h"
#include "shell/navigator.h"
#include "support/app_run.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLineEdit>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

class TestTour : public QObject {
    Q_OBJECT
    DevServer server;

    static void linger() {
        if (!qEnvironmentVariableIsEmpty("ZARNEL_SHOTS")) QTest::qWait(450);
    }

private slots:
    void initTestCase() { QVERIFY(server.start(true, true)); }

    void signed_out_pages_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    void signed_out_pages() {
        QFETCH(QString, lang);
        AppRun r(server);
        r.write_file(QStringLiteral("s.cfg"),
                     QStringLiteral("[a]\nlang=\"%1\"\nref_done=true\n").arg(lang).toUtf8());
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.page(), QStringLiteral("login"));
        linger();
        r.app->nav().go(QStringLiteral("register"));
        QCOMPARE(r.page(), QStringLiteral("register"));
        linger();
        // The two-factor step, reached by signing in as the member who has codes on.
        r.app->nav().go(QStringLiteral("login"));
        linger();
        QWidget* page = r.app->root().page();
        page->findChild<QLineEdit*>(QStringLiteral("email"))->setText("secure@zarnel.test");
        page->findChild<QLineEdit*>(QStringLiteral("password"))->setText("Secure1234");
        page->findChild<QAbstractButton*>(QStringLiteral("login_btn"))->click();
        QVERIFY(r.settle([&] { return r.page() == QLatin1String("login_2fa"); }));
        linger();
        r.app->root().page()->findChild<QAbstractButton*>(QStringLiteral("lang_btn"))->click();
        QVERIFY(r.app->root().findChild<QWidget*>(QStringLiteral("lang_sheet")));
        linger();
    }

    // The demo member's order pages: the marketplace with an order in
    // progress, that order's page, both history tabs, one order's details and
    // the ledger. The clock starts at the real time, so the countdown runs.
    void order_pages_data() { signed_out_pages_data(); }
    void order_pages() {
        QFETCH(QString, lang);
        AppRun r(server, nullptr, double(QDateTime::currentSecsSinceEpoch()));
        const QJsonObject login = server.api(
            QStringLiteral("login"), {{QStringLiteral("email"), QStringLiteral("demo@zarnel.test")},
                                      {QStringLiteral("password"), QStringLiteral("Demo1234")}});
        r.memory.value = login.value(QStringLiteral("token")).toString();
        r.write_file(QStringLiteral("s.cfg"), member_cfg(lang));
        r.start();
        QVERIFY(r.rested());
        auto page = [&r] { return r.app->root().page(); };
        r.app->nav().go(QStringLiteral("buy"));
        QVERIFY(r.settle([&] { return button_for(page(), QStringLiteral("চালিয়ে যান")); }));
        linger();
        button_for(page(), QStringLiteral("চালিয়ে যান"))->click();
        QCOMPARE(r.page(), QStringLiteral("task"));
        linger();
        // The third order in progress waits for an administrator.
        r.app->nav().go(QStringLiteral("buy"));
        QVERIFY(r.settle([&] { return button_for(page(), QStringLiteral("চালিয়ে যান"), 2); }));
        button_for(page(), QStringLiteral("চালিয়ে যান"), 2)->click();
        QVERIFY(page()->findChild<QWidget*>(QStringLiteral("waiting_card")));
        linger();
        for (int tab : {1, 0}) {
            r.app->nav().go(QStringLiteral("orders"), tab);
            QVERIFY(r.settle([&] { return button_for(page(), QStringLiteral("বিস্তারিত ›")); }));
            linger();
        }
        // The failed order of the demo history: its reason and last error.
        for (QWidget* card : page()->findChildren<QWidget*>(QStringLiteral("order_card"))) {
            if (!card->findChild<QWidget*>(QStringLiteral("order_reason"))) continue;
            card->findChild<QAbstractButton*>(QStringLiteral("details_btn"))->click();
            break;
        }
        QCOMPARE(r.page(), QStringLiteral("order_detail"));
        linger();
        r.app->nav().go(QStringLiteral("ledger"));
        QVERIFY(r.settle([&] {
            return page() && !page()->findChild<QWidget*>(QStringLiteral("skeleton")) &&
                   page()->findChild<QWidget*>(QStringLiteral("ledger_row"));
        }));
        linger();
    }
};

QTEST_MAIN(TestTour)
#include "test_ui_tour.moc"
