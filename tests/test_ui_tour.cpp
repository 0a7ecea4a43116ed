// The tour of every page and overlay, in both languages, against the demo
// server: the signed-out pages and the language sheet, home, the order pages,
// the wallet pages, every route of the route table, the offline page and the
// busy and forced-update overlays. Every page is checked as a screen reader
// meets it (tests/support/access_check.h). With ZARNEL_SHOTS set, each stays
// up long enough to be saved for the visual tour.
#include "i18n/lang.h"
#include "logic/nav.h"
#include "shell/navigator.h"
#include "shell/update.h"
#include "support/access_check.h"
#include "support/app_run.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLineEdit>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

const QString kDemo = QStringLiteral("demo@zarnel.test");

} // namespace

class TestTour : public QObject {
    Q_OBJECT
    DevServer server;

    QString token_of(const QString& email, const QString& password, const QString& code = {}) {
        QJsonObject fields{{QStringLiteral("email"), email},
                           {QStringLiteral("password"), password}};
        if (!code.isEmpty()) fields.insert(QStringLiteral("code"), code);
        return server.api(QStringLiteral("login"), fields)
            .value(QStringLiteral("token"))
            .toString();
    }
    QString demo_token() { return token_of(kDemo, QStringLiteral("Demo1234")); }
    // The demo member (or the one of `token`) signed in, in `lang`, resting
    // on home; every page it completes from here on is checked for screen
    // readers.
    std::unique_ptr<AccessWatch> start_signed_in(AppRun& r, const QString& lang,
                                                 const QString& token = {}) {
        r.memory.value = token.isEmpty() ? demo_token() : token;
        r.write_file(QStringLiteral("s.cfg"), member_cfg(lang));
        r.start();
        auto watch = std::make_unique<AccessWatch>(r.app->kit(), &r.app->root());
        [&] { QVERIFY(r.rested()); }();
        return watch;
    }
    QWidget* page(AppRun& r) { return r.app->root().page(); }
    bool filled(AppRun& r, const QString& name) {
        return r.settle([&] {
            return r.page() == name && !page(r)->findChild<QWidget*>(QStringLiteral("skeleton"));
        });
    }

private slots:
    void initTestCase() { QVERIFY(server.start(true, true)); }

    void languages_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }

    void signed_out_pages_data() { languages_data(); }
    void signed_out_pages() {
        QFETCH(QString, lang);
        AppRun r(server);
        r.write_file(QStringLiteral("s.cfg"),
                     QStringLiteral("[a]\nlang=\"%1\"\nref_done=true\n").arg(lang).toUtf8());
        r.start();
        AccessWatch watch(r.app->kit(), &r.app->root());
        QVERIFY(r.rested());
        QCOMPARE(r.page(), QStringLiteral("login"));
        r.linger();
        r.app->nav().go(QStringLiteral("register"));
        QCOMPARE(r.page(), QStringLiteral("register"));
        r.linger();
        // The two-factor step, reached by signing in as the member who has codes on.
        r.app->nav().go(QStringLiteral("login"));
        r.linger();
        page(r)->findChild<QLineEdit*>(QStringLiteral("email"))->setText("secure@zarnel.test");
        page(r)->findChild<QLineEdit*>(QStringLiteral("password"))->setText("Secure1234");
        page(r)->findChild<QAbstractButton*>(QStringLiteral("login_btn"))->click();
        QVERIFY(r.settle([&] { return r.page() == QLatin1String("login_2fa"); }));
        r.linger();
        page(r)->findChild<QAbstractButton*>(QStringLiteral("lang_btn"))->click();
        QVERIFY(r.app->root().findChild<QWidget*>(QStringLiteral("lang_sheet")));
        r.linger();
        watch.verify();
    }

    // The demo member's order pages: the marketplace with an order in
    // progress, that order's page, both history tabs, one order's details and
    // the ledger. The clock starts at the real time, so the countdown runs.
    void order_pages_data() { languages_data(); }
    void order_pages() {
        QFETCH(QString, lang);
        AppRun r(server, nullptr, double(QDateTime::currentSecsSinceEpoch()));
        const auto watch = start_signed_in(r, lang);
        QVERIFY(filled(r, QStringLiteral("home")));
        r.linger();
        r.app->nav().go(QStringLiteral("buy"));
        QVERIFY(r.settle([&] { return button_for(page(r), QStringLiteral("চালিয়ে যান")); }));
        r.linger();
        button_for(page(r), QStringLiteral("চালিয়ে যান"))->click();
        QCOMPARE(r.page(), QStringLiteral("task"));
        r.linger();
        // The third order in progress waits for an administrator.
        r.app->nav().go(QStringLiteral("buy"));
        QVERIFY(r.settle([&] { return button_for(page(r), QStringLiteral("চালিয়ে যান"), 2); }));
        button_for(page(r), QStringLiteral("চালিয়ে যান"), 2)->click();
        QVERIFY(page(r)->findChild<QWidget*>(QStringLiteral("waiting_card")));
        r.linger();
        for (int tab : {1, 0}) {
            r.app->nav().go(QStringLiteral("orders"), tab);
            QVERIFY(r.settle([&] { return button_for(page(r), QStringLiteral("বিস্তারিত ›")); }));
            r.linger();
        }
        // The failed order of the demo history: its reason and last error.
        for (QWidget* card : page(r)->findChildren<QWidget*>(QStringLiteral("order_card"))) {
            if (!card->findChild<QWidget*>(QStringLiteral("order_reason"))) continue;
            card->findChild<QAbstractButton*>(QStringLiteral("details_btn"))->click();
            break;
        }
        QCOMPARE(r.page(), QStringLiteral("order_detail"));
        r.linger();
        r.app->nav().go(QStringLiteral("ledger"));
        QVERIFY(r.settle([&] {
            return page(r) && !page(r)->findChild<QWidget*>(QStringLiteral("skeleton")) &&
                   page(r)->findChild<QWidget*>(QStringLiteral("ledger_row"));
        }));
        r.linger();
        watch->verify();
    }

    // The wallet list, the add form and the PIN page that deletes one.
    void wallet_pages_data() { languages_data(); }
    void wallet_pages() {
        QFETCH(QString, lang);
        AppRun r(server);
        const auto watch = start_signed_in(r, lang);
        r.app->nav().go(QStringLiteral("wallets"));
        r.linger();
        r.app->nav().go(QStringLiteral("addw"));
        r.linger();
        r.app->nav().go(QStringLiteral("wallets"));
        r.linger();
        page(r)->findChild<QAbstractButton*>(QStringLiteral("delete_btn"))->click();
        r.linger();
        watch->verify();
    }

    // Every page the navigator opens by name, those still to come included.
    void every_route_data() { languages_data(); }
    void every_route() {
        QFETCH(QString, lang);
        AppRun r(server);
        const auto watch = start_signed_in(r, lang);
        for (const nav::Route& row : nav::routes()) {
            const QString route = QString::fromLatin1(row.name);
            // Pages that need an argument or a signed-out frame have their own tours.
            if (route == QLatin1String("task") || route == QLatin1String("tv") ||
                route == QLatin1String("login") || route == QLatin1String("register"))
                continue;
            r.app->nav().go(route);
            QVERIFY(r.settle([&] { return r.app->net().in_flight() == 0; }));
            r.linger();
        }
        QVERIFY(watch->checked().size() >= int(nav::routes().size()) - 4);
        watch->verify();
    }

    // The devices page of an administrator, with the addresses block, and the
    // authenticator page of a member whose codes are on.
    void security_pages_data() { languages_data(); }
    void security_pages() {
        QFETCH(QString, lang);
        {
            AppRun r(server);
            const auto watch = start_signed_in(
                r, lang, token_of("admin@zarnel.test", QStringLiteral("Admin1234")));
            r.app->nav().go(QStringLiteral("devices"));
            QVERIFY(r.settle([&] { return r.app->net().in_flight() == 0; }));
            r.linger();
            watch->verify();
        }
        const QString secure = QStringLiteral("secure@zarnel.test");
        AppRun r(server);
        const auto watch = start_signed_in(
            r, lang, token_of(secure, QStringLiteral("Secure1234"), server.totpCode(secure)));
        r.app->nav().go(QStringLiteral("totp"));
        QVERIFY(r.settle([&] { return r.app->net().in_flight() == 0; }));
        r.linger();
        QVERIFY(page(r)->findChild<QWidget*>(QStringLiteral("totp_status")));
        watch->verify();
    }

    // The demo member's complaints opened one by one from the list: a thread
    // waiting for support, one with an answer, and a closed one.
    void ticket_threads_data() { languages_data(); }
    void ticket_threads() {
        QFETCH(QString, lang);
        AppRun r(server);
        const auto watch = start_signed_in(r, lang);
        for (int i = 0;; ++i) {
            r.app->nav().go(QStringLiteral("tickets"));
            QVERIFY(r.settle([&] { return r.app->net().in_flight() == 0; }));
            r.linger();
            const QList<QAbstractButton*> cards =
                page(r)->findChildren<QAbstractButton*>(QStringLiteral("ticket_card"));
            if (i >= cards.size()) {
                QVERIFY(i >= 3);
                break;
            }
            cards[i]->click();
            QVERIFY(r.settle([&] { return r.app->net().in_flight() == 0; }));
            r.linger();
            QCOMPARE(r.page(), QStringLiteral("tv"));
        }
        watch->verify();
    }

    // The busy overlay over a slow change, the forced-update overlay, and
    // the offline page of a launch whose session check gets no answer.
    void overlays_data() { languages_data(); }
    void overlays() {
        QFETCH(QString, lang);
        {
            AppRun r(server);
            const auto watch = start_signed_in(r, lang);
            r.app->nav().go(QStringLiteral("wallets"));
            r.linger();
            QVERIFY(server.fault(QStringLiteral("wallet_default"), QStringLiteral("delay"),
                                 {{"ms", 1500}, {"count", 1}}));
            page(r)->findChild<QAbstractButton*>(QStringLiteral("default_btn"))->click();
            QTest::qWait(50);
            r.clock.advance(300); // the overlay shows once the change takes longer than that
            QVERIFY(r.app->root().findChild<QWidget*>(QStringLiteral("busy")));
            r.linger();
            QVERIFY(r.settle([&] { return r.app->net().in_flight() == 0; }));
            QVERIFY(server.setState(
                {{"update", QJsonObject{{"url", "https://x.test/get"}, {"version", "2.0.0"}}}}));
            // Any answer carries the notice; a re-read of the member's
            // records brings it over the wallet page, pictured before.
            auto reread = r.app->net().refresh();
            QVERIFY(r.settle([&] { return r.app->updater().upd_up(); }));
            r.linger();
            QVERIFY(server.setState({{"update", QJsonValue()}}));
            watch->verify();
        }
        AppRun r(server);
        r.memory.value = demo_token();
        r.write_file(QStringLiteral("s.cfg"), member_cfg(lang));
        QVERIFY(server.fault(QStringLiteral("me"), QStringLiteral("drop")));
        r.start();
        AccessWatch watch(r.app->kit(), &r.app->root());
        QVERIFY(r.rested());
        QCOMPARE(r.page(), QStringLiteral("offline"));
        r.linger();
        QVERIFY(server.clearFaults());
        watch.verify();
    }
};

QTEST_MAIN(TestTour)
#include "test_ui_tour.moc"
