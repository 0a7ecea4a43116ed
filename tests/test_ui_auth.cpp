// The signed-out pages and the language choice in the real app against the
// local server: sign-in with and without authenticator codes, registration
// with its bonus and invite line, and switching language signed out and in.
#include "i18n/lang.h"
#include "logic/invite.h"
#include "logic/session.h"
#include "screens/account/auth.h"
#include "screens/account/lang_choice.h"
#include "shell/navigator.h"
#include "support/member.h"
#include "ui/code_entry.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// The account password throughout these tests. The failing cases stay one character away from it:
// "Secret124" for a refused sign-in, and an added trailing space for a repeat that does not match.
const QString kPw = QStringLiteral("Secret123");

// One signed-out app on its sign-in page. The first-run invite detection is
// marked done so that only what a test asks for talks to the server.
struct SignedOut : MemberApp {
    // `lang`: the settings' stored language, as written in the file.
    explicit SignedOut(DevServer& server, const QByteArray& lang = "\"\"")
        : MemberApp(server, {.start = false, .signed_in = false}) {
        // The base is built with start off so that this file is in place before start() launches
        // the app. `lang` is joined in as it stands, so a caller must bring the quotes along, as
        // in "\"en\"".
        write_file(QStringLiteral("s.cfg"), "[a]\nref_done=true\nlang=" + lang + "\n");
        start();
    }
    // Hides the base's ready(), which takes a page name; a signed-out app is ready once its
    // sign-in page is up.
    bool ready() { return MemberApp::ready(QStringLiteral("login")); }
    QLineEdit* entry(const QString& name) { return find<QLineEdit>(name); }
    QLabel* label(const QString& name) { return find<QLabel>(name); }
    // Stops at the first step that fails. True means only that the button was pressed: the answer
    // comes later, so callers must then wait for a page or a toast.
    bool sign_in(const QString& email, const QString& pw) {
        return fill(QStringLiteral("email"), email) && fill(QStringLiteral("password"), pw) &&
               press(QStringLiteral("login_btn"));
    }
    // Opens registration with invite detection already marked as tried, so opening the page starts
    // no lookup. The flag has to be set before the press. The test of the detection itself presses
    // the link directly instead.
    bool open_register() {
        r.app->invite().ref_reg_tried = true;
        if (!press(QStringLiteral("register_link"))) return false;
        QCoreApplication::processEvents(); // widgets added to a shown page show on the next turn
        return r.page() == QLatin1String("register");
    }
    ui::OtpEdit* code_entry() { return find<ui::OtpEdit>({}); }
    // Searched for from the root, as the sheet is not looked for within a page. Null means no
    // sheet is open, and the tests use it that way.
    QWidget* sheet() { return r.app->root().findChild<QWidget*>(QStringLiteral("lang_sheet")); }
};

} // namespace

// One server serves all the tests, while each test builds its own app as a local, so no signed-in
// state passes from one to the next through the app. Accounts and server state are set up before
// the app is built where its start or sign-in depends on them. Replies arrive through the event
// loop, so tests wait for a visible result first and check what must not have happened afterwards.
class TestAuth : public QObject {
    Q_OBJECT
    DevServer server;

private slots:
    // When this check fails Qt Test runs none of the test functions, so they need not ask whether
    // the server is up.
    void initTestCase() { QVERIFY(server.start()); }
    // Qt Test calls this before each test function and again before each data row, so rows of one
    // test also start from a reset server.
    void init() { server.resetBetweenTests(); }

    void sign_in_lands_on_home() {
        server.createAccount(QStringLiteral("in@zarnel.test"), kPw);
        SignedOut s(server);
        QVERIFY(s.ready());
        QVERIFY(s.sign_in(QStringLiteral("in@zarnel.test"), kPw));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("home"); }));
        QCOMPARE(s.r.result(), Launch::Result::Ok);
        QVERIFY(s.r.app->root().bar());
        // A completed sign-in leaves something in memory.value; the refused sign-in in the next
        // test must leave it empty.
        QVERIFY(!s.r.memory.value.isEmpty());
    }

    void wrong_password_shows_the_server_error() {
        server.createAccount(QStringLiteral("wrong@zarnel.test"), kPw);
        SignedOut s(server);
        QVERIFY(s.ready());
        QVERIFY(s.sign_in(QStringLiteral("wrong@zarnel.test"), QStringLiteral("Secret124")));
        // The toast is the sign that the reply has come. The checks below also hold before any
        // reply, so without this wait they would pass without proving anything.
        QTRY_VERIFY_WITH_TIMEOUT(!toast_texts(s.r.app->root()).isEmpty(), 10000);
        QCOMPARE(s.r.page(), QStringLiteral("login"));
        QVERIFY(s.r.memory.value.isEmpty());
        // The refused password stays in its field, so the user can correct it instead of typing it
        // again.
        QCOMPARE(s.typed(QStringLiteral("password")), QStringLiteral("Secret124"));
    }

    void two_factor_step_rejects_then_accepts() {
        const QString email = QStringLiteral("tfa@zarnel.test");
        // The third argument turns on authenticator codes, so the right password alone leads to
        // login_2fa and not to home.
        server.createAccount(email, kPw, true);
        SignedOut s(server);
        QVERIFY(s.ready());
        QVERIFY(s.sign_in(email, kPw));
        QTRY_VERIFY_WITH_TIMEOUT(s.r.page() == QLatin1String("login_2fa"), 10000);
        QCOMPARE(s.r.app->pages().back_route(), QStringLiteral("login"));
        ui::OtpEdit* le = s.code_entry();
        QVERIFY(le);
        // A widget has focus only in the active window, and the test window is not made active by
        // itself. Without this the wait for hasFocus() below could time out.
        QApplication::setActiveWindow(&s.r.app->root());
        s.r.clock.advance(500);
        QTRY_VERIFY(le->hasFocus());

        const int right = server.totpCode(email).toInt();
        // Half the range away from the right code, so never equal to it: 123456 gives 623456, and
        // 600000 wraps round to 100000. The padding keeps six digits where the number is short, so
        // 500007 gives "000007".
        const QString wrong =
            QStringLiteral("%1").arg((right + 500000) % 1000000, 6, 10, QChar('0'));
        // No button is pressed after the typing: the sixth digit sends the code. The login count
        // further down depends on this.
        QTest::keyClicks(le, wrong);
        QTRY_VERIFY_WITH_TIMEOUT(!toast_texts(s.r.app->root()).isEmpty(), 10000);
        QCOMPARE(s.r.page(), QStringLiteral("login_2fa"));
        QCOMPARE(le->text(), wrong);
        // Checks both sides of the limit. The wrong code stays in view at 599 on the app's clock
        // and is cleared at 600, leaving the entry empty for another try.
        s.r.clock.advance(599);
        QCOMPARE(le->text(), wrong);
        s.r.clock.advance(1);
        QTRY_COMPARE(le->text(), QString());

        // The code is asked for again, not reused from above, because time-based codes change as
        // the test runs.
        QTest::keyClicks(le, server.totpCode(email));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("home"); }));
        // Three requests are expected: the password alone, then the wrong code, then the right
        // one. The email and password go along each time, so the second page has to keep them
        // after the first answer.
        const QJsonArray logins = requests_of(server.log(), QStringLiteral("login"));
        QCOMPARE(logins.size(), 3);
        for (const QJsonValue& e : logins) {
            const QJsonObject f = e.toObject().value(QStringLiteral("fields")).toObject();
            QCOMPARE(f.value(QStringLiteral("email")).toString(), email);
            QCOMPARE(f.value(QStringLiteral("password")).toString(), kPw);
        }
        // The first request must lack the field altogether; an empty code would not do.
        QVERIFY(!logins[0].toObject()["fields"].toObject().contains(QStringLiteral("code")));
        QCOMPARE(logins[1].toObject()["fields"].toObject()["code"].toString(), wrong);
    }

    void back_on_the_two_factor_page_opens_an_empty_sign_in() {
        const QString email = QStringLiteral("tfaback@zarnel.test");
        server.createAccount(email, kPw, true);
        SignedOut s(server);
        QVERIFY(s.ready());
        QVERIFY(s.sign_in(email, kPw));
        QTRY_VERIFY_WITH_TIMEOUT(s.r.page() == QLatin1String("login_2fa"), 10000);
        // The signal is emitted directly on the root, and the page is compared at once without
        // waiting, so going back has to finish within the signal's handling.
        emit s.r.app->root().back_pressed();
        QCOMPARE(s.r.page(), QStringLiteral("login"));
        QCOMPARE(s.typed(QStringLiteral("email")), QString());
    }

    void mismatched_passwords_send_nothing() {
        SignedOut s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open_register());
        QVERIFY(s.fill(QStringLiteral("email"), QStringLiteral("mis@zarnel.test")));
        QVERIFY(s.fill(QStringLiteral("password"), kPw));
        // The trailing space is the only difference. The two would match if the page trimmed
        // passwords before comparing them.
        QVERIFY(s.fill(QStringLiteral("password2"), kPw + QStringLiteral(" ")));
        // Drops what the app asked for while starting, so that counting from 0 below covers only
        // what the press sends.
        server.clearLog();
        QVERIFY(s.press(QStringLiteral("register_btn")));
        // Compares the whole list, so exactly one toast may be up, and it must be there right
        // after the press because no server answer is involved.
        QCOMPARE(toast_texts(s.r.app->root()),
                 QStringList{i18n::T(QStringLiteral("পাসওয়ার্ড মিলছে না"))});
        QVERIFY(s.sent_nothing_since(0));
        QCOMPARE(requests_of(server.log(), QStringLiteral("register")).size(), 0);
        QCOMPARE(s.r.page(), QStringLiteral("register"));
    }

    // Whole amounts are shown without decimals and others with two, so 5.0 reads "5" and 2.5 reads
    // "2.50". An empty `shown` selects the plain subtitle and expects no celebration.
    void registration_bonus_data() {
        QTest::addColumn<double>("bonus");
        QTest::addColumn<QString>("shown"); // "" for no bonus
        QTest::newRow("none") << 0.0 << "";
        QTest::newRow("whole") << 5.0 << "5";
        QTest::newRow("fraction") << 2.5 << "2.50";
    }
    void registration_bonus() {
        QFETCH(double, bonus);
        QFETCH(QString, shown);
        // Set before the app is built, so that the bonus is already there when the app first asks
        // the server.
        server.setState(QJsonObject{{"pub", QJsonObject{{"signup_bonus", bonus}}}});
        SignedOut s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open_register());
        const QString subtitle =
            shown.isEmpty()
                ? i18n::T(QStringLiteral("ইমেইল দিয়ে নতুন অ্যাকাউন্ট খুলুন"))
                : i18n::Tf(QStringLiteral("রেজিস্ট্রেশন করলেই $%s বোনাস পাবেন!"), {shown});
        QCOMPARE(s.text(QStringLiteral("subtitle")), subtitle);

        // Put in after the page was built, so the invite field was not filled from it. Registering
        // must still clear it from the session, or it would stay behind for later use.
        s.r.app->session().st.ref_code = QStringLiteral("STALE1");
        // The row's tag goes into the address, giving "bonusnone", "bonuswhole" and
        // "bonusfraction", so no two rows register the same one.
        const QString email = QStringLiteral("bonus%1@zarnel.test").arg(QTest::currentDataTag());
        QVERIFY(s.fill(QStringLiteral("email"), email));
        QVERIFY(s.fill(QStringLiteral("password"), kPw));
        QVERIFY(s.fill(QStringLiteral("password2"), kPw));
        QVERIFY(s.press(QStringLiteral("register_btn")));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("home"); }));
        QVERIFY(s.r.app->session().st.ref_code.isEmpty());
        auto* party = s.r.app->root().findChild<QWidget*>(QStringLiteral("celebrate"));
        // A missing layer is the expected result for the row without a bonus, so presence is
        // compared instead of demanded.
        QCOMPARE(party != nullptr, !shown.isEmpty());
        if (party)
            QCOMPARE(text_of(party, QStringLiteral("sub")),
                     i18n::Tf(QStringLiteral("$%s আপনার ব্যালেন্সে যোগ হয়েছে।"), {shown}));
    }

    // A null `typed` leaves the field alone, which an empty string would not. The line needs both
    // a name and a field that matches the detected code once outer spaces are ignored: "  ABC123 "
    // counts as ABC123, while XYZ999 hides the line.
    void invited_by_line_follows_the_invite_field_data() {
        QTest::addColumn<QString>("by");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("visible");
        QTest::newRow("detected, untouched") << "Mina" << QString() << true;
        QTest::newRow("another code") << "Mina"
                                      << "XYZ999" << false;
        QTest::newRow("restored with spaces") << "Mina"
                                              << "  ABC123 " << true;
        QTest::newRow("nobody named") << ""
                                      << "ABC123" << false;
    }
    void invited_by_line_follows_the_invite_field() {
        QFETCH(QString, by);
        QFETCH(QString, typed);
        QFETCH(bool, visible);
        SignedOut s(server);
        QVERIFY(s.ready());
        // Both values must be in the session before the page opens, since the field is filled from
        // them as the page is built.
        s.r.app->session().st.ref_code = QStringLiteral("ABC123");
        s.r.app->session().st.ref_by = by;
        QVERIFY(s.open_register());
        QLineEdit* invite = s.entry(QStringLiteral("invite"));
        QCOMPARE(invite->text(), QStringLiteral("ABC123"));
        if (!typed.isNull()) {
            // The field first holds ABC123Q and then nothing, so the line has to come back for the
            // restored code, not merely stay as it was at the start.
            QTest::keyClicks(invite, QStringLiteral("Q")); // another code first
            invite->selectAll();
            QTest::keyClick(invite, Qt::Key_Backspace);
            QTest::keyClicks(invite, typed);
        }
        QLabel* line = s.label(QStringLiteral("invited_by"));
        QCOMPARE(line->isVisibleTo(s.page()), visible);
        if (visible)
            QCOMPARE(line->text(), i18n::Tf(QStringLiteral("%s আপনাকে আমন্ত্রণ জানিয়েছেন"), {by}));
    }

    void registration_detects_an_invite_once_per_run() {
        const QString referrer = QStringLiteral("mina@zarnel.test");
        server.createAccount(referrer, kPw);
        // The referrer signs in by direct calls to the server, outside the app, because only the
        // server knows the invite code it gave out.
        const QString t =
            server.api(QStringLiteral("login"), {{"email", referrer}, {"password", kPw}})
                .value(QStringLiteral("token"))
                .toString();
        const QString code = server.api(QStringLiteral("me"), {{"_t", t}})
                                 .value(QStringLiteral("user"))
                                 .toObject()
                                 .value(QStringLiteral("invite"))
                                 .toString();
        QVERIFY(!code.isEmpty());
        SignedOut s(server);
        QVERIFY(s.ready());
        // Replaces the clipboard source before the page opens, so that detection finds the code
        // behind its prefix.
        s.r.app->invite().clipboard_text = [code] { return QStringLiteral("zarnelref:") + code; };
        server.clearLog();
        // Pressed directly because open_register() would mark the detection as already tried.
        QVERIFY(s.press(QStringLiteral("register_link")));
        QVERIFY(s.r.settle([&] { return !s.typed(QStringLiteral("invite")).isEmpty(); }));
        QCOMPARE(s.typed(QStringLiteral("invite")), code);
        QVERIFY(must(s.page(), QStringLiteral("invited_by")));
        QVERIFY(s.label(QStringLiteral("invited_by"))->isVisibleTo(s.page()));
        emit s.r.app->root().back_pressed();
        // Without the stored code, the field can fill on the second visit only if detection runs
        // again. It must not: one ref_claim in the log and an empty field show that.
        s.r.app->session().st.ref_code.clear();
        QVERIFY(s.press(QStringLiteral("register_link")));
        // Waits for the app to go quiet first, so that a second claim would have reached the log
        // by the time it is counted.
        QVERIFY(s.idle());
        QCOMPARE(requests_of(server.log(), QStringLiteral("ref_claim")).size(), 1);
        QCOMPARE(s.typed(QStringLiteral("invite")), QString());
    }

    // The page is drawn again in the language picked, with what was typed.
    void language_pick_rebuilds_registration_in_english() {
        SignedOut s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open_register());
        QVERIFY(s.fill(QStringLiteral("email"), QStringLiteral("typed@zarnel.test")));
        QVERIFY(s.press(QStringLiteral("lang_btn")));
        QVERIFY(s.sheet());
        QVERIFY(s.sheet()->findChild<QWidget*>(QStringLiteral("lang:zh")));
        QVERIFY(s.press(QStringLiteral("lang:en")));
        QCOMPARE(i18n::lang(), QStringLiteral("en"));
        QCOMPARE(s.r.page(), QStringLiteral("register"));
        QCOMPARE(s.text(QStringLiteral("title")), QStringLiteral("Sign up"));
        // The rebuilt page has new fields, so the typed address must have been carried over from
        // the old ones.
        QCOMPARE(s.typed(QStringLiteral("email")), QStringLiteral("typed@zarnel.test"));
        // The page changes at once, but the sheet goes away a little later, so its end is waited
        // for.
        QTRY_VERIFY(!s.sheet());
        QCOMPARE(s.r.app->session().st.lang_pref, QStringLiteral("en"));
        // The choice must reach the settings file as well as the session, since the next start
        // reads the file.
        QFile cfg(s.r.dir.filePath(QStringLiteral("s.cfg")));
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        QVERIFY(cfg.readAll().contains("lang=\"en\""));
    }

    void picking_the_current_language_changes_nothing() {
        SignedOut s(server);
        QVERIFY(s.ready());
        // Kept to compare by identity: the same pointer afterwards means the page was not built
        // again, while equal contents could also come from a rebuild.
        QWidget* before = s.page();
        QVERIFY(s.fill(QStringLiteral("email"), QStringLiteral("kept@zarnel.test")));
        QVERIFY(s.press(QStringLiteral("lang_btn")));
        QVERIFY(s.press(QStringLiteral("lang:") + i18n::lang()));
        QCOMPARE(s.page(), before);
        QCOMPARE(s.typed(QStringLiteral("email")), QStringLiteral("kept@zarnel.test"));
        QTRY_VERIFY(!s.sheet());
    }

    void sheet_closes_on_an_outside_press_but_not_on_back() {
        SignedOut s(server);
        QVERIFY(s.ready());
        QVERIFY(s.press(QStringLiteral("lang_btn")));
        QWidget* sheet = s.sheet();
        QVERIFY(sheet);
        emit s.r.app->root().back_pressed();
        // Back neither closes the sheet nor replaces it with a new one.
        QCOMPARE(s.sheet(), sheet);
        // The found widget reaches beyond the visible panel, so a point 3 pixels in from its
        // corner counts as an outside press.
        press_at(&s.r.app->root(), sheet->mapTo(&s.r.app->root(), QPoint(3, 3)));
        QTRY_VERIFY(!s.sheet());
        QCOMPARE(s.r.page(), QStringLiteral("login"));
    }

    void two_factor_page_keeps_its_sign_in_over_a_language_pick() {
        const QString email = QStringLiteral("tfalang@zarnel.test");
        server.createAccount(email, kPw, true);
        SignedOut s(server);
        QVERIFY(s.ready());
        QVERIFY(s.sign_in(email, kPw));
        QTRY_VERIFY_WITH_TIMEOUT(s.r.page() == QLatin1String("login_2fa"), 10000);
        QVERIFY(s.press(QStringLiteral("lang_btn")));
        QVERIFY(s.press(QStringLiteral("lang:en")));
        QCOMPARE(s.r.page(), QStringLiteral("login_2fa"));
        QCOMPARE(s.text(QStringLiteral("title")), QStringLiteral("Two-factor verification"));
        // The entry is looked up after the pick because the rebuild replaced the earlier one.
        // Reaching home also proves that the email and password survived the rebuild, as the code
        // is sent together with them.
        QTest::keyClicks(s.code_entry(), server.totpCode(email));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("home"); }));
    }

    // Only an enabled language is taken from the file. "bn" and "fr" both fall back to zh. The
    // stored values carry their own quotes because SignedOut writes them unchanged.
    void stored_language_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("enabled") << QByteArray("\"en\"") << "en";
        QTest::newRow("not enabled") << QByteArray("\"bn\"") << "zh";
        QTest::newRow("unknown") << QByteArray("\"fr\"") << "zh";
    }
    void stored_language() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        SignedOut s(server, stored);
        QVERIFY(s.ready());
        QCOMPARE(i18n::lang(), shown);
        // English is compared with a literal, so a table that failed to switch would be noticed;
        // the other language goes through the translation of the same key.
        const QString want = shown == QLatin1String("en") ? QStringLiteral("Log in")
                                                          : i18n::T(QStringLiteral("লগইন"));
        QCOMPARE(s.text(QStringLiteral("title")), want);
    }

    void language_page_rebuilds_the_frame() {
        const QString email = QStringLiteral("langpage@zarnel.test");
        server.createAccount(email, kPw);
        SignedOut s(server);
        QVERIFY(s.ready());
        QVERIFY(s.sign_in(email, kPw));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("home"); }));
        s.r.app->nav().go(nav::routes::lang);
        QCOMPARE(s.r.page(), QStringLiteral("lang"));
        auto* home_tab = must(&s.r.app->root(), QStringLiteral("tab:home"));
        QVERIFY(home_tab);
        QCOMPARE(home_tab->accessibleName(), i18n::T(QStringLiteral("হোম")));
        // Kept to show that the pick puts a new bar in place, since the tab names were set in the
        // old language when this one was built.
        QWidget* bar = s.r.app->root().bar();
        QVERIFY(s.press(QStringLiteral("lang:en")));
        QCOMPARE(s.r.page(), QStringLiteral("lang"));
        QVERIFY(s.r.app->root().bar() != bar);
        // Looked up again because the earlier tab belonged to the replaced bar.
        home_tab = must(&s.r.app->root(), QStringLiteral("tab:home"));
        QVERIFY(home_tab);
        QCOMPARE(home_tab->accessibleName(), QStringLiteral("Home"));
        auto* en = must<QAbstractButton>(s.page(), QStringLiteral("lang:en"));
        auto* zh = must<QAbstractButton>(s.page(), QStringLiteral("lang:zh"));
        auto* back = must<QAbstractButton>(s.page(), QStringLiteral("sqbtn"));
        QVERIFY(en && zh && back);
        QCOMPARE(text_of(en, QStringLiteral("value")), QStringLiteral("Selected"));
        // What a screen reader says changes with the language too, and the
        // chosen row is chosen as a state.
        QCOMPARE(back->accessibleName(), QStringLiteral("Back"));
        QVERIFY(QAccessible::queryAccessibleInterface(en)->state().checked);
        QVERIFY(!QAccessible::queryAccessibleInterface(zh)->state().checked);
        // The "Selected" mark exists only on the chosen row; the other row has no such label at
        // all, not an empty one.
        QVERIFY(!zh->findChild<QLabel*>(QStringLiteral("value")));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_MAIN(TestAuth)
#include "test_ui_auth.moc"
