// The buy marketplace in the real app against the local server, its `tasks`
// and `task_take` answers canned: size classes, today's limits, the orders in
// progress, failed calls, taking an order and quick chip taps.
#include "i18n/lang.h"
#include "logic/session.h"
#include "screens/orders/buy.h"
#include "shell/navigator.h"
#include "support/member.h"
#include "support/tap.h"
#include "ui/builders.h"
#include "ui/style.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// Checks the buy page in a signed-in app by canning the JSON of its calls and reading the widgets
// it then builds. open_order, task_record and tasks_reply make the reply bodies, while SignedIn
// opens the page, waits for it to fill and looks up its cards and chips. Replies have to be canned
// before open_buy(), since opening the page is what asks for them. The tests share one server,
// which init() resets, and each builds its own SignedIn.
QJsonObject open_order(const QJsonValue& id, double amount, double reward = 1,
                       const QString& method = QStringLiteral("bkash")) {
    return {{"id", id}, {"method", method}, {"amount", amount}, {"reward", reward}};
}

// Serves both as an entry of the `mine` list and as the `task` of a successful take, so the two
// replies carry the same fields.
QJsonObject task_record(const QJsonValue& id, double amount, const QString& status) {
    return {{"id", id},
            {"method", "usdt_trc20"},
            {"amount", amount},
            {"reward", 0.5},
            {"status", status},
            {"address", "TQ5Yh3bX7mWcPz2sKj8VuNa4RtLe9GfDhC"},
            {"note", ""},
            {"minutes", 30},
            {"taken_at", 1700000000},
            {"chk_msg", ""}};
}

QJsonObject tasks_reply(const QJsonArray& open, const QJsonArray& mine = {},
                        const QJsonValue& limit = QJsonValue::Undefined) {
    QJsonObject r{{"ok", true}, {"mine", mine}, {"open", open}};
    // Undefined stands for a reply without the key at all, which the "missing" row of limits_card
    // relies on. A JSON null is not Undefined and would be sent.
    if (!limit.isUndefined()) r.insert("limit", limit);
    return r;
}

// A signed-in member's app resting on home.
struct SignedIn : MemberApp {
    explicit SignedIn(DevServer& server) : MemberApp(server, {.name = QStringLiteral("buy")}) {}
    // Looked up afresh on each call, because choosing a size class replaces the page and a kept
    // pointer would go stale. Null when no page is up.
    QWidget* content() { return page() ? page()->findChild<QWidget*>("content") : nullptr; }
    // The marketplace's answer has been laid out.
    bool filled() {
        // Another page gives a null content and so false. On the right page the placeholder must
        // be gone and no request in flight, which also holds after a failed call.
        QWidget* c = r.page() == QLatin1String("buy") ? content() : nullptr;
        return c && !c->findChild<QWidget*>(QStringLiteral("skeleton")) &&
               r.app->net().in_flight() == 0;
    }
    // The marketplace, on the size class last chosen or on `size`.
    bool open_buy(std::optional<int> size = {}) {
        r.app->nav().go(nav::routes::buy, size);
        return wait_real([this] { return filled(); });
    }
    // Ids are compared as text, so the numeric id 2 comes back as "2". The list follows the child
    // order of the page and is empty when no such card exists.
    QStringList ids(const QString& card) {
        QStringList out;
        for (QWidget* w : page()->findChildren<QWidget*>(card))
            out.append(w->property("order_id").toString());
        return out;
    }
    // The position of a direct part of the content column, -1 when absent.
    int position(QWidget* w) {
        // The index is the child order in the column, not a pixel position. A widget nested
        // deeper, such as a chip row inside a wrapper, counts as the direct part that contains it.
        const QList<QWidget*> parts =
            content()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (int i = 0; i < parts.size(); ++i)
            if (parts[i] == w || parts[i]->isAncestorOf(w)) return i;
        return -1;
    }
    // The selection is read from the chip's normal background colour; a chip that is not found
    // counts as not selected.
    bool chip_selected(int i) {
        auto* b = page()->findChild<ui::Button*>(QStringLiteral("chip:%1").arg(i));
        return b && b->normal_style().bg == ui::Y;
    }
};

} // namespace

// QtTest runs each private slot as a test, and feeds a slot X with the rows of X_data where there
// is one.
class TestBuy : public QObject {
    Q_OBJECT
    DevServer server;

private slots:
    void initTestCase() {
        // If the server does not start, this failure keeps QtTest from running any of the tests.
        QVERIFY(server.start());
        // The members' language (s.cfg), already for the expected texts of the tables.
        i18n::apply_lang(QStringLiteral("en"));
    }
    // Runs before every data row too, so nothing canned for one row is left for the next on the
    // shared server.
    void init() { server.resetBetweenTests(); }

    void size_chip_shows_one_class_data() {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<int>("btab");
        QTest::addColumn<QStringList>("shown");
        // The amounts sit on both sides of each border and get the ids 1 to 4 in order: 49.99 is
        // small, 50 and 199.99 are medium, 200 is large.
        const QList<double> edges{49.99, 50, 199.99, 200};
        QTest::newRow("small") << edges << 0 << QStringList{"1"};
        QTest::newRow("medium from 50 inclusive") << edges << 1 << QStringList{"2", "3"};
        QTest::newRow("large from 200 inclusive") << edges << 2 << QStringList{"4"};
        // 10 falls in class 0 and 60 in class 1, so class 2 has nothing to show and the empty
        // notice is expected.
        QTest::newRow("class without orders") << QList<double>{10, 60} << 2 << QStringList{};
    }
    void size_chip_shows_one_class() {
        QFETCH(QList<double>, amounts);
        QFETCH(int, btab);
        QFETCH(QStringList, shown);
        QJsonArray open;
        // Ids start at 1, so an order's id is its place in the row's amounts, which is what the
        // `shown` column names.
        for (int i = 0; i < amounts.size(); ++i)
            open.append(open_order(i + 1, amounts[i]));
        // An order in progress is listed whichever class is chosen.
        const QJsonArray mine{task_record(90, 500, QStringLiteral("pending"))};
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.can(QStringLiteral("tasks"), tasks_reply(open, mine)));
        QVERIFY(s.open_buy());
        QVERIFY(s.press(QStringLiteral("chip:%1").arg(btab)));
        QVERIFY(wait_real([&] { return s.filled(); }));
        QVERIFY(s.chip_selected(btab));
        QCOMPARE(s.r.app->nav().current(), QStringLiteral("buy"));
        QCOMPARE(s.ids(QStringLiteral("open_card")), shown);
        // At 500 this order would belong to class 2, so the rows for classes 0 and 1 prove that
        // the size filter leaves it alone.
        QCOMPARE(s.ids(QStringLiteral("mine_card")), QStringList{"90"});
        QVERIFY(s.chip_selected(btab));
        // Checks one neighbour, wrapping round from 2 to 0, so that a page with every chip lit
        // would not pass.
        QVERIFY(!s.chip_selected((btab + 1) % 3));
        auto* chips = s.page()->findChild<QWidget*>(QStringLiteral("chips"));
        // Orders in progress come above the chips, and the open orders they filter do not include
        // them.
        QVERIFY(s.position(s.page()->findChild<QWidget*>(QStringLiteral("mine_card"))) <
                s.position(chips));
        auto* empty = s.page()->findChild<QWidget*>(QStringLiteral("empty"));
        // The notice depends on the open orders alone: it is due even though an order in progress
        // is on the page.
        QCOMPARE(empty != nullptr, shown.isEmpty());
        if (empty)
            QCOMPARE(text_of(empty), i18n::T(QStringLiteral("এই ক্যাটাগরিতে এখন কোনো অর্ডার নেই")));
    }

    // A chip tapped far down the marketplace: the page is built again for
    // that size class with the chips where they were, under the finger.
    void a_size_chip_keeps_the_chips_under_the_finger() {
        QJsonArray open, mine;
        // These cards stand above the chips and push them down, so that the page has to be
        // scrolled to bring them to mid-screen.
        for (int i = 0; i < 5; ++i)
            mine.append(task_record(90 + i, 20, QStringLiteral("pending")));
        // The amounts cycle through the three classes, giving each 8 of the 24 orders, so the page
        // is equally long before and after the chip is tapped.
        for (int i = 0; i < 24; ++i)
            open.append(open_order(i + 1, QList<double>{10, 60, 300}[i % 3]));
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.can(QStringLiteral("tasks"), tasks_reply(open, mine)));
        QVERIFY(s.open_buy(0));
        s.r.linger();
        auto* sc = qobject_cast<QScrollArea*>(s.page());
        auto* chips = s.page()->findChild<QWidget*>(QStringLiteral("chips"));
        // Puts the top of the chips half a viewport down: chips at 900 in a viewport 600 high
        // would give 600. The bar clamps the value to its range, hence the offset is read back
        // below.
        sc->verticalScrollBar()->setValue(chips->mapTo(sc->widget(), QPoint()).y() -
                                          sc->height() / 2);
        const int offset = sc->verticalScrollBar()->value();
        // At offset 0 the comparison after the tap would hold even if the scroll position were
        // lost.
        QVERIFY(offset > 0);
        // Measured against the app's root, which outlives the page, so the figure can be compared
        // with that of the rebuilt chips.
        const int chips_y = chips->mapTo(&s.r.app->root(), QPoint()).y();

        QVERIFY(tap(s.page()->findChild<QWidget*>(QStringLiteral("chip:2"))));
        QVERIFY(wait_real([&] { return s.filled(); }));
        s.r.linger();
        QVERIFY(s.chip_selected(2));
        // The page and its chips were built anew, so both pointers must be fetched again before
        // use.
        sc = qobject_cast<QScrollArea*>(s.page());
        QCOMPARE(sc->verticalScrollBar()->value(), offset);
        chips = s.page()->findChild<QWidget*>(QStringLiteral("chips"));
        QCOMPARE(chips->mapTo(&s.r.app->root(), QPoint()).y(), chips_y);
    }

    void open_card_texts() {
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.can(QStringLiteral("tasks"),
                      tasks_reply({open_order(5, 1234.5, 24.69, QStringLiteral("usdt_bep20"))})));
        // 1234.5 is a large order, so its card shows only in class 2.
        QVERIFY(s.open_buy(2));
        QWidget* card = s.page()->findChild<QWidget*>(QStringLiteral("open_card"));
        QVERIFY(card);
        QCOMPARE(text_of(card, QStringLiteral("open_amount")), QStringLiteral("$1,234.50"));
        QCOMPARE(text_of(card->findChild<QWidget*>(QStringLiteral("open_reward"))),
                 QStringLiteral("+24.69"));
        // The total is the amount plus the reward: 1234.50 + 24.69 = 1259.19.
        QCOMPARE(text_of(card, QStringLiteral("open_total")),
                 i18n::Tf(QStringLiteral("মোট পাবেন $%s"), {QStringLiteral("1,259.19")}));
        QVERIFY(card->findChild<QAbstractButton*>(QStringLiteral("take_btn")));
    }

    void limits_card_data() {
        QTest::addColumn<QJsonValue>("limit");
        QTest::addColumn<bool>("card");
        QTest::addColumn<bool>("reached");
        QTest::addColumn<QString>("count_text"); // empty: no count column
        QTest::addColumn<bool>("count_red");
        QTest::addColumn<QString>("amount_text"); // empty: no amount column
        QTest::addColumn<bool>("amount_red");
        const QString count_key = QStringLiteral("অর্ডার %s / %s");
        const QString amount_key = QStringLiteral("পরিমাণ $%s / $%s");
        QTest::newRow("5 of 5 orders")
            << QJsonValue(QJsonObject{{"tasks", 5}, {"used_tasks", 5}}) << true << true
            << i18n::Tf(count_key, {"5", "5"}) << true << QString() << false;
        // The fraction is cut, not rounded: 5.9 becomes 5, so 5 used orders reach it. Rounded to
        // 6, it would still leave one.
        QTest::newRow("count limit with a fraction")
            << QJsonValue(QJsonObject{{"tasks", 5.9}, {"used_tasks", 5}}) << true << true
            << i18n::Tf(count_key, {"5", "5"}) << true << QString() << false;
        // A shortfall of 0.00005 still counts as reached, in line with the text, which rounds the
        // used amount to 100.00. The next row's shortfall of 0.1 does not.
        QTest::newRow("99.99995 of 100 is reached")
            << QJsonValue(QJsonObject{{"amount", 100}, {"used_amount", 99.99995}}) << true << true
            << QString() << false << i18n::Tf(amount_key, {"100.00", "100"}) << true;
        QTest::newRow("99.9 of 100 is not")
            << QJsonValue(QJsonObject{{"amount", 100}, {"used_amount", 99.9}}) << true << false
            << QString() << false << i18n::Tf(amount_key, {"99.90", "100"}) << false;
        // One reached limit is enough for the notice, while each bar keeps its own colour. A whole
        // limit such as 100 is written without decimals, 250.5 as 250.50.
        QTest::newRow("both, only the amount reached")
            << QJsonValue(QJsonObject{
                   {"tasks", 10}, {"used_tasks", 3}, {"amount", 250.5}, {"used_amount", 250.5}})
            << true << true << i18n::Tf(count_key, {"3", "10"}) << false
            << i18n::Tf(amount_key, {"250.50", "250.50"}) << true;
        // A limit of 0 means there is none, so even 4 used orders bring up no card.
        QTest::newRow("both limits 0")
            << QJsonValue(QJsonObject{{"tasks", 0}, {"used_tasks", 4}, {"amount", 0}}) << false
            << false << QString() << false << QString() << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false << false << QString()
                                 << false << QString() << false;
        // A value of the wrong type is treated like a missing one.
        QTest::newRow("not an object") << QJsonValue(QJsonArray{5, 5}) << false << false
                                       << QString() << false << QString() << false;
    }
    void limits_card() {
        QFETCH(QJsonValue, limit);
        QFETCH(bool, card);
        QFETCH(bool, reached);
        QFETCH(QString, count_text);
        QFETCH(bool, count_red);
        QFETCH(QString, amount_text);
        QFETCH(bool, amount_red);
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.can(QStringLiteral("tasks"), tasks_reply({open_order(1, 20)}, {}, limit)));
        QVERIFY(s.open_buy());
        QWidget* c = s.page()->findChild<QWidget*>(QStringLiteral("limits_card"));
        QCOMPARE(c != nullptr, card);
        // The card only informs: taking stays possible.
        auto* take = must<QAbstractButton>(s.page(), QStringLiteral("take_btn"));
        QVERIFY(take && take->isEnabled());
        // Rows without a card end here, after the check that the order can still be taken.
        if (!c) return;
        QCOMPARE(c->findChild<QWidget*>(QStringLiteral("limit_reached")) != nullptr, reached);
        // An empty expected text means the column must be absent. A failed QCOMPARE returns from
        // the lambda only: the test is marked failed, but the other column is still checked.
        const auto column = [c](const QString& name, const QString& text, bool red) {
            QWidget* col = c->findChild<QWidget*>(name);
            QCOMPARE(col != nullptr, !text.isEmpty());
            if (!col) return;
            QCOMPARE(text_of(col, name + QStringLiteral("_text")), text);
            auto* bar = col->findChild<ui::ThinBar*>(name + QStringLiteral("_bar"));
            QCOMPARE(bar->colour(), red ? ui::RD : ui::BL);
        };
        column(QStringLiteral("limit_count"), count_text, count_red);
        column(QStringLiteral("limit_amount"), amount_text, amount_red);
    }

    void failed_tasks_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("with an error") << R"j({"ok":false,"error":"Server busy"})j"
                                       << "Server busy";
        // Without an error text from the server the member still gets a toast, with a general
        // word.
        QTest::newRow("without one") << R"j({"ok":false})j"
                                     << "Error";
    }
    void failed_tasks() {
        QFETCH(QString, reply);
        QFETCH(QString, toast);
        SignedIn s(server);
        QVERIFY(s.ready());
        server.fault(QStringLiteral("tasks"), QStringLiteral("canned"), {{"body", reply}});
        QVERIFY(s.open_buy());
        // Only the title row with its back button is left.
        const auto parts =
            s.content()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(parts.size(), 1);
        QVERIFY(parts.first()->findChild<QAbstractButton*>(QStringLiteral("sqbtn")));
        QCOMPARE(s.toasts(), QStringList{toast});
    }

    void failed_take_reloads_the_same_class() {
        SignedIn s(server);
        QVERIFY(s.ready());
        // 20 is small while 75 and 120 are medium, so the reload can be seen to stay on class 1
        // instead of falling back to class 0.
        QVERIFY(s.can(QStringLiteral("tasks"),
                      tasks_reply({open_order(1, 20), open_order(2, 75), open_order(3, 120)})));
        QVERIFY(s.can(QStringLiteral("task_take"),
                      {{"ok", false}, {"error", "This order is no longer available"}}));
        QVERIFY(s.open_buy());
        QVERIFY(s.press(QStringLiteral("chip:1")));
        QVERIFY(wait_real([&] { return s.filled(); }));
        QCOMPARE(s.ids(QStringLiteral("open_card")), (QStringList{"2", "3"}));
        // Opening the page and choosing the chip may have asked for `tasks` already; from here the
        // count covers only what the take causes.
        server.clearLog();
        // The second button belongs to order 3. value() yields null when there are fewer buttons,
        // where an index would go out of bounds.
        QVERIFY(s.press(s.all<QAbstractButton>(QStringLiteral("take_btn")).value(1)));
        QVERIFY(wait_real([&] { return s.requests(QStringLiteral("tasks")) == 1; }));
        QVERIFY(wait_real([&] { return s.filled(); }));
        const QJsonArray takes = requests_of(server.log(), QStringLiteral("task_take"));
        QCOMPARE(takes.size(), 1);
        // Sent back as the server gave it: a number stays a number.
        QCOMPARE(takes[0]["fields"]["id"], QJsonValue(3));
        QCOMPARE(s.toasts(), QStringList{"This order is no longer available"});
        QVERIFY(s.chip_selected(1));
        QVERIFY(!s.chip_selected(0));
        // The canned reply still lists order 3, so both cards return after the reload.
        QCOMPARE(s.ids(QStringLiteral("open_card")), (QStringList{"2", "3"}));
    }

    void take_opens_the_order() {
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.can(QStringLiteral("tasks"), tasks_reply({open_order(8, 30)})));
        QVERIFY(s.can(QStringLiteral("task_take"),
                      {{"ok", true}, {"task", task_record(8, 30, QStringLiteral("pending"))}}));
        QVERIFY(s.open_buy());
        QVERIFY(s.press(QStringLiteral("take_btn")));
        QVERIFY(wait_real([&] { return s.r.page() == QLatin1String("task"); }));
        QCOMPARE(s.r.app->nav().current(), QStringLiteral("task"));
        QVERIFY(s.page()->findChild<QWidget*>(QStringLiteral("pay_step")));
        QCOMPARE(text_of(s.page(), QStringLiteral("task_amount")), QStringLiteral("$30.00"));
    }

    void continue_opens_the_record_as_received() {
        SignedIn s(server);
        QVERIFY(s.ready());
        QJsonObject running = task_record(12, 80, QStringLiteral("checking"));
        // A text that exists only in this record, so finding it on the task page shows where that
        // page got its data.
        running["chk_msg"] = QStringLiteral("Waiting for confirmations (1/3)");
        QVERIFY(s.can(QStringLiteral("tasks"), tasks_reply({}, {running})));
        QVERIFY(s.open_buy());
        QWidget* card = s.page()->findChild<QWidget*>(QStringLiteral("mine_card"));
        QCOMPARE(text_of(card, QStringLiteral("mine_amount")), QStringLiteral("$80.00"));
        // Emptied once the marketplace has loaded, so that a single request made by the button
        // would show in the log.
        server.clearLog();
        QVERIFY(s.press(card, QStringLiteral("continue_btn")));
        // Checked without waiting, as no answer is needed before the page changes.
        QCOMPARE(s.r.page(), QStringLiteral("task"));
        QCOMPARE(text_of(s.page(), QStringLiteral("chk_msg")),
                 QStringLiteral("Waiting for confirmations (1/3)"));
        QCOMPARE(server.log().size(), 0); // opened from the record, without a call
    }

    // Every take and continue button says which order it acts on, in the
    // member's language: a screen reader tells them apart.
    void take_and_continue_say_which_order() {
        SignedIn s(server);
        QVERIFY(s.ready());
        QJsonObject running = task_record(12, 80, QStringLiteral("checking"));
        running["method"] = QStringLiteral("nagad");
        s.can(QStringLiteral("tasks"), tasks_reply({open_order(8, 30, 1, QStringLiteral("bkash")),
                                                    open_order(9, 45, 1, QStringLiteral("nagad"))},
                                                   {running}));
        QVERIFY(s.open_buy());
        QStringList said;
        // Buttons come in child order, so the order in progress is expected first and the open
        // ones after it, as listed.
        for (QAbstractButton* b : s.page()->findChildren<QAbstractButton*>())
            if (b->objectName() == QLatin1String("take_btn") ||
                b->objectName() == QLatin1String("continue_btn"))
                said << QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name);
        QCOMPARE(said, (QStringList{QStringLiteral("Continue, Nagad, $80.00"),
                                    QStringLiteral("Take order, bKash, $30.00"),
                                    QStringLiteral("Take order, Nagad, $45.00")}));
    }

    void quick_chip_taps_fill_only_the_last_page() {
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(
            s.can(QStringLiteral("tasks"), tasks_reply({open_order(1, 20), open_order(2, 300)})));
        QVERIFY(s.open_buy());
        // QPointer turns null when its widget is destroyed, which lets the test see that the pages
        // left behind are gone.
        QPointer<QWidget> first = s.page();
        s.r.app->nav().go(nav::routes::buy, 1);
        QPointer<QWidget> second = s.page();
        // Follows the previous go() without waiting for that page to fill, as quick taps would.
        s.r.app->nav().go(nav::routes::buy, 2);
        QVERIFY(wait_real([&] { return s.filled(); }));
        // Keeps the event loop running until both old pages are destroyed, since that may happen
        // only after the new page has filled.
        QTRY_VERIFY(!first && !second);
        // A second row of chips would mean that an answer meant for an earlier page had been laid
        // out here as well.
        QCOMPARE(s.page()->findChildren<QWidget*>(QStringLiteral("chips")).size(), 1);
        QCOMPARE(s.ids(QStringLiteral("open_card")), QStringList{"2"});
    }
};

QTEST_MAIN(TestBuy)
#include "test_ui_buy.moc"
