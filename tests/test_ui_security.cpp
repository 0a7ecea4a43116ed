// The transaction PIN, login password and account freeze pages in the real
// app against the local server: what each sends, where each lands, and that
// a freeze ends the session here without signing out through the server.
#include "i18n/lang.h"
#include "logic/actions_security.h"
#include "logic/session.h"
#include "shell/navigator.h"
#include "support/member.h"
#include "support/records.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QLineEdit>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// The password the test members are registered with. Tests that let the server judge a request
// must type exactly this, while tests with a canned reply may type anything.
const QString PASSWORD = QStringLiteral("Secret123");

// A signed-in app resting on home, for a member of its own.
struct SignedIn : MemberApp {
    explicit SignedIn(DevServer& server, const QString& lang = {})
        : MemberApp(server, {.lang = lang, .name = QStringLiteral("security")}) {}
    QLineEdit* entry(const QString& name) { return find<QLineEdit>(name); }
    // Declaring this hides the base class's press functions. The using line below brings the other
    // overloads back, and this one still wins for a name.
    bool press(const QString& name) {
        r.linger(); // laid out and faded in, as a finger meets it
        return MemberApp::press(name);
    }
    using MemberApp::press;
    // The fields of the one request of `action` the server has logged.
    QJsonObject sent(const QString& action) {
        // With exactly one logged request its fields come back. Otherwise the result is a count
        // such as {"requests": 2}, so a comparison with the expected fields fails and prints how
        // many there were.
        const QJsonArray found = requests_of(server.log(), action);
        return found.size() == 1 ? found.at(0).toObject().value("fields").toObject()
                                 : QJsonObject{{"requests", int(found.size())}};
    }
    // Pairs each toast's text with its sound, "ok" or "err" in these tests. Comparing the whole
    // list therefore also shows that no second toast is up.
    QList<QPair<QString, QString>> toasts() {
        QList<QPair<QString, QString>> out;
        for (QWidget* layer : r.app->root().findChildren<QWidget*>(QStringLiteral("toast"))) {
            auto* l = layer->findChild<QLabel*>(QStringLiteral("toast_text"));
            // A layer that is hidden or has no text label does not count as a toast on screen.
            if (l && layer->isVisible())
                out.append({l->text(), layer->property("sound").toString()});
        }
        return out;
    }
};

} // namespace

// Each app test builds its own SignedIn, opens a page by route, fills its entries, presses its
// button and waits for the page or toast that should follow. Tests that call can() first fix the
// server's answer, so they check the app's side alone. Tests without it let the one shared server
// apply its own rules to the member. The log is cleared just before the press wherever requests
// are counted.
class TestSecurity : public QObject {
    Q_OBJECT
    DevServer server;

private slots:
    // One server process serves the whole run. If it does not start, Qt Test skips the test
    // functions instead of failing them one by one.
    void initTestCase() { QVERIFY(server.start()); }
    void init() {
        server.resetBetweenTests();
        // The language is set for the whole process, not for one app, so a test that ran in "en"
        // or "zh" would otherwise pass it on to the next.
        i18n::apply_lang(QString());
    }

    void request_bodies() {
        QCOMPARE(proto::set_pin_fields("", "12ab"), (QJsonObject{{"old", ""}, {"new", "12ab"}}));
        // The spaces around " Old1 " must survive: a space can be part of a password, so trimming
        // would send a different one.
        QCOMPARE(proto::change_password_fields(" Old1 ", "New2"),
                 (QJsonObject{{"old", " Old1 "}, {"new", "New2"}}));
        QCOMPARE(proto::account_freeze_fields("pw "), (QJsonObject{{"password", "pw "}}));
    }

    // The current PIN is asked only of a member who has one; without one,
    // `old` goes empty. Typed texts go as typed, letters included.
    void pin_page_follows_pin_set_data() {
        QTest::addColumn<bool>("pin_set");
        QTest::addColumn<QString>("old_pin");
        QTest::addColumn<QString>("new_pin");
        // The empty old PIN doubles as the expected `old` field, since the test leaves that entry
        // unfilled in this row.
        QTest::newRow("first PIN") << false << ""
                                   << "4321";
        QTest::newRow("change") << true << "1234"
                                << "9876";
        QTest::newRow("letters are sent unchanged") << true << "12a4"
                                                    << "x9 8b";
    }
    void pin_page_follows_pin_set() {
        QFETCH(bool, pin_set);
        QFETCH(QString, old_pin);
        QFETCH(QString, new_pin);
        SignedIn s(server, QStringLiteral("en"));
        QVERIFY(s.ready());
        // Changes only the records the app holds, and does so before the page opens. The server
        // still has no PIN for this member, which is why the reply to set_pin is canned below.
        edit_records(s.session(),
                     [&](QJsonObject& me) { me[QStringLiteral("pin_set")] = pin_set; });
        s.go(QStringLiteral("pin"));
        QCOMPARE(s.r.page(), QStringLiteral("pin"));
        s.r.linger();
        // isVisibleTo asks whether the entry would show within its page, so the answer depends on
        // the page's own hiding and not on the state of the window around it.
        QCOMPARE(s.entry("old_pin")->isVisibleTo(s.page()), pin_set);
        // Two parents up is the block holding both caption and box. A change to how the page nests
        // its fields has to be matched here.
        QCOMPARE(s.entry("old_pin")->parentWidget()->parentWidget()->isVisibleTo(s.page()),
                 pin_set); // the caption goes with the box
        QVERIFY(s.entry("new_pin")->isVisible());
        QCOMPARE(s.entry("new_pin")->placeholderText(), QStringLiteral("4–6 digits"));
        QCOMPARE(s.entry("new_pin")->echoMode(), QLineEdit::Password);
        if (pin_set) QVERIFY(s.fill(QStringLiteral("old_pin"), old_pin));
        QVERIFY(s.fill(QStringLiteral("new_pin"), new_pin));
        // Set before the press, so that rows such as "1234" to "9876" succeed although the server
        // never stored "1234".
        QVERIFY(s.can(QStringLiteral("set_pin"), {{"ok", true}}));
        // Signing in and opening the page have already sent requests. Without clearing, an earlier
        // "me" could satisfy the check for the re-read below.
        server.clearLog();
        QVERIFY(s.press(QStringLiteral("save_btn")));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("profile"); }));
        QCOMPARE(s.sent(QStringLiteral("set_pin")),
                 (QJsonObject{{"old", old_pin}, {"new", new_pin}}));
        // The member's records were re-read before the profile opened.
        const QJsonArray log = server.log();
        QVERIFY(requests_of(log, QStringLiteral("me")).size() >= 1);
        QStringList order; // the background notice poll left out
        for (const QJsonValue& e : log)
            if (e.toObject().value("action").toString() != QLatin1String("notif_new"))
                order << e.toObject().value("action").toString();
        // Only the first two actions are pinned. Whatever the profile page asks for afterwards may
        // come in any order.
        QCOMPARE(order.mid(0, 2), (QStringList{"set_pin", "me"}));
        QCOMPARE(s.toasts(), (QList<QPair<QString, QString>>{{QStringLiteral("PIN set"), "ok"}}));
    }

    // Against the server's own rules: after the first PIN the page asks for
    // the current one.
    void first_pin_then_the_page_asks_for_it() {
        // No canned reply here: the server stores the PIN and reports it back itself.
        SignedIn s(server);
        QVERIFY(s.ready());
        // The premise of the test: a new member starts without a PIN, so only the new one has to
        // be filled in.
        QVERIFY(!s.session().member().pin_set);
        s.go(QStringLiteral("pin"));
        QVERIFY(s.fill(QStringLiteral("new_pin"), QStringLiteral("2468")));
        QVERIFY(s.press(QStringLiteral("save_btn")));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("profile"); }));
        // Nothing in this test edits the records, so the flag can only have changed through the
        // app's own handling of the successful save.
        QVERIFY(s.session().member().pin_set);
        s.go(QStringLiteral("pin"));
        QVERIFY(s.entry("old_pin")->isVisible());
        QVERIFY(s.entry("new_pin")->isVisible());
    }

    // A refusal leaves the page with what was typed, for a correction.
    void refusals_keep_the_page_filled_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("toast");
        const QStringList pin{"old_pin", "new_pin"};
        const QStringList pass{"old_password", "new_password"};
        const QStringList freeze{"freeze_password"};
        QTest::newRow("pin") << "pin"
                             << "set_pin" << pin << "save_btn"
                             << QJsonObject{{"ok", false}, {"error", "Wrong PIN"}} << "Wrong PIN";
        // A refusal without a text of its own falls back to the general "Error".
        QTest::newRow("pin, no error text")
            << "pin"
            << "set_pin" << pin << "save_btn" << QJsonObject{{"ok", false}} << "Error";
        QTest::newRow("password") << "pass"
                                  << "change_password" << pass << "save_btn"
                                  << QJsonObject{{"ok", false}, {"error", "Too weak"}}
                                  << "Too weak";
        // A reply without `ok` counts as a refusal, not as a success.
        QTest::newRow("password, ok missing")
            << "pass"
            << "change_password" << pass << "save_btn" << QJsonObject{{"error", "Wrong password"}}
            << "Wrong password";
        QTest::newRow("freeze") << "freeze"
                                << "account_freeze" << freeze << "freeze_btn"
                                << QJsonObject{{"ok", false}, {"error", "Wrong password"}}
                                << "Wrong password";
        // The text "true" is not the JSON value true, so this reply is a refusal too, and the
        // account must not be treated as frozen.
        QTest::newRow("freeze, ok as text")
            << "freeze"
            << "account_freeze" << freeze << "freeze_btn"
            << QJsonObject{{"ok", "true"}, {"error", "Nope"}} << "Nope";
    }
    void refusals_keep_the_page_filled() {
        QFETCH(QString, route);
        QFETCH(QString, action);
        QFETCH(QStringList, entries);
        QFETCH(QString, button);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, toast);
        SignedIn s(server, QStringLiteral("en"));
        QVERIFY(s.ready());
        // With a PIN set the page shows old_pin as well, which the "pin" rows need in order to
        // fill both entries. The other routes are unaffected.
        edit_records(s.session(), [&](QJsonObject& me) { me[QStringLiteral("pin_set")] = true; });
        s.go(route);
        // Kept for comparison after the refusal: the same pointer means the page was neither left
        // nor rebuilt.
        QWidget* page = s.page();
        for (const QString& e : entries)
            QVERIFY(s.fill(e, e + QStringLiteral(" typed")));
        QVERIFY(s.can(action, reply));
        server.clearLog();
        QVERIFY(s.press(button));
        QVERIFY(s.r.settle([&] { return !s.toasts().isEmpty(); }));
        // Waits on after the toast, so that a late page change or a second request would be caught
        // by the checks below.
        QVERIFY(s.quiet());
        QCOMPARE(s.toasts(), (QList<QPair<QString, QString>>{{toast, "err"}}));
        QCOMPARE(s.page(), page);
        for (const QString& e : entries)
            QCOMPARE(s.typed(e), e + QStringLiteral(" typed"));
        // No refusal may end the session, not even a refused freeze, whose success would.
        QCOMPARE(s.session().envelope_token(), s.token);
        // One press sends one request; a refusal is not retried.
        QCOMPARE(requests_of(server.log(), action).size(), 1);
    }

    void password_change_keeps_the_session() {
        SignedIn s(server, QStringLiteral("en"));
        QVERIFY(s.ready());
        s.go(QStringLiteral("pass"));
        QCOMPARE(s.entry("old_password")->placeholderText(), QStringLiteral("Current password"));
        QCOMPARE(s.entry("new_password")->placeholderText(), QStringLiteral("New password"));
        // The outer and inner spaces are deliberate: the comparison below expects them in the
        // request unchanged. This is not the member's real password, hence the canned reply.
        QVERIFY(s.fill(QStringLiteral("old_password"), QStringLiteral(" Old pass1 ")));
        QVERIFY(s.fill(QStringLiteral("new_password"), QStringLiteral("New pass2")));
        QVERIFY(s.can(QStringLiteral("change_password"), {{"ok", true}}));
        server.clearLog();
        QVERIFY(s.press(QStringLiteral("save_btn")));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("profile"); }));
        QCOMPARE(s.sent(QStringLiteral("change_password")),
                 (QJsonObject{{"old", " Old pass1 "}, {"new", "New pass2"}}));
        QCOMPARE(s.toasts(),
                 (QList<QPair<QString, QString>>{{QStringLiteral("Password changed"), "ok"}}));
        // The session is checked in three places: the token held in memory, the stored token, and
        // the bar that belongs to the signed-in frame.
        QCOMPARE(s.session().envelope_token(), s.token);
        QCOMPARE(s.r.memory.value, s.token);
        QVERIFY(s.r.app->root().bar());
    }

    // Against the server: the new password signs in, and this device's
    // session goes on.
    void password_change_at_the_server() {
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("pass"));
        QVERIFY(s.fill(QStringLiteral("old_password"), PASSWORD));
        QVERIFY(s.fill(QStringLiteral("new_password"), QStringLiteral("Changed456")));
        QVERIFY(s.press(QStringLiteral("save_btn")));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("profile"); }));
        // Asks the server directly with the token from before the change, so the answer does not
        // depend on anything the app remembers.
        QVERIFY(server.api(QStringLiteral("me"), {{"_t", s.token}}).value("ok").toBool());
        QVERIFY(server
                    .api(QStringLiteral("login"),
                         {{"email", s.email}, {"password", QStringLiteral("Changed456")}})
                    .value("ok")
                    .toBool());
    }

    // The freeze ends the session here: no token held or stored, the
    // signed-out frame, the sign-in page and the plain blocked toast, with no
    // sign-out sent after it. Back there then follows the signed-out rule.
    void freeze_lands_on_sign_in() {
        SignedIn s(server, QStringLiteral("en"));
        QVERIFY(s.ready());
        s.go(QStringLiteral("freeze"));
        QVERIFY(s.fill(QStringLiteral("freeze_password"), QStringLiteral("my password")));
        QVERIFY(s.can(QStringLiteral("account_freeze"), {{"ok", true}}));
        // What the pages before asked for is answered before the log starts afresh.
        QVERIFY(s.r.settle([&] { return s.r.app->net().in_flight() == 0; }));
        // From here the log must hold the freeze and nothing else, which is why the requests still
        // under way were waited for first.
        server.clearLog();
        QVERIFY(s.press(QStringLiteral("freeze_btn")));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("login"); }));
        // A sign-out request sent after the page change would need time to reach the log. Checking
        // at once could miss it.
        QVERIFY(s.quiet());
        QCOMPARE(s.sent(QStringLiteral("account_freeze")),
                 (QJsonObject{{"password", "my password"}}));
        QCOMPARE(s.session().envelope_token(), QString());
        QCOMPARE(s.r.memory.value, QString());
        QVERIFY(!s.r.app->root().bar());
        // The freeze succeeded, yet its toast carries the "err" sound, as a warning and not as a
        // confirmation.
        QCOMPARE(s.toasts(), (QList<QPair<QString, QString>>{
                                 {QStringLiteral("Your account has been blocked"), "err"}}));
        const QJsonArray log = server.log();
        // The strictest of the three log checks: one entry in all. On failure it prints the whole
        // log, and the two checks below name the requests that matter most.
        QVERIFY2(log.size() == 1, QJsonDocument(log).toJson().constData());
        QVERIFY(requests_of(log, QStringLiteral("logout")).isEmpty());
        QVERIFY(requests_of(log, QStringLiteral("push_unreg")).isEmpty());
        // On the sign-in page the first back does not quit and the second does, so the count goes
        // from 0 to 1.
        s.r.app->nav().on_back();
        QCOMPARE(s.r.platform.quits, 0);
        s.r.app->nav().on_back();
        QCOMPARE(s.r.platform.quits, 1);
    }

    // Against the server: the frozen account is refused at the next sign-in,
    // with the server's own text.
    void frozen_account_cannot_sign_in() {
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("freeze"));
        QVERIFY(s.fill(QStringLiteral("freeze_password"), PASSWORD));
        QVERIFY(s.press(QStringLiteral("freeze_btn")));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("login"); }));
        // The freeze also ends the old token at the server, not just its copy in the app.
        QVERIFY(!server.api(QStringLiteral("me"), {{"_t", s.token}}).value("ok").toBool());
        // Signs in with the correct password, so the refusal comes from the freeze and not from a
        // mistyped password.
        const QJsonObject again =
            server.api(QStringLiteral("login"), {{"email", s.email}, {"password", PASSWORD}});
        QVERIFY(!again.value("ok").toBool());
        QVERIFY(!again.value("error").toString().isEmpty());
        QCOMPARE(s.session().envelope_token(), QString());
    }

    void pages_in_both_languages_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    void pages_in_both_languages() {
        QFETCH(QString, lang);
        SignedIn s(server, lang);
        QVERIFY(s.ready());
        // Makes the PIN page show both of its entries, its fullest layout, in each language.
        edit_records(s.session(), [&](QJsonObject& me) { me[QStringLiteral("pin_set")] = true; });
        for (const QString& route :
             {QStringLiteral("pin"), QStringLiteral("pass"), QStringLiteral("freeze")}) {
            // The routes are opened one after another in the same app, so moving from one page
            // straight to the next is covered too.
            s.go(route);
            QCOMPARE(s.r.page(), route);
            s.r.linger();
        }
    }
};

// Supplies main with an application object, which widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestSecurity)
#include "test_ui_security.moc"
