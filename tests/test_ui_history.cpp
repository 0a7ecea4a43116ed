// The order history, the order details and the ledger in the real app against
// the local server, with the `orders` and `ledger` replies given as canned
// answers: status chips, the buy and sell cards and their details, failed
// calls, the sell buttons of home, the kept tab, and late replies of pages
// already replaced.
#include "i18n/lang.h"
#include "logic/nav.h"
#include "screens/orders/history.h"
#include "screens/orders/home.h"
#include "shell/navigator.h"
#include "support/member.h"
#include "ui/builders.h"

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

// A record with everything a card needs; tests name only what differs. The id is a JSON value
// because both numbers and texts such as "A7" occur. The defaults return in the expectations:
// 120.5 shows as "$120.50" and the time as 2023-11-14 22:13:20.
QJsonObject order(const QJsonValue& id, const QString& status, const QJsonObject& extra = {}) {
    QJsonObject o{{"id", id},
                  {"method", "bkash"},
                  {"time", 1700000000},
                  {"amount", 120.5},
                  {"status", status}};
    // insert() replaces a key that is already there, so `extra` wins over the defaults: with
    // {"amount", 250} the order carries 250 and not 120.5.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The sign of the amount carries the direction: 2.5 is shown as "+2.50" and -40 as "-40.00".
QJsonObject entry(double amount, const QString& type) {
    return {{"amount", amount}, {"type", type}, {"t", 1700000000}};
}

QString label_text(QWidget* in, const QString& name) {
    auto* l = in ? in->findChild<QLabel*>(name) : nullptr;
    return l ? l->text() : QStringLiteral("<none>");
}

// A signed-in member's app resting on home.
struct SignedIn : MemberApp {
    explicit SignedIn(DevServer& server)
        : MemberApp(server, {.lang = {}, .name = QStringLiteral("history")}) {}
    // The page `name` is up and its reply is in.
    bool built(const QString& name) {
        // The name alone is not enough: a page is current while it still shows its placeholder.
        // Both are asked again on each try, with page() looked up anew, since navigation replaces
        // the page.
        return r.settle([&] {
            return r.page() == name && !page()->findChild<QWidget*>(QStringLiteral("skeleton"));
        });
    }
    // Tab 0 lists the buys and tab 1 the sells. Passing the tab chooses it outright; calls to go()
    // without one land on the tab used last.
    bool open_history(int tab) {
        nav().go(nav::routes::orders, tab);
        return built(QStringLiteral("orders"));
    }
    // The index of the underlined tab, -1 when none is.
    int selected_tab() {
        const auto bars = page()->findChildren<ui::Panel*>(QStringLiteral("tab_bar"));
        // The selected tab is known by the colour of its bar. The index is right only as long as
        // the bars are found in the same order as the tabs.
        for (int i = 0; i < bars.size(); ++i)
            if (bars[i]->box().bg == ui::Y) return i;
        return -1;
    }
    // The details rows as "key=value", in page order.
    QStringList detail_rows() {
        QStringList out;
        for (QWidget* row : all(QStringLiteral("kv")))
            out << row->property("key").toString() + QLatin1Char('=') +
                       label_text(row, QStringLiteral("value"));
        return out;
    }
    // The page name saved on disk, in contrast to nav().current(), which is the live route. The
    // two differ while an order's details are open.
    QString nav_name() {
        const auto e = nav::read_nav(r.dir.filePath(QStringLiteral("nav.cfg")));
        return e ? e->name : QStringLiteral("<none>");
    }
};

} // namespace

// All tests share one server and each builds its own app. Most set the replies first and then
// start the app; the tests about late replies set their delay once the app is resting, so that it
// falls on the page under test.
class TestHistory : public QObject {
    Q_OBJECT
    DevServer server;

    // One reply carries both lists, and the open tab decides which of them is shown. `waiting` is
    // the amount on the sell tab's card.
    void answer_orders(const QJsonArray& buys, const QJsonArray& sells, const QJsonValue& waiting) {
        server.fault(
            QStringLiteral("orders"), QStringLiteral("canned"),
            {{"body",
              body({{"ok", true}, {"buys", buys}, {"sells", sells}, {"waiting", waiting}})}});
    }
    // The array may hold things other than entries, which ledger_entries uses to slip in a bare
    // number.
    void answer_ledger(const QJsonArray& entries) {
        server.fault(QStringLiteral("ledger"), QStringLiteral("canned"),
                     {{"body", body({{"ok", true}, {"ledger", entries}})}});
    }

private slots:
    // Runs once; if the server does not start, Qt Test runs none of the tests.
    void initTestCase() { QVERIFY(server.start()); }
    // Runs before every data row, so each row starts from a reset server.
    void init() { server.resetBetweenTests(); }

    // Back from an order's details, the history is where the member left it;
    // the other tab, tapped, opens at the same place.
    void details_back_and_the_other_tab_keep_the_place() {
        // Twelve orders on each tab make both lists longer than the view, without which there
        // would be no place to keep.
        QJsonArray buys, sells;
        for (int i = 0; i < 12; ++i) {
            buys.append(order(100 + i, QStringLiteral("done")));
            sells.append(order(200 + i, QStringLiteral("success")));
        }
        answer_orders(buys, sells, 0);
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open_history(0));
        s.r.linger();
        // The page is looked up on each call because going to the details and back replaces it; a
        // scroll bar kept from before would belong to the old page.
        const auto offset = [&] {
            return qobject_cast<QScrollArea*>(s.page())->verticalScrollBar()->value();
        };
        auto* sc = qobject_cast<QScrollArea*>(s.page());
        // The eighth of twelve cards. Cards below the view are built only once the list has been
        // painted, so it may be taken only after the pause above.
        QWidget* card = s.all(QStringLiteral("order_card"))[7];
        // Puts the top of the card 100 pixels below the top of the view. The scroll bar limits the
        // value to its range, which is why the place is read back afterwards and not computed.
        sc->verticalScrollBar()->setValue(card->mapTo(sc->widget(), QPoint()).y() - 100);
        const int left_at = offset();
        // At offset 0 the comparison after coming back would also hold for a page that had
        // forgotten its place.
        QVERIFY(left_at > 0);
        QVERIFY(tap(card->findChild<QWidget*>(QStringLiteral("details_btn"))));
        QCOMPARE(s.r.page(), QStringLiteral("order_detail"));
        s.r.linger();
        QVERIFY(tap(button_for(s.page(), QStringLiteral("পেছনে"))));
        QVERIFY(s.built(QStringLiteral("orders")));
        s.r.linger();
        QCOMPARE(offset(), left_at);

        // A second place, set by hand, for the other half of the test: changing tabs and not
        // coming back from the details.
        qobject_cast<QScrollArea*>(s.page())->verticalScrollBar()->setValue(40);
        auto* sell_tab = s.page()
                             ->findChild<QWidget*>(QStringLiteral("utabs"))
                             ->findChild<QWidget*>(QStringLiteral("tab:1"));
        // Saved as a number before the tap, because the tap rebuilds the page and this widget goes
        // with it; the tab is looked up again below.
        const int tab_y = sell_tab->mapTo(&s.r.app->root(), QPoint()).y();
        QVERIFY(tap(sell_tab));
        QVERIFY(s.built(QStringLiteral("orders")));
        s.r.linger();
        QCOMPARE(s.selected_tab(), 1);
        QCOMPARE(offset(), 40);
        sell_tab = s.page()
                       ->findChild<QWidget*>(QStringLiteral("utabs"))
                       ->findChild<QWidget*>(QStringLiteral("tab:1"));
        // With the offset kept, the tab is still at the same height on the screen, under the
        // finger that tapped it.
        QCOMPARE(sell_tab->mapTo(&s.r.app->root(), QPoint()).y(), tab_y);
    }

    // Every order card has a copy and a details button: a screen reader
    // hears which order each acts on (and no glyph).
    void each_card_says_which_order_its_buttons_act_on() {
        // One numeric and one textual id, as both have to end up in the spoken names.
        answer_orders({order(1043, QStringLiteral("done")), order("A7", QStringLiteral("failed"))},
                      {}, 0);
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open_history(0));
        const QList<QWidget*> cards = s.all(QStringLiteral("order_card"));
        QCOMPARE(cards.size(), 2);
        // Searches within one card, since the buttons have the same object names on every card,
        // and asks for the accessible name, which is what a screen reader speaks.
        const auto said = [](QWidget* card, const char* button) {
            return QAccessible::queryAccessibleInterface(
                       card->findChild<QWidget*>(QString::fromLatin1(button)))
                ->text(QAccessible::Name);
        };
        QCOMPARE(said(cards[0], "copy_id"), u8"复制# 1043");
        QCOMPARE(said(cards[0], "details_btn"), u8"详情, # 1043");
        QCOMPARE(said(cards[1], "copy_id"), u8"复制# A7");
        QCOMPARE(said(cards[1], "details_btn"), u8"详情, # A7");
    }

    // "Details ›" is pressed just above its text, as a finger that misses
    // the glyphs by a little does: the details open.
    void details_open_from_a_press_just_beside_the_text() {
        answer_orders(QJsonArray{order(5, QStringLiteral("done"))}, {}, 0);
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open_history(0));
        s.r.linger();
        auto* details = s.page()->findChild<QWidget*>(QStringLiteral("details_btn"));
        QWidget* window = details->window();
        // The middle of the button's width, 8 pixels above its top edge, in window coordinates.
        const QPoint above = details->mapTo(window, QPoint(details->width() / 2, -8));
        // Makes sure the point really is outside the button; inside it, the press would open the
        // details whatever the margin.
        QVERIFY(!details->rect().contains(details->mapFrom(window, above)));
        // The press is given the window and a point, not the button, so it has to find its own way
        // there.
        press_at(window, above);
        QCOMPARE(s.r.page(), QStringLiteral("order_detail"));
    }

    void status_chips_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("done") << 0 << "done"
                              << "সফল" << ui::GR;
        QTest::newRow("checking") << 0 << "checking"
                                  << "যাচাই চলছে" << ui::AM;
        QTest::newRow("cancelled") << 0 << "cancelled"
                                   << "বাতিল" << ui::RD;
        // A sale's "success" and a buy's "done" share one label and one colour.
        QTest::newRow("success on a sale") << 1 << "success"
                                           << "সফল" << ui::GR;
        QTest::newRow("processing on a sale") << 1 << "processing"
                                              << "প্রক্রিয়াধীন" << ui::AM;
        // A status without a label of its own is shown as it came, in the muted colour, so a new
        // status from the server still says something.
        QTest::newRow("unknown key: itself, muted") << 0 << "expired"
                                                    << "expired" << ui::MUT;
    }
    void status_chips() {
        QFETCH(int, tab);
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QColor, colour);
        // The order is put only on the tab under test; the other list stays empty.
        const QJsonArray one{order(7, status)};
        answer_orders(tab == 0 ? one : QJsonArray(), tab == 1 ? one : QJsonArray(), 0);
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open_history(tab));
        // The card paints its chip; the details page builds one.
        QWidget* head = s.page()->findChild<QWidget*>(QStringLiteral("order_head"));
        QVERIFY(head);
        // The labels in the table are the Bangla source texts, so they go through i18n::T to match
        // whatever language the app runs in.
        QCOMPARE(head->property("status_label").toString(), i18n::T(label));
        QCOMPARE(head->property("status_colour").value<QColor>(), colour);
        QVERIFY(s.press(QStringLiteral("details_btn")));
        auto* chip = s.page()->findChild<ui::Panel*>(QStringLiteral("status_chip"));
        QVERIFY(chip);
        auto* text = chip->findChild<QLabel*>();
        QCOMPARE(text->text(), i18n::T(label));
        // rgb() leaves out the alpha, so the chip may be a translucent tint of the colour; the
        // text is a shade of the same colour.
        QCOMPARE(chip->box().bg.rgb(), colour.rgb());
        QCOMPARE(text->palette().color(QPalette::WindowText), ui::shade(colour, 0.84));
    }

    // One order on its tab: the card's reason and income line, then its details.
    void card_and_details_data() {
        QTest::addColumn<bool>("buy");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("income"); // the amount of the card's income line, "" for none
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("check");  // the amber message, "" for none
        QTest::addColumn<QString>("reason"); // on the card and in the failure card
        QTest::addColumn<QString>("last_error");
        // "0x" and 64 digits, 66 characters in all. The details must show it uncut.
        const QString hash = QStringLiteral("0x") + QString(64, QLatin1Char('a'));
        // The same income reads "2.50" on the card's line and "+2.50" in the details. Every
        // optional part of a buy is present, so this row also fixes the order of the rows.
        QTest::newRow("buy, done, full")
            << true
            << order(41, "done", {{"income", 2.5}, {"address", "01712345678"}, {"txid", hash}})
            << "2.50"
            << QStringList{"id=41", "time=2023-11-14 22:13:20", "income=+2.50",
                           "address=01712345678", "txid=" + hash}
            << ""
            << ""
            << "";
        // Income 0 is treated as no income: neither the card nor the details mention it.
        QTest::newRow("buy, income 0: no line, no row")
            << true << order("B-9", "pending", {{"income", 0}}) << ""
            << QStringList{"id=B-9", "time=2023-11-14 22:13:20"} << ""
            << ""
            << "";
        // The reason opens the failure card, and the check message stands on its own beside it.
        // Without a `detail` there is no last error.
        QTest::newRow("buy, failed: reason without detail")
            << true
            << order(42, "failed",
                     {{"income", 0}, {"reason", "Amount does not match"}, {"chk_msg", "1/3 seen"}})
            << "" << QStringList{"id=42", "time=2023-11-14 22:13:20"} << "1/3 seen"
            << "Amount does not match"
            << "";
        // `detail` is what fills the last error, with its caption.
        QTest::newRow("buy, rejected: reason and detail")
            << true
            << order(43, "rejected",
                     {{"income", 0}, {"reason", "Wrong network"}, {"detail", "rpc timeout"}})
            << "" << QStringList{"id=43", "time=2023-11-14 22:13:20"} << ""
            << "Wrong network"
            << "rpc timeout";
        // A sale never shows income, even when the record carries 3. Its txid comes under
        // "reference" and not "txid", and the wallet type usdt_trc20 is written out as "USDT
        // TRC20".
        QTest::newRow("sell carrying income: none shown, wallet full")
            << false
            << order(51, "success",
                     {{"income", 3},
                      {"txid", "REF-77"},
                      {"wallet",
                       QJsonObject{{"name", "Main"}, {"type", "usdt_trc20"}, {"address", "T9yD"}}}})
            << ""
            << QStringList{"id=51", "time=2023-11-14 22:13:20", "wallet=Main · USDT TRC20",
                           "wallet_address=T9yD", "reference=REF-77"}
            << ""
            << ""
            << "";
        // A missing wallet counts as an empty one: both rows stay, with empty name and type around
        // the dot.
        QTest::newRow("sell, wallet missing: an empty one")
            << false << order(52, "pending") << ""
            << QStringList{"id=52", "time=2023-11-14 22:13:20", "wallet= · ", "wallet_address="}
            << ""
            << ""
            << "";
        QTest::newRow("sell, wallet empty object")
            << false << order(53, "processing", {{"wallet", QJsonObject()}}) << ""
            << QStringList{"id=53", "time=2023-11-14 22:13:20", "wallet= · ", "wallet_address="}
            << ""
            << ""
            << "";
        // Null is not the same as missing: here both wallet rows disappear, as they do for a
        // wallet that is a plain text.
        QTest::newRow("sell, wallet null: no wallet rows")
            << false << order(54, "pending", {{"wallet", QJsonValue::Null}}) << ""
            << QStringList{"id=54", "time=2023-11-14 22:13:20"} << ""
            << ""
            << "";
        QTest::newRow("sell, wallet not an object")
            << false << order(55, "failed", {{"wallet", "Main"}, {"reason", "Wallet closed"}}) << ""
            << QStringList{"id=55", "time=2023-11-14 22:13:20"} << ""
            << "Wallet closed"
            << "";
    }
    // Follows one record from the card to its details page. Each optional part is checked both
    // ways: present with the right text, or absent altogether.
    void card_and_details() {
        QFETCH(bool, buy);
        QFETCH(QJsonObject, record);
        QFETCH(QString, income);
        QFETCH(QStringList, rows);
        QFETCH(QString, check);
        QFETCH(QString, reason);
        QFETCH(QString, last_error);
        const QJsonArray one{record};
        answer_orders(buy ? one : QJsonArray(), buy ? QJsonArray() : one, 12.5);
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open_history(buy ? 0 : 1));
        QCOMPARE(s.all(QStringLiteral("order_card")).size(), 1);
        QWidget* card = s.all(QStringLiteral("order_card")).first();
        // The expected id comes from the first details row: mid(3) cuts off "id=", so "id=41"
        // gives "41" and the card must read "# 41".
        QCOMPARE(label_text(card, QStringLiteral("order_id")),
                 QStringLiteral("# ") + rows.first().mid(3));
        QWidget* card_head = must(card, QStringLiteral("order_head"));
        QVERIFY(card_head);
        QCOMPARE(card_head->property("amount"), QStringLiteral("$120.50"));
        // No line at all and a line with no text both compare as empty here; the line exists only
        // for a buy with income.
        auto* income_line = card->findChild<QWidget*>(QStringLiteral("order_income"));
        QCOMPARE(income_line ? text_of(income_line) : QString(),
                 income.isEmpty() ? QString() : i18n::Tf("আয় +%s", {income}));
        QCOMPARE(label_text(card, QStringLiteral("order_reason")),
                 reason.isEmpty() ? QStringLiteral("<none>") : reason);

        // Emptied first, so the comparison shows that this one press copied exactly one text, the
        // bare id without the "# ".
        s.r.clipboard.texts.clear();
        QVERIFY(s.press(card, QStringLiteral("copy_id")));
        QCOMPARE(s.r.clipboard.texts, QStringList{rows.first().mid(3)});

        QVERIFY(s.press(card, QStringLiteral("details_btn")));
        QCOMPARE(s.r.page(), QStringLiteral("order_detail"));
        // The whole list is compared, so a row too many or in the wrong place fails as well as a
        // wrong value.
        QCOMPARE(s.detail_rows(), rows);
        QCOMPARE(label_text(s.page(), QStringLiteral("check_message")),
                 check.isEmpty() ? QStringLiteral("<none>") : check);
        QCOMPARE(s.page()->findChild<QWidget*>(QStringLiteral("failure_card")) != nullptr,
                 !reason.isEmpty());
        if (!reason.isEmpty())
            QCOMPARE(label_text(s.page(), QStringLiteral("failure_reason")), reason);
        QCOMPARE(label_text(s.page(), QStringLiteral("last_error")),
                 last_error.isEmpty() ? QStringLiteral("<none>") : last_error);
        // The caption must come and go together with the text, or it would stand above nothing.
        QCOMPARE(s.page()->findChild<QWidget*>(QStringLiteral("last_error_caption")) != nullptr,
                 !last_error.isEmpty());
    }

    // The details page is the current route but not the saved page, which
    // stays the history's, and its back button rebuilds the history on the
    // same tab.
    void details_leave_route_and_back_keeps_tab() {
        // The only order is a sale, so finding one card after going back also shows that the sell
        // tab was filled again.
        answer_orders({}, QJsonArray{order(61, "pending")}, 4);
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open_history(1));
        QVERIFY(s.press(QStringLiteral("details_btn")));
        QCOMPARE(s.r.page(), QStringLiteral("order_detail"));
        QCOMPARE(s.nav().current(), QStringLiteral("order_detail"));
        QCOMPARE(s.nav_name(), QStringLiteral("orders"));
        QCOMPARE(s.r.app->pages().back_route(), QStringLiteral("orders"));
        s.nav().on_back();
        QVERIFY(s.built(QStringLiteral("orders")));
        QCOMPARE(s.selected_tab(), 1);
        QCOMPARE(s.all(QStringLiteral("order_card")).size(), 1);
    }

    // `kind` is the fault the server plays, and `body` is sent only with the canned ones. The body
    // is raw text, so replies can have shapes answer_orders() cannot produce.
    void empty_or_failed_orders_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("cards");
        QTest::addColumn<QString>("waiting"); // on the sell tab
        QTest::newRow("failed call, buy tab") << "html500"
                                              << "" << 0 << 0 << "";
        QTest::newRow("failed call, sell tab") << "html500"
                                               << "" << 1 << 0 << "0.00";
        QTest::newRow("not JSON, sell tab") << "notjson"
                                            << "" << 1 << 0 << "0.00";
        QTest::newRow("no lists") << "canned"
                                  << R"({"ok":true})" << 1 << 0 << "0.00";
        // An object where a list belongs, a text for the other list, and a waiting amount that is
        // no number: each is read as empty or zero.
        QTest::newRow("lists of the wrong type")
            << "canned"
            << R"({"ok":true,"buys":{"id":1},"sells":"x","waiting":"abc"})" << 1 << 0 << "0.00";
        // The lists are shown even though ok is false. 1234.5 also checks the formatting: a
        // thousands separator and two decimals, "1,234.50".
        QTest::newRow("ok false still lists what came")
            << "canned"
            << R"({"ok":false,"sells":[{"id":1,"method":"nagad","time":1,"amount":5,"status":"pending"}],"waiting":1234.5})"
            << 1 << 1 << "1,234.50";
    }
    void empty_or_failed_orders() {
        QFETCH(QString, kind);
        QFETCH(QString, body);
        QFETCH(int, tab);
        QFETCH(int, cards);
        QFETCH(QString, waiting);
        server.fault(QStringLiteral("orders"), kind, {{"body", body}});
        SignedIn s(server);
        QVERIFY(s.ready());
        // Passing this already shows something: the placeholder must go away after a failed call
        // too.
        QVERIFY(s.open_history(tab));
        QCOMPARE(s.all(QStringLiteral("order_card")).size(), cards);
        QWidget* empty = s.page()->findChild<QWidget*>(QStringLiteral("empty"));
        QCOMPARE(empty != nullptr, cards == 0);
        if (empty) QCOMPARE(text_of(empty), i18n::T("কোনো অর্ডার নেই"));
        // The waiting card belongs to the sell tab and stays there even when the call failed, with
        // 0.00.
        QCOMPARE(s.page()->findChild<QWidget*>(QStringLiteral("waiting_card")) != nullptr,
                 tab == 1);
        if (tab == 1) {
            QCOMPARE(label_text(s.page(), QStringLiteral("waiting_amount")), waiting);
            // The empty state stands under the waiting card.
            if (empty) {
                QWidget* card = s.page()->findChild<QWidget*>(QStringLiteral("waiting_card"));
                QLayout* list = empty->parentWidget()->layout();
                // indexOf() gives -1 for a widget that is not in this layout, and -1 would pass
                // the comparison below, so membership is checked first.
                QVERIFY(list->indexOf(card) >= 0);
                QVERIFY(list->indexOf(card) < list->indexOf(empty));
            }
        }
    }

    void sell_buttons_of_home_land_on_sell_tab_data() {
        QTest::addColumn<bool>("quick_action");
        QTest::newRow("quick action") << true;
        QTest::newRow("balance panel") << false;
    }
    void sell_buttons_of_home_land_on_sell_tab() {
        QFETCH(bool, quick_action);
        // One buy with income and no sales: the sell tab is recognised by the waiting amount 8.00,
        // the buy tab at the end by its single income line.
        answer_orders(QJsonArray{order(1, "done", {{"income", 1}})}, {}, 8);
        SignedIn s(server);
        QVERIFY(s.ready());
        // The shortcut buttons share one object name, so the sell button is told apart by its
        // destination; those of the balance panel by their accessible name.
        if (quick_action) {
            QAbstractButton* sell = nullptr;
            for (auto* b : s.page()->findChildren<QAbstractButton*>(QStringLiteral("qa")))
                if (b->property("dest") == QStringLiteral("sell")) sell = b;
            QVERIFY(sell);
            QVERIFY(s.press(sell));
        } else {
            QAbstractButton* sell = nullptr;
            for (auto* b : s.page()->findChildren<QAbstractButton*>(QStringLiteral("hero_act")))
                if (b->accessibleName() == i18n::T("বিক্রি")) sell = b;
            QVERIFY(sell);
            QVERIFY(s.press(sell));
        }
        QVERIFY(s.built(QStringLiteral("orders")));
        QCOMPARE(s.selected_tab(), 1);
        QCOMPARE(label_text(s.page(), QStringLiteral("waiting_amount")), QStringLiteral("8.00"));

        // Back later from the navigation bar: still the sell tab.
        s.nav().go(nav::routes::home);
        QVERIFY(s.ready());
        // The navigation bar names no tab, so the sell tab can only come from what was kept.
        QVERIFY(s.press(QStringLiteral("tab:orders")));
        QVERIFY(s.built(QStringLiteral("orders")));
        QCOMPARE(s.selected_tab(), 1);

        // A tap on the buy tab is kept the same way.
        QVERIFY(s.press(QStringLiteral("tab:0")));
        QVERIFY(s.built(QStringLiteral("orders")));
        QCOMPARE(s.selected_tab(), 0);
        // Changing tabs does not change the route: it stays "orders" for both.
        QCOMPARE(s.nav().current(), QStringLiteral("orders"));
        s.nav().go(nav::routes::home);
        QVERIFY(s.ready());
        s.nav().go(nav::routes::orders);
        QVERIFY(s.built(QStringLiteral("orders")));
        QCOMPARE(s.selected_tab(), 0);
        QCOMPARE(s.all(QStringLiteral("order_income")).size(), 1);
    }

    // Several builds in flight: only the last page is filled, once, and a reply
    // arriving after its page was replaced touches nothing.
    void fast_tab_switches() {
        SignedIn s(server);
        QVERIFY(s.ready());
        // Cleared once home is up, so the four requests counted below are those of the four
        // visits.
        server.clearLog();
        // With a count of 1 the delay applies to the first orders call alone, which is answered
        // 600 ms later.
        server.fault(QStringLiteral("orders"), QStringLiteral("delay"),
                     {{"ms", 600}, {"count", 1}});
        s.nav().go(nav::routes::orders, 0);
        // The answer may be changed only after the first request has reached the server; otherwise
        // that request could get the canned reply and nothing would arrive late.
        QTRY_COMPARE_WITH_TIMEOUT(requests_of(server.log(), QStringLiteral("orders")).size(), 1,
                                  10000);
        answer_orders(QJsonArray{order(1, "done")},
                      QJsonArray{order(2, "pending"), order(3, "failed")}, 9);
        s.nav().go(nav::routes::orders, 1);
        s.nav().go(nav::routes::orders, 0);
        s.nav().go(nav::routes::orders, 1);
        QVERIFY(s.built(QStringLiteral("orders")));
        // The last page can be complete while the delayed reply is still on its way. The checks
        // mean something only after that one has come in as well.
        QTRY_COMPARE_WITH_TIMEOUT(s.r.app->net().in_flight(), 0, 10000);
        QCoreApplication::processEvents();
        // The four visits, to tabs 0, 1, 0 and 1, each send their own request; none is dropped or
        // shared.
        QCOMPARE(requests_of(server.log(), QStringLiteral("orders")).size(), 4);
        QCOMPARE(s.selected_tab(), 1);
        // Searched from the root and not from the page, so a card that a late reply put anywhere
        // else would be counted too.
        QCOMPARE(s.r.app->root().findChildren<QWidget*>(QStringLiteral("waiting_card")).size(), 1);
        QCOMPARE(s.r.app->root().findChildren<QWidget*>(QStringLiteral("order_card")).size(), 2);
        QVERIFY(!s.r.app->root().findChild<QWidget*>(QStringLiteral("empty")));
    }

    // Every status with realistic records, one page after the other; with
    // ZARNEL_SHOTS set each page is also saved for the visual tour.
    void realistic_pages() {
        const QString hash = QStringLiteral("0x9f2c") + QString(60, QLatin1Char('4'));
        // Six statuses and five further payment methods or amounts, so the buy tab shows its chips
        // and optional lines side by side.
        const QJsonArray buys{
            order(1042, "done", {{"income", 3.12}, {"address", "01712345678"}, {"txid", hash}}),
            order(1041, "checking",
                  {{"method", "usdt_trc20"},
                   {"income", 0},
                   {"chk_msg", "Waiting for confirmations (1/3)"}}),
            order(1040, "review", {{"method", "binance"}, {"amount", 48.2}, {"income", 0}}),
            order(1039, "failed",
                  {{"method", "usdt_bep20"},
                   {"amount", 250},
                   {"income", 0},
                   {"reason", "Amount does not match"},
                   {"detail", "expected 250.00, got 249.50"},
                   {"chk_msg", "Transfer found with a different amount"}}),
            order(1038, "cancelled",
                  {{"method", "nagad"}, {"income", 0}, {"reason", "Cancelled by member"}}),
            order(1037, "expired", {{"method", "usdt_pol"}, {"amount", 75}, {"income", 0}})};
        const QJsonObject wallet{
            {"name", "Main bKash"}, {"type", "bkash"}, {"address", "01812345678"}};
        const QJsonArray sells{
            order(88, "processing", {{"amount", 1250}, {"wallet", wallet}}),
            order(87, "success", {{"amount", 300}, {"wallet", wallet}, {"txid", "BK8XK2L9QZ"}}),
            order(86, "rejected",
                  {{"amount", 40}, {"wallet", wallet}, {"reason", "Wallet name does not match"}})};
        answer_orders(buys, sells, 1520.75);
        // One entry with a negative amount among positive ones; the four of them make the four
        // rows expected at the end.
        answer_ledger(
            {entry(123.12, "task"), entry(-300, "sell"), entry(0.62, "ref"), entry(5, "adjust")});
        SignedIn s(server);
        QVERIFY(s.ready());
        const bool shots = !qEnvironmentVariable("ZARNEL_SHOTS").isEmpty();
        auto pause = [&] { s.r.linger(); };
        for (int tab : {0, 1}) {
            QVERIFY(s.open_history(tab));
            // The rows below the view are built once the list has been painted.
            QTRY_COMPARE(s.all(QStringLiteral("order_card")).size(),
                         tab == 0 ? buys.size() : sells.size());
            QCOMPARE(s.all(QStringLiteral("order_head")).size(),
                     tab == 0 ? buys.size() : sells.size());
            pause();
            // On the buy tab index 3 is order 1039, which has a reason, a detail and a check
            // message and so the fullest details page. On the sell tab it is the first sale, with
            // a wallet.
            QVERIFY(s.press(s.all(QStringLiteral("order_card")).value(tab == 0 ? 3 : 0),
                            QStringLiteral("details_btn")));
            QCOMPARE(s.r.page(), QStringLiteral("order_detail"));
            s.r.linger();
            if (shots) {
                // The tab and the language are part of the file name, so runs in different
                // languages do not overwrite each other's pictures.
                s.r.app->root().grab().save(qEnvironmentVariable("ZARNEL_SHOTS") +
                                            QStringLiteral("/order_detail_%1_%2.png")
                                                .arg(tab == 0 ? "buy" : "sell", i18n::lang()));
            }
        }
        s.nav().go(nav::routes::ledger);
        QVERIFY(s.built(QStringLiteral("ledger")));
        QCOMPARE(s.all(QStringLiteral("ledger_row")).size(), 4);
        pause();
    }

    void ledger_entries_data() {
        QTest::addColumn<QJsonArray>("entries");
        QTest::addColumn<int>("rows");
        QTest::newRow("none") << QJsonArray() << 0;
        QTest::newRow("one") << QJsonArray{entry(2.5, "task")} << 1;
        // Five elements, four rows: the 7 is no entry and is skipped, while the type "bonus" still
        // gets its row.
        QTest::newRow("several, a non-entry skipped")
            << QJsonArray{entry(2.5, "task"), entry(-40, "sell"), 7, entry(0.3, "ref"),
                          entry(1, "bonus")}
            << 4;
    }
    void ledger_entries() {
        QFETCH(QJsonArray, entries);
        QFETCH(int, rows);
        answer_ledger(entries);
        SignedIn s(server);
        QVERIFY(s.ready());
        s.nav().go(nav::routes::ledger);
        QVERIFY(s.built(QStringLiteral("ledger")));
        QCOMPARE(s.r.app->pages().back_route(), QStringLiteral("profile"));
        // One card holds all the rows, and with no rows there is no card either.
        QCOMPARE(s.all(QStringLiteral("ledger_card")).size(), rows > 0 ? 1 : 0);
        QCOMPARE(s.all(QStringLiteral("ledger_row")).size(), rows);
        // Separators stand between rows only, so four rows have three. The max keeps the
        // expectation at 0, not -1, for an empty ledger.
        QCOMPARE(s.all(QStringLiteral("ledger_sep")).size(), std::max(0, rows - 1));
        QWidget* empty = s.page()->findChild<QWidget*>(QStringLiteral("empty"));
        QCOMPARE(empty != nullptr, rows == 0);
        if (empty) QCOMPARE(text_of(empty), i18n::T("এখনো কোনো লেনদেন নেই"));
        if (rows > 0) {
            // The list holds the rows themselves; the formatted amount is a property of each. The
            // first is 2.5 and the second -40, so the plus sign is written out as well.
            const auto amounts = s.all(QStringLiteral("ledger_row"));
            QCOMPARE(amounts.first()->property("amount").toString(), QStringLiteral("+2.50"));
            if (rows > 1)
                QCOMPARE(amounts.at(1)->property("amount").toString(), QStringLiteral("-40.00"));
        }
    }

    // A failed call ends in the same empty state as a ledger without entries, and does not leave
    // the placeholder standing.
    void ledger_failed_call() {
        server.fault(QStringLiteral("ledger"), QStringLiteral("html500"));
        SignedIn s(server);
        QVERIFY(s.ready());
        s.nav().go(nav::routes::ledger);
        QVERIFY(s.built(QStringLiteral("ledger")));
        QVERIFY(s.page()->findChild<QWidget*>(QStringLiteral("empty")));
        QVERIFY(!s.page()->findChild<QWidget*>(QStringLiteral("ledger_row")));
    }

    void ledger_left_before_it_answers() {
        SignedIn s(server);
        QVERIFY(s.ready());
        // Set when home is already up. Half a second leaves time to go on to the wallets before
        // the ledger is answered.
        server.fault(QStringLiteral("ledger"), QStringLiteral("delay"), {{"ms", 500}});
        s.nav().go(nav::routes::ledger);
        s.nav().go(nav::routes::wallets);
        // Waits for the reply although its page is gone, since the checks below are about what
        // that reply does on arrival.
        QTRY_COMPARE_WITH_TIMEOUT(s.r.app->net().in_flight(), 0, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(s.r.page(), QStringLiteral("wallets"));
        // A late reply could leave a card or the empty message, so both are looked for, in the
        // whole window and not just on the current page.
        QVERIFY(!s.r.app->root().findChild<QWidget*>(QStringLiteral("ledger_card")));
        for (QLabel* l : s.r.app->root().findChildren<QLabel*>())
            QVERIFY(l->text() != i18n::T("এখনো কোনো লেনদেন নেই"));
    }
};

// Starts a QApplication and runs the private slots in the order they are declared.
QTEST_MAIN(TestHistory)
#include "test_ui_history.moc"
