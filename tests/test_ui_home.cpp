// The home dashboard in the real app against the local server: its parts for
// different members, the balance toggle, the banner carousel on the manual
// clock, and the recent transactions for the shapes a `ledger` reply takes.
#include "i18n/lang.h"
#include "logic/session.h"
#include "screens/orders/home.h"
#include "shell/navigator.h"
#include "support/member.h"
#include "support/records.h"
#include "ui/icons.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// The default time is 2023-11-14 22:13:20 in UTC, the text recent_rows expects on a row, so
// changing it breaks that check.
QJsonObject entry(double amount, const QString& type, qint64 t = 1700000000) {
    return {{QStringLiteral("amount"), amount},
            {QStringLiteral("type"), type},
            {QStringLiteral("t"), t}};
}

// Gives the whole reply as text, because the canned fault takes its body as a string. An empty
// array still yields a `ledger` key, unlike the "no list" row in empty_text.
QString ledger_body(const QJsonArray& entries) {
    const QJsonObject reply{{QStringLiteral("ok"), true}, {QStringLiteral("ledger"), entries}};
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// The sub line is derived from the title, "B1" giving "B1 sub", so a test can work out both texts
// from one name. Without a link the key is still sent, holding an empty string.
QJsonObject banner_item(const QString& title, const QString& link = {}) {
    return {{QStringLiteral("title"), title},
            {QStringLiteral("sub"), title + QStringLiteral(" sub")},
            {QStringLiteral("link"), link}};
}

// A signed-in member's app, resting on the home page with its ledger answered.
struct SignedIn : MemberApp {
    // The balance of 42.5 is what the tests look for as "42.50", so the two must change together.
    SignedIn(DevServer& server, const QString& email)
        : MemberApp(server, {.lang = {}, .email = email, .balance = 42.5}) {}
    // Waits for both the page and its ledger part. Tests call it before reading parts, since until
    // then the list may still hold its loading skeleton.
    bool ready() {
        return r.settle([this] { return r.page() == QLatin1String("home") && recent_done(); });
    }
    template <class W = QWidget> W* part(const QString& name) { return find<W>(name); }
    // The list counts as done when it exists and its skeleton is gone, whatever took the
    // skeleton's place. That is why a failed ledger call also ends the wait, as empty_text needs.
    // A page with no list yet is not done.
    bool recent_done() {
        auto* list = part(QStringLiteral("recent_list"));
        return list && !list->findChild<QWidget*>(QStringLiteral("skeleton"));
    }
    // The banner's covering button, scrolled into view and shown.
    QWidget* banner_tap() {
        // Events are processed once before scrolling, so pending layout work is done and the
        // position is right, and once after, so the scroll has taken effect before a caller taps.
        // A missing button comes back as null for the caller to check.
        auto* tap = part(QStringLiteral("banner_tap"));
        QCoreApplication::processEvents();
        if (tap) r.app->pages().scroll_area()->ensureWidgetVisible(tap->parentWidget());
        QCoreApplication::processEvents();
        return tap;
    }
    // Rebuilds the page from the records in memory and waits for its ledger.
    bool rebuild() {
        r.app->nav().go(nav::routes::home);
        return ready();
    }
};

} // namespace

class TestHome : public QObject {
    Q_OBJECT
    DevServer server;
    // QtTest runs all rows on one TestHome object, so the count goes on across tests: home1, home2
    // and so on. Each call thus gives an address not used before in this run.
    int seq = 0;
    QString fresh_email() { return QStringLiteral("home%1@zarnel.test").arg(++seq); }

private slots:
    // One server process serves the tests, except demo_dashboard, which starts its own. If it
    // fails to start, QtTest runs none of the test functions.
    void initTestCase() { QVERIFY(server.start()); }
    // QtTest calls this before each test and again before each data row, so state and faults have
    // to be set in the test body, not in initTestCase.
    void init() { server.resetBetweenTests(); }

    void parts_in_order() {
        // Set before the member's app is created, so that the first home page is already built
        // with the notice.
        server.setState(
            {{QStringLiteral("cfg"),
              QJsonObject{{QStringLiteral("notice"), QStringLiteral("Maintenance tonight")}}}});
        SignedIn s(server, fresh_email());
        QVERIFY(s.ready());
        // Only direct children of the content widget are listed. Layouts drop out at the cast and
        // unnamed widgets at the name check. The order is that of the child list, not of positions
        // on the screen.
        QStringList order;
        for (QObject* o : s.part(QStringLiteral("content"))->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->objectName().isEmpty())
                order.append(w->objectName());
        const QStringList expected = {QStringLiteral("greeting"),      QStringLiteral("notice"),
                                      QStringLiteral("balance_panel"), QStringLiteral("figures"),
                                      QStringLiteral("mission_slot"),  QStringLiteral("banner"),
                                      QStringLiteral("quick"),         QStringLiteral("recent")};
        // A first pass finds missing parts, so that a failure in the second pass means a wrong
        // order.
        for (const QString& name : expected)
            QVERIFY2(order.contains(name), qPrintable(name));
        // Starting at -1 lets a part at index 0 pass. Each index must be greater than the one
        // before, so other named widgets may stand between the expected ones without failing the
        // test.
        int last = -1;
        for (const QString& name : expected) {
            QVERIFY2(order.indexOf(name) > last, qPrintable(name));
            last = order.indexOf(name);
        }
        // The slot is built even though it has nothing to show here; it must exist, keep its place
        // in the order and stay hidden.
        QVERIFY(must(s.page(), QStringLiteral("mission_slot")));
        QVERIFY(!s.part(QStringLiteral("mission_slot"))->isVisible());
        QVERIFY(s.text(QStringLiteral("balance")).startsWith(QStringLiteral("42.50 ZRC")));
        QCOMPARE(text_of(s.part(QStringLiteral("rate"))), QStringLiteral("1 ZRC = $1"));
        QCOMPARE(s.page()->findChildren<QWidget*>(QStringLiteral("hero_act")).size(), 3);
        QCOMPARE(s.page()->findChildren<QWidget*>(QStringLiteral("stat_card")).size(), 2);
        QStringList dests;
        for (QAbstractButton* b : s.page()->findChildren<QAbstractButton*>(QStringLiteral("qa")))
            dests.append(b->property("dest").toString());
        // Comparing whole lists checks the number of quick actions and their order as well as
        // where each one leads.
        QCOMPARE(dests, (QStringList{QStringLiteral("buy"), QStringLiteral("addw"),
                                     QStringLiteral("wallets"), QStringLiteral("sell")}));
    }

    // A picture and an initial letter exclude each other, and the dot goes with an unread count
    // above 0. The name is the part of the e-mail before the @, or all of it when there is none.
    void greeting_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("uname");
        QTest::addColumn<bool>("letter");
        QTest::addColumn<bool>("dot");
        QTest::addColumn<QString>("bell"); // what a screen reader calls the bell
        QTest::newRow("initial, no unread") << "mira@zarnel.test"
                                            << "" << 0 << "mira" << true << false << u8"通知";
        QTest::newRow("avatar, three unread")
            << "mira@zarnel.test"
            << "/img/a.png" << 3 << "mira" << false << true << u8"通知, 3 条未读";
        QTest::newRow("e-mail without @")
            << "plainname"
            << "" << 1 << "plainname" << true << true << u8"通知, 1 条未读";
    }
    void greeting() {
        QFETCH(QString, email);
        QFETCH(QString, avatar);
        QFETCH(int, unread);
        QFETCH(QString, uname);
        QFETCH(bool, letter);
        QFETCH(bool, dot);
        QFETCH(QString, bell);
        SignedIn s(server, fresh_email());
        QVERIFY(s.ready());
        // Changes the app's records in memory, not the account on the server, so the page must be
        // rebuilt before the new values show.
        edit_records(s.r.app->session(), [&](QJsonObject& me) {
            me[QStringLiteral("email")] = email;
            me[QStringLiteral("avatar")] = avatar;
            me[QStringLiteral("unread")] = unread;
        });
        QVERIFY(s.rebuild());
        QCOMPARE(s.text(QStringLiteral("uname")), uname);
        auto* initial = s.part<QLabel>(QStringLiteral("avatar_letter"));
        // Exactly one of the two avatar forms may be present. For "mira" the letter is "M", the
        // first character in upper case.
        QCOMPARE(initial != nullptr, letter);
        if (initial) QCOMPARE(initial->text(), uname.left(1).toUpper());
        QCOMPARE(s.part(QStringLiteral("avatar_pic")) != nullptr, !letter);
        QCOMPARE(s.part(QStringLiteral("unread_dot")) != nullptr, dot);
        // The bell is taken to be the last button found in the greeting. A button added after it
        // would make this check read the wrong name.
        const QList<QAbstractButton*> icons =
            s.part(QStringLiteral("greeting"))->findChildren<QAbstractButton*>();
        QVERIFY(!icons.isEmpty());
        QCOMPARE(QAccessible::queryAccessibleInterface(icons.last())->text(QAccessible::Name),
                 bell);
    }

    // The inner block ends the first app before the second one starts, so the last check is made
    // on a fresh run.
    void hidden_balance_lives_for_the_run() {
        {
            SignedIn s(server, fresh_email());
            QVERIFY(s.ready());
            QVERIFY(s.press(QStringLiteral("eye")));
            // Six bullets and nothing else: neither the amount nor the unit may remain visible.
            QCOMPARE(s.text(QStringLiteral("balance")), QString(6, QChar(0x2022)));
            auto* eye = must<ui::Icon>(s.part(QStringLiteral("eye")));
            QVERIFY(eye);
            QCOMPARE(eye->name(), QStringLiteral("eye_off"));
            // Leaving for another page and coming back builds a new home page, so the hidden state
            // has to outlive the page that set it.
            s.r.app->nav().go(nav::routes::orders);
            QVERIFY(s.rebuild());
            QCOMPARE(s.text(QStringLiteral("balance")), QString(6, QChar(0x2022)));
            // Looked up again because the earlier pointer belongs to the page that was left.
            eye = must<ui::Icon>(s.part(QStringLiteral("eye")));
            QVERIFY(eye);
            QCOMPARE(eye->name(), QStringLiteral("eye_off"));
            QVERIFY(s.press(QStringLiteral("eye")));
            QVERIFY(s.text(QStringLiteral("balance")).startsWith(QStringLiteral("42.50")));
            // Hides the balance once more, so that the first run ends hidden. Otherwise the next
            // run would show the amount even if the choice had been kept.
            QVERIFY(s.press(QStringLiteral("eye")));
        }
        SignedIn again(server, fresh_email());
        QVERIFY(again.ready());
        QVERIFY(again.text(QStringLiteral("balance")).startsWith(QStringLiteral("42.50")));
    }

    // The banner moves every 4 s, so the item at a step is the step modulo the count: with three
    // items, step 3 is 12 s and shows B0 again.
    void banner_rotation_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("titles"); // at 0, 4, 8 and 12 s
        QTest::newRow("one item stays") << 1 << QStringList{"B0", "B0", "B0", "B0"};
        QTest::newRow("three items wrap") << 3 << QStringList{"B0", "B1", "B2", "B0"};
    }
    void banner_rotation() {
        QFETCH(int, count);
        QFETCH(QStringList, titles);
        QJsonArray items;
        for (int i = 0; i < count; ++i)
            items.append(banner_item(QStringLiteral("B%1").arg(i),
                                     QStringLiteral("https://example.test/%1").arg(i)));
        server.setState(
            {{QStringLiteral("pub"),
              QJsonObject{{QStringLiteral("brand"),
                           QJsonObject{{QStringLiteral("app_name"), QStringLiteral("Zarnel")},
                                       {QStringLiteral("banners"), items}}}}}});
        SignedIn s(server, fresh_email());
        QVERIFY(s.ready());
        s.r.app->nav().go(nav::routes::home); // a banner at item 0, on our clock
        for (int step = 0; step < titles.size(); ++step) {
            QCOMPARE(s.text(QStringLiteral("banner_title")), titles[step]);
            QCOMPARE(s.text(QStringLiteral("banner_sub")), titles[step] + QStringLiteral(" sub"));
            // The clock is not moved after the last title, so the tap below lands on the item just
            // checked. That is B0 in both rows, hence the link ending in 0.
            if (step + 1 < titles.size()) s.r.clock.advance(4000);
        }
        QVERIFY(tap(s.banner_tap()));
        // value(0) gives an empty string when nothing was opened, so the comparison fails cleanly
        // instead of reading past the end of the list.
        QCOMPARE(s.r.platform.opened.value(0), QStringLiteral("https://example.test/0"));
    }

    // Wherever a finger lands on a banner, its link opens.
    void banner_opens_its_link_wherever_it_is_tapped_data() {
        // Shares rather than pixels keep the points inside the banner at whatever size it is laid
        // out: 0.95 of a width of 300 is 285.
        QTest::addColumn<QPointF>("at"); // share of the banner's width and height
        QTest::newRow("middle") << QPointF(0.5, 0.5);
        QTest::newRow("over the headline") << QPointF(0.15, 0.2);
        QTest::newRow("near the bottom right") << QPointF(0.95, 0.9);
    }
    void banner_opens_its_link_wherever_it_is_tapped() {
        QFETCH(QPointF, at);
        // This link is a page name rather than a web address, so the tap is expected to change the
        // page inside the app.
        QVERIFY(server.setState(
            {{QStringLiteral("pub"),
              QJsonObject{{QStringLiteral("brand"),
                           QJsonObject{{QStringLiteral("banners"),
                                        QJsonArray{banner_item(QStringLiteral("Buy now"),
                                                               QStringLiteral("buy"))}}}}}}}));
        SignedIn s(server, fresh_email());
        QVERIFY(s.ready());
        QVERIFY(s.banner_tap());
        QWidget* banner = s.part(QStringLiteral("banner"));
        const QPoint point(int(banner->width() * at.x()), int(banner->height() * at.y()));
        // The press goes to a position in the whole window, not straight to the covering button,
        // so the test depends on what really lies at that point.
        QWidget* window = &s.r.app->root();
        // Cleared right before the press, so that the single `tasks` request awaited below can
        // only come from opening the page.
        server.clearLog();
        press_at(window, banner->mapTo(window, point));
        QCOMPARE(s.r.page(), QStringLiteral("buy"));
        QVERIFY(s.r.settle([&] { return requests_of(server.log(), "tasks").size() == 1; }));
    }

    // A banner that is a picture alone is told by its place in the carousel.
    void a_picture_banner_is_named_by_its_place() {
        // The first item has a picture and no texts, the second has texts, so both ways of naming
        // a banner are met in one turn.
        QVERIFY(server.setState(
            {{QStringLiteral("pub"),
              QJsonObject{{QStringLiteral("brand"),
                           QJsonObject{{QStringLiteral("banners"),
                                        QJsonArray{QJsonObject{{QStringLiteral("img"),
                                                                QStringLiteral("/img/x.png")}},
                                                   banner_item(QStringLiteral("B1"))}}}}}}}));
        SignedIn s(server, fresh_email());
        QVERIFY(s.ready());
        s.r.app->nav().go(nav::routes::home);
        // Finds the button and asks for its name on each call, so the answer belongs to the item
        // shown at that moment.
        const auto said = [&] {
            return QAccessible::queryAccessibleInterface(s.part(QStringLiteral("banner_tap")))
                ->text(QAccessible::Name);
        };
        // The place is counted from 1: item 0 of two is read as the first of two.
        QCOMPARE(said(), u8"图片横幅，第 1 个，共 2 个");
        s.r.clock.advance(4000);
        QCOMPARE(said(), QStringLiteral("B1, B1 sub"));
    }

    // While a screen reader is on the banner it stands still, so what is read
    // does not change under the reader; it moves on once the reader leaves.
    void the_banner_stands_still_under_the_reader() {
        QJsonArray items;
        for (int i = 0; i < 3; ++i)
            items.append(banner_item(QStringLiteral("B%1").arg(i)));
        QVERIFY(
            server.setState({{QStringLiteral("pub"),
                              QJsonObject{{QStringLiteral("brand"),
                                           QJsonObject{{QStringLiteral("banners"), items}}}}}}));
        SignedIn s(server, fresh_email());
        QVERIFY(s.ready());
        s.r.app->nav().go(nav::routes::home);
        // Moves the focus through the accessibility interface, the way a screen reader does, not
        // by a key or a click.
        const auto put_reader = [](QWidget* on) {
            QAccessible::queryAccessibleInterface(on)->actionInterface()->doAction(
                QAccessibleActionInterface::setFocusAction());
        };
        put_reader(s.part(QStringLiteral("banner_tap")));
        // Two full steps would bring a running carousel to B2, so B0 shows that it was held.
        s.r.clock.advance(4000);
        s.r.clock.advance(4000);
        QCOMPARE(s.text(QStringLiteral("banner_title")), QStringLiteral("B0"));
        // After the reader leaves, one step leads to B1. The 8 s spent standing still are not made
        // up for.
        put_reader(s.part(QStringLiteral("balance")));
        s.r.clock.advance(4000);
        QCOMPARE(s.text(QStringLiteral("banner_title")), QStringLiteral("B1"));
    }

    // No banners are set here, so the page falls back to its own, with the app name as the title
    // and no link to open.
    void built_in_banner_opens_nothing() {
        SignedIn s(server, fresh_email());
        QVERIFY(s.ready());
        QCOMPARE(s.text(QStringLiteral("banner_title")), s.r.app->session().appname());
        QCOMPARE(s.text(QStringLiteral("banner_sub")),
                 i18n::T(QStringLiteral("নিরাপদ লেনদেন,\nদ্রুত আয়")));
        QVERIFY(tap(s.banner_tap()));
        QVERIFY(s.r.platform.opened.isEmpty());
    }

    // At most three entries are shown, taken from the start of the reply, with a separator between
    // neighbours: five entries give 3 rows and 2 separators, one entry gives 1 and 0.
    void recent_rows_data() {
        QTest::addColumn<QJsonArray>("entries");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("seps");
        QTest::addColumn<QString>("first_label");
        QTest::addColumn<QString>("first_amount");
        QJsonArray five;
        for (int i = 0; i < 5; ++i)
            five.append(entry(10 + i, QStringLiteral("task")));
        QTest::newRow("five entries")
            << five << 3 << 2 << i18n::T(QStringLiteral("টাস্ক আয়")) << QStringLiteral("+10.00");
        QTest::newRow("one entry") << QJsonArray{entry(-3.5, QStringLiteral("sell"))} << 1 << 0
                                   << i18n::T(QStringLiteral("বিক্রি")) << QStringLiteral("-3.50");
        // Only an amount above 0 counts as credit, so 0 gets the minus sign and the debit arrow.
        QTest::newRow("amount 0 is a debit")
            << QJsonArray{entry(0, QStringLiteral("admin"))} << 1 << 0
            << i18n::T(QStringLiteral("সমন্বয়")) << QStringLiteral("-0.00");
        // A type without a label of its own is shown as it came, so a new kind of entry on the
        // server still gets a readable row.
        QTest::newRow("unknown type shows its key")
            << QJsonArray{entry(1, QStringLiteral("mystery")), entry(2, QStringLiteral("ref"))} << 2
            << 1 << QStringLiteral("mystery") << QStringLiteral("+1.00");
    }
    void recent_rows() {
        QFETCH(QJsonArray, entries);
        QFETCH(int, rows);
        QFETCH(int, seps);
        QFETCH(QString, first_label);
        QFETCH(QString, first_amount);
        // The fault is set before the app starts, so the first ledger request already gets this
        // body.
        server.fault(QStringLiteral("ledger"), QStringLiteral("canned"),
                     {{QStringLiteral("body"), ledger_body(entries)}});
        SignedIn s(server, fresh_email());
        QVERIFY(s.ready());
        QWidget* list = s.part(QStringLiteral("recent_list"));
        const auto row_widgets = list->findChildren<QWidget*>(QStringLiteral("ledger_row"));
        QCOMPARE(row_widgets.size(), rows);
        QCOMPARE(list->findChildren<QWidget*>(QStringLiteral("ledger_sep")).size(), seps);
        QVERIFY(!list->findChild<QWidget*>(QStringLiteral("recent_empty")));
        QWidget* first = row_widgets.first();
        QCOMPARE(first->property("label").toString(), first_label);
        QCOMPARE(first->property("amount").toString(), first_amount);
        // The expected direction comes from the sign of the expected text, which ties sign,
        // `credit` property and arrow together: "+" goes with down, "-" with up.
        const bool credit = !first_amount.startsWith(QLatin1Char('-'));
        QCOMPARE(first->property("credit").toBool(), credit);
        auto* arrow = must<ui::Icon>(first);
        QVERIFY(arrow);
        QCOMPARE(arrow->name(), credit ? QStringLiteral("down") : QStringLiteral("up"));
        QCOMPARE(first->property("time").toString(), QStringLiteral("2023-11-14 22:13:20"));
        // The amount must also be in the accessible name, or a screen reader would not read it
        // with the row.
        QVERIFY(first->accessibleName().contains(first_amount));
    }

    // An empty list, a reply without the list and a failed call must all end in the same text,
    // with no row and no skeleton left over.
    void empty_text_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("body");
        QTest::newRow("empty list") << "canned" << ledger_body({});
        QTest::newRow("no list") << "canned"
                                 << R"({"ok":true})";
        QTest::newRow("failed call") << "html500"
                                     << "";
    }
    void empty_text() {
        QFETCH(QString, kind);
        QFETCH(QString, body);
        server.fault(QStringLiteral("ledger"), kind, {{QStringLiteral("body"), body}});
        SignedIn s(server, fresh_email());
        QVERIFY(s.ready());
        QCOMPARE(s.text(QStringLiteral("recent_empty")),
                 i18n::T(QStringLiteral("এখনো কোনো লেনদেন নেই")));
        QVERIFY(!s.part(QStringLiteral("ledger_row")));
    }

    // The demo member's dashboard in both languages, with the server banners
    // and the notice; with ZARNEL_SHOTS set it is saved for the visual tour,
    // once as it opens and once with the balance hidden.
    void demo_dashboard_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    void demo_dashboard() {
        QFETCH(QString, lang);
        // Uses a server of its own because it is started with other arguments than the shared one
        // and holds the demo member.
        DevServer demo;
        QVERIFY(demo.start(true, true));
        // Logs in directly through the server's interface, so the app can open with a token
        // instead of going through its login form.
        const QString token =
            demo.api(QStringLiteral("login"),
                     {{QStringLiteral("email"), QStringLiteral("demo@zarnel.test")},
                      {QStringLiteral("password"), QStringLiteral("Demo1234")}})
                .value(QStringLiteral("token"))
                .toString();
        // Created without starting, because the settings file that carries the language has to be
        // written before the app starts.
        MemberApp demo_member(demo, {.token = token, .start = false});
        demo_member.write_file(QStringLiteral("s.cfg"), member_cfg(lang));
        demo_member.start();
        AppRun& r = demo_member.r;
        // The page may still be null while the app is starting, which counts as no rows, so the
        // wait simply goes on.
        auto rows = [&] {
            QWidget* page = r.app->root().page();
            return page ? page->findChildren<QWidget*>(QStringLiteral("ledger_row")).size() : 0;
        };
        QVERIFY(r.settle([&] { return r.page() == QLatin1String("home") && rows() == 3; }));
        QWidget* page = r.app->root().page();
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("notice")));
        const QString shots = qEnvironmentVariable("ZARNEL_SHOTS");
        // The checks are finished here. The rest only makes pictures, and its real-time waits are
        // spared when no folder is given.
        if (shots.isEmpty()) return;
        QTest::qWait(500); // the banner pictures
        r.linger();        // the page's own shot
        QVERIFY(demo_member.press(QStringLiteral("eye")));
        QTest::qWait(100); // painted hidden, for the picture
        r.app->root().grab().save(shots + QStringLiteral("/home_hidden_%1.png").arg(lang));
    }

    void page_left_before_ledger_answers() {
        SignedIn s(server, fresh_email());
        QVERIFY(s.ready());
        server.clearLog();
        // Set only after the first ledger has been answered, so that the delay hits the request of
        // the rebuilt page and not that of ready().
        server.fault(QStringLiteral("ledger"), QStringLiteral("delay"),
                     {{QStringLiteral("ms"), 800}});
        s.r.app->nav().go(nav::routes::home);
        // Leaves at once, without waiting, so the reply arrives about 800 ms later, when the page
        // that asked for it is no longer shown.
        s.r.app->nav().go(nav::routes::orders);
        // Keeps the event loop running until no request is open, so the late reply has been
        // handled before the checks below.
        QTRY_COMPARE_WITH_TIMEOUT(s.r.app->net().in_flight(), 0, 10000);
        QCOMPARE(s.r.page(), QStringLiteral("orders"));
        // Searches from the root rather than the current page, so a row or an empty text added
        // anywhere by the late reply is found.
        QVERIFY(!s.r.app->root().findChild<QWidget*>(QStringLiteral("ledger_row")));
        QVERIFY(!s.r.app->root().findChild<QWidget*>(QStringLiteral("recent_empty")));
    }
};

// TestHome is declared with Q_OBJECT in a .cpp file, so the .moc file must be included below,
// after the class, for the test to link.
QTEST_MAIN(TestHome)
#include "test_ui_home.moc"
