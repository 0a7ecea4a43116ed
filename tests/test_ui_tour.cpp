// The tour of every page and overlay, in both languages, against the demo
// server: the signed-out pages and the language sheet, home, the order pages,
// the wallet pages, every route of the route table, the offline page and the
// busy overlay, the forced-update overlay in its states and the intro video.
// Every page is checked as a screen reader meets it
// (tests/support/access_check.h). With ZARNEL_SHOTS set, each stays up long
// enough to be saved for the visual tour.
#include "i18n/lang.h"
#include "logic/download.h"
#include "logic/nav.h"
#include "shell/intro.h"
#include "shell/navigator.h"
#include "shell/update.h"
#include "support/access_check.h"
#include "support/app_run.h"
#include "support/member.h"
#include "support/tap.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

const QString kDemo = QStringLiteral("demo@zarnel.test");

DeviceFacts phone() {
    return {QStringLiteral("Pixel 7"), QStringLiteral("Android"), QStringLiteral("14"), true};
}

// Four seconds of Ogg Theora made by ffmpeg: long enough to picture it with
// its skip button. Empty when ffmpeg cannot make it.
QByteArray theora_clip(const QString& dir) {
    const QString out = QDir(dir).filePath(QStringLiteral("tour.ogv"));
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
             "testsrc=duration=4:size=320x240:rate=15", "-c:v", "libtheora", "-q:v", "5", out});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
        auto watch = std::make_unique<AccessWatch>(r.app->root());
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
        AccessWatch watch(r.app->root());
        QVERIFY(r.rested());
        QCOMPARE(r.page(), QStringLiteral("login"));
        r.linger();
        // A wrong password: its toast is read out.
        auto* email = must<QLineEdit>(page(r), QStringLiteral("email"));
        auto* password = must<QLineEdit>(page(r), QStringLiteral("password"));
        QVERIFY(email && password);
        email->setText(kDemo);
        password->setText("Wrong1234");
        QVERIFY(tap(must(page(r), QStringLiteral("login_btn"))));
        QVERIFY(r.settle([&] { return !toast_texts(r.app->root()).isEmpty(); }));
        r.app->nav().go(nav::routes::sign_up);
        QCOMPARE(r.page(), QStringLiteral("register"));
        r.linger();
        // The two-factor step, reached by signing in as the member who has codes on.
        r.app->nav().go(nav::routes::login);
        r.linger();
        email = must<QLineEdit>(page(r), QStringLiteral("email")); // a new page
        password = must<QLineEdit>(page(r), QStringLiteral("password"));
        QVERIFY(email && password);
        email->setText("secure@zarnel.test");
        password->setText("Secure1234");
        QVERIFY(tap(must(page(r), QStringLiteral("login_btn"))));
        QVERIFY(r.settle([&] { return r.page() == QLatin1String("login_2fa"); }));
        r.linger();
        QVERIFY(tap(must(page(r), QStringLiteral("lang_btn"))));
        QVERIFY(r.app->root().findChild<QWidget*>(QStringLiteral("lang_sheet")));
        r.linger();
        watch.verify();
    }

    // The operator's announcement over home, with the demo's picture, and the
    // banner of a notification that arrives while the app is open. Both are
    // withdrawn after, so the rest of the tour opens its pages bare.
    void announcement_and_banner_data() { languages_data(); }
    void announcement_and_banner() {
        QFETCH(QString, lang);
        QVERIFY(server
                    .control("/control/announce",
                             {{"image", "/img/demo_announce.png"},
                              {"title", "Maintenance tonight"},
                              {"text", "Orders pause from 02:00 to 03:00 (UTC). Orders in "
                                       "progress keep their time."}})
                    .value("ok")
                    .toBool());
        AppRun r(server);
        const auto watch = start_signed_in(r, lang);
        QVERIFY(wait_real([&] {
            auto* pic = r.app->root().findChild<QWidget*>(QStringLiteral("ann_img"));
            return pic && pic->isVisible();
        }));
        r.linger();
        QVERIFY(tap(must(&r.app->root(), QStringLiteral("ann_btn"))));
        server.control("/control/announce", {{"clear", true}});
        server.control("/control/notify", {{"email", kDemo},
                                           {"title", "Order credited"},
                                           {"body", "Order #1043: $45.50 and the reward of $0.91 "
                                                    "were added to your balance."}});
        // The next poll, a minute on.
        r.clock.advance(60000);
        QVERIFY(wait_real(
            [&] { return r.app->root().findChild<QWidget*>(QStringLiteral("live_banner_card")); }));
        r.linger();
        watch->verify();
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
        r.app->nav().go(nav::routes::buy);
        QVERIFY(r.settle([&] { return button_for(page(r), QStringLiteral("চালিয়ে যান")); }));
        r.linger();
        QVERIFY(tap(button_for(page(r), QStringLiteral("চালিয়ে যান"))));
        QCOMPARE(r.page(), QStringLiteral("task"));
        r.linger();
        // The third order in progress waits for an administrator.
        r.app->nav().go(nav::routes::buy);
        QVERIFY(r.settle([&] { return button_for(page(r), QStringLiteral("চালিয়ে যান"), 2); }));
        QVERIFY(tap(button_for(page(r), QStringLiteral("চালিয়ে যান"), 2)));
        QVERIFY(page(r)->findChild<QWidget*>(QStringLiteral("waiting_card")));
        r.linger();
        for (int tab : {1, 0}) {
            r.app->nav().go(nav::routes::orders, tab);
            QVERIFY(r.settle([&] { return button_for(page(r), QStringLiteral("বিস্তারিত ›")); }));
            r.linger();
        }
        // The failed order of the demo history: its reason and last error.
        for (QWidget* card : page(r)->findChildren<QWidget*>(QStringLiteral("order_card"))) {
            if (!card->findChild<QWidget*>(QStringLiteral("order_reason"))) continue;
            QVERIFY(tap(must(card, QStringLiteral("details_btn"))));
            break;
        }
        QCOMPARE(r.page(), QStringLiteral("order_detail"));
        r.linger();
        r.app->nav().go(nav::routes::ledger);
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
        r.app->nav().go(nav::routes::wallets);
        r.linger();
        r.app->nav().go(nav::routes::addw);
        r.linger();
        r.app->nav().go(nav::routes::wallets);
        r.linger();
        QVERIFY(tap(must(page(r), QStringLiteral("delete_btn"))));
        r.linger();
        watch->verify();
    }

    // Every page the navigator opens by name, those still to come included.
    void every_route_data() { languages_data(); }
    void every_route() {
        QFETCH(QString, lang);
        AppRun r(server);
        const auto watch = start_signed_in(r, lang);
        // Pages that need an argument, a signed-out frame or a launch have their own tours.
        const QStringList own_tours{"task",       "tv",        "login",  "register", "order_detail",
                                    "wallet_del", "login_2fa", "splash", "offline"};
        for (const nav::Route* row : nav::all()) {
            const QString route = QString::fromLatin1(row->name);
            if (own_tours.contains(route)) continue;
            open_page(r.app->nav(), route);
            QVERIFY(r.settle([&] { return r.app->net().in_flight() == 0; }));
            r.linger();
        }
        QVERIFY(watch->checked().size() >= int(nav::all().size() - own_tours.size()));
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
            r.app->nav().go(nav::routes::devices);
            QVERIFY(r.settle([&] { return r.app->net().in_flight() == 0; }));
            r.linger();
            watch->verify();
        }
        const QString secure = QStringLiteral("secure@zarnel.test");
        AppRun r(server);
        const auto watch = start_signed_in(
            r, lang, token_of(secure, QStringLiteral("Secure1234"), server.totpCode(secure)));
        r.app->nav().go(nav::routes::totp);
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
            r.app->nav().go(nav::routes::tickets);
            QVERIFY(r.settle([&] { return r.app->net().in_flight() == 0; }));
            r.linger();
            const QList<QAbstractButton*> cards =
                page(r)->findChildren<QAbstractButton*>(QStringLiteral("ticket_card"));
            if (i >= cards.size()) {
                QVERIFY(i >= 3);
                break;
            }
            QVERIFY(tap(cards[i]));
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
            r.app->nav().go(nav::routes::wallets);
            r.linger();
            QVERIFY(server.fault(QStringLiteral("wallet_default"), QStringLiteral("delay"),
                                 {{"ms", 1500}, {"count", 1}}));
            QVERIFY(tap(must(page(r), QStringLiteral("default_btn"))));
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
        AccessWatch watch(r.app->root());
        QVERIFY(r.rested());
        QCOMPARE(r.page(), QStringLiteral("offline"));
        r.linger();
        QVERIFY(server.clearFaults());
        watch.verify();
    }

    // The forced-update overlay on a phone, past its announced state (above):
    // downloading, checking the file (pictured as it passes), installing, and
    // the download page after three damaged downloads.
    void update_states_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("state");
        for (const char* lang : {"en", "zh"})
            for (const char* state : {"download", "installing", "manual"})
                QTest::addRow("%s %s", lang, state) << lang << state;
    }
    void update_states() {
        QFETCH(QString, lang);
        QFETCH(QString, state);
        const bool pictured = !qEnvironmentVariableIsEmpty("ZARNEL_SHOTS");
        // A package large enough that its check spans several turns of the
        // event loop; pictured, the overlay fades in before a quick state.
        QJsonObject request{{"in", "pub"}, {"size", 4 * 1024 * 1024}};
        if (pictured) request.insert("stall_ms", 300);
        if (state == "download") request.insert("stall_ms", 60000);
        if (state == "manual") request.insert("digest", "wrong");
        QVERIFY(server.control("/control/update", request).value("ok").toBool());
        AppRun r(server);
        r.platform.set_facts(phone());
        r.write_file(QStringLiteral("s.cfg"), member_cfg(lang));
        const QString checking = i18n::T(QStringLiteral("ফাইল যাচাই হচ্ছে…"));
        bool checked = false;
        QTimer look; // between the turns of the check
        look.setInterval(0);
        connect(&look, &QTimer::timeout, this, [&] {
            QWidget* layer = r.app ? r.app->updater().overlay() : nullptr;
            auto* status =
                layer ? layer->findChild<QLabel*>(QStringLiteral("upd_status")) : nullptr;
            if (checked || !status || !status->isVisible() || status->text() != checking) return;
            checked = true;
            look.stop();
            if (pictured)
                r.app->root().grab().save(QDir(qEnvironmentVariable("ZARNEL_SHOTS"))
                                              .filePath("update_checking_" + lang + ".png"));
        });
        look.start();
        r.start();
        AccessWatch watch(r.app->root());
        QVERIFY(r.rested());
        QCOMPARE(r.result(), Launch::Result::Update);
        if (state == "download") {
            QVERIFY(wait_real([&] {
                r.clock.advance(UPD_POLL_MS);
                auto* dl = r.app->net().findChild<FileDownload*>();
                return dl && dl->received() >= 2 * 1024 * 1024;
            }));
            r.clock.advance(UPD_POLL_MS);
            QCoreApplication::processEvents();
            r.app->root().complete(r.app->updater().overlay(), QStringLiteral("update_download"));
        } else {
            // At rest: handed to the installer, or back on the download page.
            QVERIFY(r.settle([&] {
                auto* page_btn =
                    r.app->updater().overlay()->findChild<QWidget*>(QStringLiteral("upd_page_btn"));
                return !r.app->updater().upd_busy() &&
                       (state == "installing" ? !r.platform.installs.isEmpty()
                                              : page_btn && page_btn->isVisible());
            }));
            QVERIFY(checked); // the check was on screen before its outcome
        }
        r.linger();
        r.linger();
        QVERIFY(server.setState({{"pub", QJsonObject{{"update", QJsonValue()}}}}));
        watch.verify();
    }

    // The intro video over the sign-in page, with its skip button, at the
    // second launch (the first downloads it).
    void intro_layer_data() { languages_data(); }
    void intro_layer() {
        QFETCH(QString, lang);
        QTemporaryDir media;
        const QByteArray clip = theora_clip(media.path());
        QVERIFY2(clip.startsWith("OggS"), "ffmpeg made no Theora clip");
        QVERIFY(server
                    .control("/control/intro", {{"video_b64", QString::fromLatin1(clip.toBase64())},
                                                {"name", "tour.ogv"},
                                                {"mode", "always"}})
                    .value("ok")
                    .toBool());
        QTemporaryDir data;
        {
            AppRun first(server);
            first.run.data_dir = data.path();
            QFile cfg(QDir(data.path()).filePath(QStringLiteral("s.cfg")));
            QVERIFY(cfg.open(QIODevice::WriteOnly) && cfg.write(member_cfg(lang)) > 0);
            cfg.close();
            first.start();
            QVERIFY(first.rested());
            QVERIFY(first.settle([&] {
                return first.app->intro().downloading().isEmpty() &&
                       !QDir(data.path()).entryList({QStringLiteral("intro_*.ogv")}).isEmpty();
            }));
        }
        AppRun r(server);
        r.run.data_dir = data.path();
        r.start();
        AccessWatch watch(r.app->root());
        int shown = 0;
        connect(&r.app->intro(), &Intro::shown, this, [&] { ++shown; });
        QVERIFY(wait_real([&] {
            QWidget* layer = r.app->root().findChild<QWidget*>(QStringLiteral("intro"));
            return shown > 0 && layer && !layer->graphicsEffect(); // faded in
        }));
        r.clock.advance(INTRO_SKIP_DELAY_MS);
        auto* skip = r.app->root().findChild<QAbstractButton*>(QStringLiteral("intro_skip"));
        QVERIFY(skip && skip->isVisible());
        // Pictured, the button's own fade-in (real time) is over first.
        if (!qEnvironmentVariableIsEmpty("ZARNEL_SHOTS")) QTest::qWait(150);
        r.linger();
        QVERIFY(r.app->intro().playing()); // pictured while it still played
        QVERIFY(tap(skip));
        QVERIFY(wait_real([&] { return !r.app->intro().playing(); }));
        QVERIFY(r.rested());
        QVERIFY(server.control("/control/intro", {{"off", true}}).value("ok").toBool());
        watch.verify();
    }
};

QTEST_MAIN(TestTour)
#include "test_ui_tour.moc"
