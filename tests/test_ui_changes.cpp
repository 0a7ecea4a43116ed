// Changes the member sends, in the real app against the local server, raced
// against what a member does while they are out: a second quick tap, the back
// button, a sign-out by another request. The answers wait at a gate until the
// test lets them go, so each race is run exactly, on the manual clock (the
// busy overlay never arms: it would come 0.3 s after a tap).
#include "i18n/lang.h"
#include "shell/navigator.h"
#include "shell/root.h"
#include "support/member.h"
#include "support/reply_gate.h"
#include "ui/code_entry.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

const QString kPw = QStringLiteral("Secret123");

// A member signed in on the app, whose requests go through a gate.
struct OnGate : MemberApp {
    explicit OnGate(DevServer& server, bool codes_on = false)
        : MemberApp(server, {.start = false, .signed_in = false}), gate(server, false) {
        static int n = 0;
        email = QStringLiteral("changes%1@zarnel.test").arg(++n);
        server.createAccount(email, kPw, codes_on, 500);
        QJsonObject login{{"email", email}, {"password", kPw}};
        if (codes_on) login.insert(QStringLiteral("code"), server.totpCode(email));
        token = server.api(QStringLiteral("login"), login).value("token").toString();
        r.memory.value = token;
        gate.pass_through = true;
    }
    bool start() {
        if (token.isEmpty() || !gate.listen()) return false;
        r.run.base_url = gate.baseUrl();
        MemberApp::start();
        return r.rested() && r.page() == QLatin1String("home") && quiet();
    }
    bool open(const QString& route) {
        open_page(r.app->nav(), route);
        return quiet() && r.page() == route;
    }
    // From now on the answers wait at the gate.
    void hold() { gate.pass_through = false; }
    // An answer to `action` is at the gate, waiting.
    bool holding(const QString& action) {
        return wait_real([&] {
            for (const ReplyGate::Exchange* e : gate.held())
                if (e->action == action) return true;
            return false;
        });
    }
    // Lets the first held answer to `action` go.
    bool release(const QString& action) {
        for (const ReplyGate::Exchange* e : gate.held())
            if (e->action == action) return gate.release(e->id);
        return false;
    }
    // Lets every answer go, now and from now on.
    void release_all() {
        gate.pass_through = true;
        gate.release_all();
    }
    // The system back button.
    void back() {
        emit r.app->root().back_pressed();
        QCoreApplication::processEvents();
    }
    // Nothing more on its way: no request in flight or at the gate, and the
    // server's log unchanged over two reads.
    bool quiet() {
        return r.settle([&] {
            if (r.app->net().in_flight() != 0 || gate.upstream() != 0 || !gate.held().isEmpty())
                return false;
            const auto size = server.log().size();
            return app_idle(r.app->net()) && gate.upstream() == 0 && server.log().size() == size;
        });
    }
    int sent(const QString& action) { return int(requests_of(server.log(), action).size()); }
    // Requests of `action` sent after the first request of `after`.
    int sent_after(const QString& after, const QString& action) {
        const QJsonArray log = server.log();
        bool past = false;
        int n = 0;
        for (const QJsonValue& v : log) {
            const QString a = v.toObject().value(QStringLiteral("action")).toString();
            if (past && a == action) ++n;
            past = past || a == after;
        }
        return n;
    }
    // The right-hand text of the profile's row `key`, as the profile shows it now.
    QString profile_row(const QString& key) {
        if (r.page() != QLatin1String("profile")) return QStringLiteral("<not on the profile>");
        auto* row = find<QAbstractButton>(QStringLiteral("row_") + key);
        auto* value = row ? row->findChild<QLabel*>(QStringLiteral("value")) : nullptr;
        return value ? value->text() : QStringLiteral("<no row>");
    }
    QString invite_code_of_another() {
        const QString other = QStringLiteral("referrer-of-") + email;
        server.createAccount(other, kPw);
        const QString token =
            server.api(QStringLiteral("login"), {{"email", other}, {"password", kPw}})
                .value("token")
                .toString();
        return server.api(QStringLiteral("me"), {{"_t", token}})
            .value("user")
            .toObject()
            .value("invite")
            .toString();
    }
    // A payout wallet of the member's, added on the server before the app starts.
    bool add_wallet(const QString& name) {
        return server
            .api(QStringLiteral("wallet_add"), {{"_t", r.memory.value},
                                                {"type", "bkash"},
                                                {"name", name},
                                                {"address", "01712345678"},
                                                {"pin", "1234"}})
            .value("ok")
            .toBool();
    }
    // The `i`th control named `name` on the page, in the order they are shown.
    QWidget* nth(const QString& name, int i) {
        const QList<QAbstractButton*> all =
            page() ? page()->findChildren<QAbstractButton*>(name) : QList<QAbstractButton*>();
        return i < all.size() ? all.at(i) : nullptr;
    }
    // Types the six digits into the code entry in `box`, as the keyboard would.
    bool enter_code(QWidget* box) {
        auto* entry = box ? box->findChild<ui::OtpEdit*>() : nullptr;
        if (!entry || !press(entry) || !entry->hasFocus()) return false;
        QTest::keyClicks(entry, server.totpCode(email));
        return true;
    }

    ReplyGate gate;
};

// The answers the marketplace and the missions page wait for, canned.
QJsonObject ready_mission() {
    return {{"id", 41},         {"title", "First steps"}, {"desc", ""},
            {"reward", 2.5},    {"type", "count"},        {"target", 1},
            {"progress", 1},    {"expires", 0},           {"claimed", false},
            {"expired", false}, {"ready", true}};
}

} // namespace

class TestChanges : public QObject {
    Q_OBJECT
    DevServer server;

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        i18n::apply_lang(QStringLiteral("en"));
    }
    void init() { server.resetBetweenTests(); }

    // Two quick taps on a control that sends a change (before the busy
    // overlay comes) send it once; the page its answer opens stays.
    void a_second_quick_tap_sends_nothing_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("answered_late"); // the second tap comes before the answer
        QTest::addColumn<QString>("then");       // the page shown once the answer is in
        QTest::newRow("take order, answered at once") << "buy"
                                                      << "take_btn"
                                                      << "task_take" << false << "task";
        QTest::newRow("take order, answered late") << "buy"
                                                   << "take_btn"
                                                   << "task_take" << true << "task";
        QTest::newRow("claim a reward") << "missions"
                                        << "claim_btn"
                                        << "mission_claim" << true << "missions";
        QTest::newRow("set the PIN") << "pin"
                                     << "save_btn"
                                     << "set_pin" << true << "profile";
        QTest::newRow("send a complaint") << "tnew"
                                          << "send_btn"
                                          << "ticket_create" << true << "tv";
        QTest::newRow("name the referrer") << "referrer"
                                           << "set_btn"
                                           << "set_referrer" << true << "referrer";
        QTest::newRow("log out the other devices") << "devices"
                                                   << "logout_all_btn"
                                                   << "logout_all" << true << "devices";
    }
    void a_second_quick_tap_sends_nothing() {
        QFETCH(QString, route);
        QFETCH(QString, control);
        QFETCH(QString, action);
        QFETCH(bool, answered_late);
        QFETCH(QString, then);
        if (route == QLatin1String("missions"))
            QVERIFY(server.fault(
                QStringLiteral("missions"), QStringLiteral("canned"),
                {{"body", body({{"ok", true}, {"missions", QJsonArray{ready_mission()}}})}}));
        if (action == QLatin1String("mission_claim"))
            QVERIFY(server.fault(action, QStringLiteral("canned"),
                                 {{"body", body({{"ok", true}, {"reward", 2.5}})}}));
        OnGate m(server);
        QVERIFY(m.start());
        QVERIFY(m.open(route));
        if (route == QLatin1String("pin")) QVERIFY(m.fill(QStringLiteral("new_pin"), "4321"));
        if (route == QLatin1String("tnew")) {
            QVERIFY(m.fill(QStringLiteral("subject"), QStringLiteral("Late payout")));
            m.find<QTextEdit>(QStringLiteral("details"))->setPlainText(QStringLiteral("Order 7"));
        }
        if (route == QLatin1String("referrer"))
            QVERIFY(m.fill(QStringLiteral("ref_code"), m.invite_code_of_another()));
        QWidget* c = m.find(control);
        QVERIFY(c);
        if (answered_late) m.hold();
        QVERIFY(m.press(c));
        if (answered_late) QVERIFY(m.holding(action));
        // The finger comes down again where it was, on whatever is there now.
        press_at(&m.r.app->root(), c->mapTo(&m.r.app->root(), c->rect().center()));
        m.release_all();
        QVERIFY(m.quiet());
        QCOMPARE(m.sent(action), 1);
        QCOMPARE(m.r.page(), then);
    }

    // While a change is out, every control that sends it for the same record
    // takes no press, also one built since on another page; the same control
    // of another record does.
    void the_same_change_from_another_control_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("control"); // on the wallet list
        QTest::newRow("a wallet deleted, then its delete button on the list") << "wallet_del"
                                                                              << "delete_btn";
        QTest::newRow("a wallet made the default, then the list opened again") << "wallet_default"
                                                                               << "default_btn";
    }
    void the_same_change_from_another_control() {
        QFETCH(QString, action);
        QFETCH(QString, control);
        OnGate m(server);
        QVERIFY(m.add_wallet(QStringLiteral("First")));
        QVERIFY(m.add_wallet(QStringLiteral("Second")));
        QVERIFY(m.start());
        QVERIFY(m.open(QStringLiteral("wallets")));
        const bool deleting = action == QLatin1String("wallet_del");
        if (deleting) {
            // The list's button opens the page that asks for the PIN and sends.
            QVERIFY(m.press(m.nth(control, 0)));
            QVERIFY(m.fill(QStringLiteral("del_pin"), QStringLiteral("1234")));
            m.hold();
            QVERIFY(m.press(m.find(QStringLiteral("del_btn"))));
        } else {
            m.hold();
            QVERIFY(m.press(m.nth(control, 0)));
        }
        QVERIFY(m.holding(action));
        // The list again, built while the change is out.
        if (deleting) {
            m.back();
        } else {
            m.r.app->nav().go(nav::routes::profile);
            m.r.app->nav().go(nav::routes::wallets);
        }
        QCOMPARE(m.r.page(), QStringLiteral("wallets"));
        QVERIFY(m.press(m.nth(control, 0)));
        QCOMPARE(m.r.page(), QStringLiteral("wallets"));
        QVERIFY(!m.find(QStringLiteral("del_pin")));
        if (deleting) {
            // Another wallet's deletion is another intent.
            QVERIFY(m.press(m.nth(control, 1)));
            QVERIFY(m.find(QStringLiteral("del_pin")));
        }
        m.release_all();
        QVERIFY(m.quiet());
        QCOMPARE(m.sent(action), 1);
    }

    // A change the member left while it was sent: the member's records are
    // read back all the same, and what the member sees next follows them.
    void a_change_left_early_reads_the_member_back_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("row");   // the profile row that shows the change
        QTest::addColumn<QString>("shown"); // what it says then
        QTest::newRow("authenticator codes switched on, back twice") << "totp on"
                                                                     << "totp_enable"
                                                                     << "totp"
                                                                     << "Linked";
        QTest::newRow("authenticator codes switched off, back twice") << "totp off"
                                                                      << "totp_disable"
                                                                      << "totp"
                                                                      << "Not linked";
        QTest::newRow("referrer named, back twice") << "referrer"
                                                    << "set_referrer"
                                                    << "referrer"
                                                    << "<the referrer>";
        QTest::newRow("PIN set, back to the profile") << "pin"
                                                      << "set_pin"
                                                      << "pin"
                                                      << "Set";
    }
    void a_change_left_early_reads_the_member_back() {
        QFETCH(QString, change);
        QFETCH(QString, action);
        QFETCH(QString, row);
        QFETCH(QString, shown);
        OnGate m(server, change == QLatin1String("totp off"));
        QVERIFY(m.start());
        QString referrer;
        if (change.startsWith(QLatin1String("totp"))) {
            QVERIFY(m.open(QStringLiteral("totp")));
            if (change == QLatin1String("totp on")) {
                QVERIFY(m.press(m.find(QStringLiteral("totp_generate"))));
                QVERIFY(m.quiet());
                QVERIFY(m.find(QStringLiteral("totp_key")));
            } else {
                QVERIFY(m.press(m.find(QStringLiteral("totp_disable_toggle"))));
                QVERIFY(m.fill(QStringLiteral("totp_password"), kPw));
            }
        } else if (change == QLatin1String("referrer")) {
            QVERIFY(m.open(QStringLiteral("referrer")));
            const QString code = m.invite_code_of_another();
            QVERIFY(m.fill(QStringLiteral("ref_code"), code));
            referrer = QStringLiteral("referrer-of-") + m.email; // the server names it so
        } else {
            QVERIFY(m.open(QStringLiteral("pin")));
            QVERIFY(m.fill(QStringLiteral("new_pin"), QStringLiteral("4321")));
        }
        m.hold();
        if (change == QLatin1String("totp on"))
            QVERIFY(m.enter_code(m.page()));
        else if (change == QLatin1String("totp off"))
            QVERIFY(m.enter_code(m.find(QStringLiteral("totp_disable_box"))));
        else
            QVERIFY(m.press(m.find(change == QLatin1String("pin") ? QStringLiteral("save_btn")
                                                                  : QStringLiteral("set_btn"))));
        QVERIFY(m.holding(action));
        // Back while it is out: the PIN page leads to the profile; from a
        // field with the keyboard up, the first back only closes it.
        m.back();
        if (change != QLatin1String("pin")) m.back();
        QVERIFY(m.r.page() != QLatin1String("totp") && m.r.page() != QLatin1String("referrer") &&
                m.r.page() != QLatin1String("pin"));
        m.release_all();
        QVERIFY(m.quiet());
        QCOMPARE(m.sent_after(action, QStringLiteral("me")), 1);
        if (m.r.page() != QLatin1String("profile")) QVERIFY(m.open(QStringLiteral("profile")));
        if (shown == QLatin1String("<the referrer>")) shown = referrer;
        QCOMPARE(m.profile_row(row), shown);
    }

    // A change the member left while it was sent is told whatever page shows
    // once its answer comes: the toast is above every page.
    void the_outcome_is_told_on_any_page_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("told");
        QTest::newRow("a complaint sent, back pressed while it is sent") << "tnew"
                                                                         << "ticket_create"
                                                                         << "Complaint submitted";
        QTest::newRow("a PIN set, back pressed while it is sent") << "pin"
                                                                  << "set_pin"
                                                                  << "PIN set";
        QTest::newRow("a key for codes refused, back pressed while it is asked for")
            << "totp"
            << "totp_setup"
            << "No more keys today";
    }
    void the_outcome_is_told_on_any_page() {
        QFETCH(QString, route);
        QFETCH(QString, action);
        QFETCH(QString, told);
        if (action == QLatin1String("totp_setup"))
            QVERIFY(server.fault(action, QStringLiteral("canned"),
                                 {{"body", body({{"ok", false}, {"error", told}})}}));
        OnGate m(server);
        QVERIFY(m.start());
        QVERIFY(m.open(route));
        QWidget* send = nullptr;
        if (route == QLatin1String("tnew")) {
            QVERIFY(m.fill(QStringLiteral("subject"), QStringLiteral("Late payout")));
            m.find<QTextEdit>(QStringLiteral("details"))->setPlainText(QStringLiteral("Order 7"));
            send = m.find(QStringLiteral("send_btn"));
        } else if (route == QLatin1String("totp")) {
            send = m.find(QStringLiteral("totp_generate"));
        } else {
            QVERIFY(m.fill(QStringLiteral("new_pin"), QStringLiteral("4321")));
            send = m.find(QStringLiteral("save_btn"));
        }
        m.hold();
        QVERIFY(m.press(send));
        QVERIFY(m.holding(action));
        m.back();
        const QString left_for = m.r.page();
        QVERIFY(left_for != route);
        m.release_all();
        QVERIFY(m.quiet());
        QCOMPARE(m.sent(action), 1);
        QCOMPARE(m.toasts(), QStringList{told});
        // Told, not taken anywhere: the page the member went to stays.
        QCOMPARE(m.r.page(), left_for);
    }

    // A change answered after the session ended (another request's "auth"
    // answer signed the member out meanwhile): nothing follows it at all.
    void nothing_follows_a_session_that_ended_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("action");
        QTest::newRow("a reward claimed") << "missions"
                                          << "claim_btn"
                                          << "mission_claim";
        QTest::newRow("an order taken") << "buy"
                                        << "take_btn"
                                        << "task_take";
    }
    void nothing_follows_a_session_that_ended() {
        QFETCH(QString, route);
        QFETCH(QString, control);
        QFETCH(QString, action);
        QVERIFY(server.fault(
            QStringLiteral("missions"), QStringLiteral("canned"),
            {{"body", body({{"ok", true}, {"missions", QJsonArray{ready_mission()}}})}}));
        QVERIFY(server.fault(QStringLiteral("mission_claim"), QStringLiteral("canned"),
                             {{"body", body({{"ok", true}, {"reward", 2.5}})}}));
        OnGate m(server);
        QVERIFY(m.start());
        QVERIFY(m.open(route));
        m.hold();
        QVERIFY(m.press(m.find(control)));
        QVERIFY(m.holding(action));
        // The session ends on the server; the next request the member makes
        // is answered "auth" and signs the member out.
        QVERIFY(server.expireSessions(m.email));
        QVERIFY(m.press(m.r.app->root().findChild<QAbstractButton*>(QStringLiteral("tab:orders"))));
        QVERIFY(m.holding(QStringLiteral("orders")));
        QVERIFY(m.release(QStringLiteral("orders")));
        QVERIFY(wait_real([&] { return m.r.page() == QLatin1String("login"); }));
        m.release_all();
        QVERIFY(m.quiet());
        QCOMPARE(m.r.page(), QStringLiteral("login"));
        QVERIFY(!m.r.app->root().findChild<QWidget*>(QStringLiteral("celebrate")));
        QCOMPARE(m.toasts(), QStringList());
        QCOMPARE(m.sent_after(action, QStringLiteral("me")), 0);
    }
};

QTEST_MAIN(TestChanges)
#include "test_ui_changes.moc"
