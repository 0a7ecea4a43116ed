// The devices page in the real app against the local server: ending the
// other sign-ins while this device stays signed in, and the administrators'
// list of accounts sharing an IP, read defensively and shown line by line.
#include "i18n/lang.h"
#include "logic/actions_security.h"
#include "logic/json.h"
#include "logic/session.h"
#include "shell/navigator.h"
#include "support/member.h"
#include "support/records.h"
#include "ui/builders.h"
#include "ui/kit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QJsonDocument>
#include <QLabel>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

const QColor GREEN{0x05, 0x96, 0x69};
const QColor RED{0xEF, 0x44, 0x44};

// Three accounts on two IPs: the page's own (plain, never seen), then a
// banned and frozen one with every extra, and a frozen one.
QJsonObject two_groups() {
    const QJsonObject own{{"id", 7},
                          {"email", "own@zarnel.test"},
                          {"balance", 12.5},
                          {"orders", 3},
                          {"created", 0},
                          {"reg_ip", "10.0.0.1"},
                          {"last_ip", "10.0.0.2"},
                          {"last_seen", 1700000000},
                          {"times_here", 4}};
    const QJsonObject banned{
        {"id", "8"},
        {"email", "banned@zarnel.test"},
        {"banned", true},
        {"frozen", true},
        {"created", 1600000000},
        {"dev", "Pixel 7 / Android 14"},
        {"ref_email", "boss@zarnel.test"},
        {"wallets",
         QJsonArray{QJsonObject{{"type", "bkash"}, {"address", "01712345678"}}, "not a wallet",
                    QJsonObject{{"type", "usdt_trc20"}, {"address", "TQn9Y2k"}}}}};
    const QJsonObject frozen{{"id", 9}, {"email", "frozen@zarnel.test"}, {"frozen", true}};
    return {{"ok", true},
            {"tracked", 3},
            {"total", 10},
            {"self", "7"},
            {"ips",
             QJsonArray{
                 QJsonObject{{"ip", "10.0.0.2"}, {"count", 1}, {"accounts", QJsonArray{own}}},
                 QJsonObject{
                     {"ip", "10.0.0.3"}, {"count", 2}, {"accounts", QJsonArray{banned, frozen}}}}}};
}

struct SignedIn : MemberApp {
    explicit SignedIn(DevServer& server, const QString& lang = QStringLiteral("en"))
        : MemberApp(server, {.lang = lang, .name = QStringLiteral("devices")}) {}
    // The devices page, its administrators' block (if any) filled.
    void open(bool admin) {
        edit_records(session(), [&](QJsonObject& me) { me[QStringLiteral("is_admin")] = admin; });
        r.app->nav().go(nav::routes::devices);
        QVERIFY(r.settle(
            [this] { return r.app->net().in_flight() == 0 && !find<QLabel>("admin_loading"); }));
        // Drawn, as the member sees it: the block's lists build what is near the view.
        r.linger();
    }
    template <class W = QWidget> QList<W*> all(QWidget* in, const char* name) {
        return in ? in->findChildren<W*>(QLatin1String(name)) : QList<W*>{};
    }
    QStringList texts(QWidget* in, const char* name) {
        QStringList out;
        for (QLabel* l : all<QLabel>(in, name))
            out << l->text();
        return out;
    }
    // Every label text a member can see on the page.
    QStringList visible_texts() {
        QStringList out;
        for (QLabel* l : page()->findChildren<QLabel*>())
            if (l->isVisibleTo(page())) out << l->text();
        return out;
    }
};

} // namespace

class TestDevices : public QObject {
    Q_OBJECT
    DevServer server;

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void init() {
        server.resetBetweenTests();
        i18n::apply_lang(QString());
    }

    void logout_all_reply_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("token");
        QTest::newRow("new token") << QJsonObject{{"ok", true}, {"token", "t2"}} << true << "t2";
        QTest::newRow("ok without a token") << QJsonObject{{"ok", true}} << false << "";
        QTest::newRow("token not text") << QJsonObject{{"ok", true}, {"token", 5}} << false << "";
        QTest::newRow("refused with a token")
            << QJsonObject{{"ok", false}, {"token", "t3"}} << false << "";
    }
    void logout_all_reply() {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, ok);
        QFETCH(QString, token);
        const proto::LogoutAllReply r = proto::read_logout_all(reply);
        QCOMPARE(r.outcome.ok, ok);
        QCOMPARE(r.token, token);
    }

    // Wrong types read as the documented defaults; entries that are not
    // records are skipped.
    void admin_reply_defaults() {
        const proto::AdminDevicesReply r = proto::read_admin_devices(
            {{"ok", true},
             {"tracked", "x"},
             {"total", QJsonArray{}},
             {"self", 12},
             {"ips", QJsonArray{5, QJsonObject{{"count", "3"},
                                               {"accounts", QJsonArray{QJsonObject{}, "x"}}}}}});
        QCOMPARE(r.tracked, 0);
        QCOMPARE(r.total, 0);
        QCOMPARE(r.self, QStringLiteral("12"));
        QCOMPARE(r.ips.size(), 1);
        QCOMPARE(r.ips[0].ip, QString());
        QCOMPARE(r.ips[0].count, 3);
        QCOMPARE(r.ips[0].accounts.size(), 1);
        const proto::DeviceAccount& a = r.ips[0].accounts[0];
        QCOMPARE(a.balance, QStringLiteral("0"));
        QCOMPARE(a.orders, QStringLiteral("0"));
        QCOMPARE(a.times_here, QStringLiteral("0"));
        QCOMPARE(a.status_word(), QStringLiteral("active"));
        QVERIFY(!r.is_self(a)); // no id is nobody's
        QCOMPARE(json::text_of(0.1), QStringLiteral("0.1"));
        QCOMPARE(json::text_of(125.5), QStringLiteral("125.5"));
        QCOMPARE(json::text_of(40), QStringLiteral("40"));
        QCOMPARE(json::text_of("1e3"), QStringLiteral("1e3"));
        QVERIFY(proto::read_admin_devices({{"ips", "none"}}).ips.isEmpty());
    }

    // Without `is_admin` the page is the card, the note and the button, and
    // asks the server nothing.
    void non_administrator_sees_three_items_data() {
        QTest::addColumn<QJsonValue>("is_admin");
        QTest::newRow("false") << QJsonValue(false);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("text") << QJsonValue("true");
    }
    void non_administrator_sees_three_items() {
        QFETCH(QJsonValue, is_admin);
        SignedIn s(server);
        QVERIFY(s.ready());
        server.clearLog();
        edit_records(s.session(), [&](QJsonObject& me) {
            me.remove(QStringLiteral("is_admin"));
            if (!is_admin.isUndefined()) me[QStringLiteral("is_admin")] = is_admin;
        });
        s.r.app->nav().go(nav::routes::devices);
        QVERIFY(s.quiet());
        QCOMPARE(s.r.page(), QStringLiteral("devices"));
        const QStringList shown = s.visible_texts();
        QVERIFY(shown.contains(QStringLiteral("This device")));
        QVERIFY(shown.contains(QStringLiteral("You are currently logged in on this device")));
        QVERIFY(s.find("devices_note"));
        QVERIFY(s.find("logout_all_btn"));
        QVERIFY(!shown.contains(QStringLiteral("ADMIN ONLY - accounts on the same IP")));
        QVERIFY(!shown.contains(QStringLiteral("Loading...")));
        QVERIFY(!s.find("admin_block"));
        QVERIFY(requests_of(server.log(), QStringLiteral("admin_devices")).isEmpty());
        // The title row and the three items.
        auto* column = qobject_cast<ui::Box*>(s.find("this_device")->parentWidget());
        QVERIFY(column);
        QCOMPARE(column->lay()->count(), 4);
    }

    void administrator_block_line_by_line() {
        SignedIn s(server, QStringLiteral("zh")); // its texts are English in every language
        QVERIFY(s.ready());
        QVERIFY(s.can(QStringLiteral("admin_devices"), two_groups()));
        s.open(true);
        QVERIFY(s.visible_texts().contains(QStringLiteral("ADMIN ONLY - accounts on the same IP")));
        QCOMPARE(
            s.texts(s.find("admin_summary"), "admin_tracked"),
            QStringList{QStringLiteral(
                "3 of 10 accounts have an IP recorded so far (it fills in as people open the app).")});
        const QList<QWidget*> groups = s.all(s.find("admin_block"), "ip_group");
        QCOMPARE(groups.size(), 2);
        QCOMPARE(s.texts(groups[0], "ip_heading"), QStringList{"IP  10.0.0.2"});
        QCOMPARE(s.texts(groups[1], "ip_heading"), QStringList{"IP  10.0.0.3"});

        const QList<QWidget*> own = s.all(groups[0], "admin_account");
        QCOMPARE(own.size(), 1);
        QCOMPARE(s.texts(own[0], "account_email"), QStringList{"own@zarnel.test   (this account)"});
        QCOMPARE(s.texts(own[0], "account_line"),
                 (QStringList{"UID: 7", "Balance: $12.5    Orders done: 3",
                              "Status: active    Joined: -",
                              "Registered IP: 10.0.0.1    Last IP: 10.0.0.2",
                              "Last seen: 2023-11-14 22:13:20    On this IP: 4 times"}));

        // Its lines are built as the member scrolls to them.
        s.r.app->pages().scroll_area()->ensureWidgetVisible(groups[1]);
        s.r.linger();
        const QList<QWidget*> others = s.all(groups[1], "admin_account");
        QCOMPARE(others.size(), 2);
        QCOMPARE(s.texts(others[0], "account_email"), QStringList{"banned@zarnel.test"});
        QCOMPARE(s.texts(others[0], "account_line"),
                 (QStringList{"UID: 8", "Balance: $0    Orders done: 0",
                              "Status: BANNED    Joined: 2020-09-13 12:26:40",
                              "Registered IP:     Last IP: ", "Last seen: -    On this IP: 0 times",
                              "Phone: Pixel 7 / Android 14", "Invited by: boss@zarnel.test",
                              "Wallet bkash: 01712345678", "Wallet usdt_trc20: TQn9Y2k"}));
        QCOMPARE(s.texts(others[1], "account_line").at(2),
                 QStringLiteral("Status: frozen    Joined: -"));
        QCOMPARE(s.texts(others[1], "account_line").size(), 5);
        QVERIFY(s.find("logout_all_btn"));
    }

    void count_line_colour_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("0") << 0 << GREEN;
        QTest::newRow("1") << 1 << GREEN;
        QTest::newRow("2") << 2 << RED;
        QTest::newRow("7") << 7 << RED;
    }
    void count_line_colour() {
        QFETCH(int, count);
        QFETCH(QColor, colour);
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.can(
            QStringLiteral("admin_devices"),
            {{"ok", true}, {"ips", QJsonArray{QJsonObject{{"ip", "1.2.3.4"}, {"count", count}}}}}));
        s.open(true);
        auto* line = s.find<QLabel>("ip_count");
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("%1 account(s) on this IP").arg(count));
        QCOMPARE(line->palette().color(line->foregroundRole()), colour);
    }

    void administrator_block_without_ips_or_answer_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QStringList>("shown"); // the block's texts, in order
        QTest::addColumn<bool>("red");
        QTest::newRow("no IPs")
            << QJsonObject{{"ok", true}, {"tracked", 0}, {"total", 4}, {"ips", QJsonArray{}}}
            << QStringList{"0 of 4 accounts have an IP recorded so far (it fills in as people open the app).",
                           "No IP recorded for this account yet - open it again after the user used the app."}
            << false;
        QTest::newRow("refused") << QJsonObject{{"ok", false}, {"error", "Admins only"}}
                                 << QStringList{"Admins only"} << true;
        QTest::newRow("refused without a text")
            << QJsonObject{{"ok", false}} << QStringList{"error"} << true;
    }
    void administrator_block_without_ips_or_answer() {
        QFETCH(QJsonObject, reply);
        QFETCH(QStringList, shown);
        QFETCH(bool, red);
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.can(QStringLiteral("admin_devices"), reply));
        QStringList alerts; // what a screen reader was told as it came
        QObject watch;
        connect(&s.r.app->kit(), &ui::Kit::reader_told, &watch, [&](QWidget* node, bool alert) {
            if (alert)
                alerts << QAccessible::queryAccessibleInterface(node)->text(QAccessible::Name);
        });
        s.open(true);
        QStringList texts;
        for (QLabel* l : s.find("admin_block")->findChildren<QLabel*>())
            texts << l->text();
        QCOMPARE(texts, shown);
        QVERIFY(s.all(s.find("admin_block"), "ip_group").isEmpty());
        if (red) {
            auto* l = s.find<QLabel>("admin_error");
            QCOMPARE(l->palette().color(l->foregroundRole()), RED);
            // The failure, shown after the page, is read out as it comes.
            QCOMPARE(alerts, shown);
            QCOMPARE(QAccessible::queryAccessibleInterface(l)->role(), QAccessible::Notification);
        } else {
            QVERIFY(alerts.isEmpty());
        }
        QVERIFY(s.find("logout_all_btn"));
    }

    // The block's answer coming after the member left touches nothing: no
    // widget is added anywhere and the page is not announced again.
    void late_answer_touches_nothing() {
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(
            server.fault(QStringLiteral("admin_devices"), QStringLiteral("delay"), {{"ms", 400}}));
        QStringList completed;
        QObject::connect(&s.r.app->root(), &Root::page_complete, &s.r.app->root(),
                         [&](QWidget*, const QString& name) { completed << name; });
        edit_records(s.session(), [&](QJsonObject& me) { me[QStringLiteral("is_admin")] = true; });
        s.r.app->nav().go(nav::routes::devices);
        QVERIFY(s.find("admin_loading"));
        QVERIFY(completed.isEmpty()); // pictured only once the block is filled
        s.r.app->nav().go(nav::routes::pass);
        QCOMPARE(s.r.page(), QStringLiteral("pass"));
        QVERIFY(wait_real([&] { return !requests_of(server.log(), "admin_devices").isEmpty(); }));
        QVERIFY(s.quiet());
        QCOMPARE(completed, QStringList{"pass"});
        QCOMPARE(s.r.page(), QStringLiteral("pass"));
        for (const char* name : {"admin_block", "admin_error", "admin_summary", "ip_group"})
            QVERIFY2(!s.r.app->root().findChild<QWidget*>(QLatin1String(name)), name);
    }

    // This device goes on with the token the server returns; a refusal or an
    // answer without a token leaves the stored one as it was.
    void logout_all_keeps_this_device_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("token"); // "" for the one held before
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("sound");
        QTest::newRow("done") << QJsonObject{{"ok", true}, {"token", "fresh-token-1"}}
                              << "fresh-token-1"
                              << "Logged out from all other devices"
                              << "ok";
        QTest::newRow("refused") << QJsonObject{{"ok", false}, {"error", "Try later"}} << ""
                                 << "Try later"
                                 << "err";
        QTest::newRow("ok without a token") << QJsonObject{{"ok", true}} << ""
                                            << "Error"
                                            << "err";
        // It would travel with every request after: no token at all.
        QTest::newRow("a token of 1 MiB")
            << QJsonObject{{"ok", true}, {"token", QString(1024 * 1024, QLatin1Char('t'))}} << ""
            << "Error"
            << "err";
    }
    void logout_all_keeps_this_device() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, token);
        QFETCH(QString, toast);
        QFETCH(QString, sound);
        SignedIn s(server);
        QVERIFY(s.ready());
        if (token.isEmpty()) token = s.token;
        s.open(false);
        QWidget* page = s.page();
        QVERIFY(s.can(QStringLiteral("logout_all"), reply));
        server.clearLog();
        s.r.linger();
        QVERIFY(tap(s.find<QAbstractButton>("logout_all_btn")));
        QVERIFY(s.quiet());
        const QJsonArray sent = requests_of(server.log(), QStringLiteral("logout_all"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).toObject().value("fields").toObject(), QJsonObject());
        QCOMPARE(s.session().envelope_token(), token);
        QCOMPARE(s.r.memory.value, token);
        QCOMPARE(s.page(), page);
        QVERIFY(s.r.app->root().bar());
        QStringList toasts;
        for (QWidget* layer : s.r.app->root().findChildren<QWidget*>(QStringLiteral("toast"))) {
            toasts << text_of(layer, QStringLiteral("toast_text"));
            QCOMPARE(layer->property("sound").toString(), sound);
        }
        QCOMPARE(toasts, QStringList{toast});
    }

    // Against the server: every other session ends, the old token with them,
    // and this device goes on signed in with the new one.
    void logout_all_at_the_server() {
        SignedIn s(server);
        QVERIFY(s.ready());
        const QString other =
            server
                .api(QStringLiteral("login"),
                     {{"email", s.email}, {"password", QStringLiteral("Secret123")}})
                .value("token")
                .toString();
        QVERIFY(!other.isEmpty());
        s.open(false);
        s.r.linger();
        QVERIFY(tap(s.find<QAbstractButton>("logout_all_btn")));
        QVERIFY(s.quiet());
        const QString now = s.session().envelope_token();
        QVERIFY(!now.isEmpty());
        QVERIFY(now != s.token);
        QCOMPARE(s.r.memory.value, now);
        QCOMPARE(s.r.page(), QStringLiteral("devices"));
        QCOMPARE(server.api(QStringLiteral("me"), {{"_t", other}}).value("error").toString(),
                 QStringLiteral("auth"));
        QCOMPARE(server.api(QStringLiteral("me"), {{"_t", s.token}}).value("error").toString(),
                 QStringLiteral("auth"));
        QVERIFY(server.api(QStringLiteral("me"), {{"_t", now}}).value("ok").toBool());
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
        s.open(false);
        s.r.linger();
        QVERIFY(s.can(QStringLiteral("admin_devices"), two_groups()));
        s.open(true);
        QVERIFY(s.find("ip_group"));
        s.r.linger();
    }
};

QTEST_MAIN(TestDevices)
#include "test_ui_devices.moc"
