// The wallet pages in the real app against the local server: the type grid
// and its placeholders, the first-wallet notice, the default chip and button,
// and adding, making default and deleting wallets.
#include "i18n/lang.h"
#include "logic/methods.h"
#include "logic/session.h"
#include "shell/navigator.h"
#include "support/member.h"
#include "support/records.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <functional>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// Builds one wallet as it stands in the member's "wallets" list. The id is a QJsonValue so that a
// test can make it text or a number: wallet("7", "bkash") has a text id, wallet(8, "paypal") a
// number. The name follows from the type, "W bkash", and default_chip_and_button expects it in
// what a screen reader hears.
QJsonObject wallet(const QJsonValue& id, const QString& type) {
    return {{"id", id},
            {"type", type},
            {"name", QStringLiteral("W ") + type},
            {"address", QStringLiteral("addr-") + type}};
}

// A signed-in app resting on home, for a member of its own.
struct SignedIn : MemberApp {
    // `before` gets the member's token before the app starts.
    explicit SignedIn(DevServer& server, const QString& lang = {},
                      const std::function<void(const QString&)>& before = {})
        : MemberApp(server, {.lang = lang, .name = QStringLiteral("wallets"), .start = false}) {
        // The base class is told not to start the app, so at this point the token exists and the
        // app has not run yet. Wallets that `before` adds through the server are therefore already
        // there when the app first loads the member.
        if (before) before(token);
        start();
    }
    QLineEdit* entry(const QString& name) { return find<QLineEdit>(name); }
    // A missing entry gives "<no address>" instead of an empty text, so a failed comparison says
    // which field was not found.
    QString placeholder(const QString& name) {
        QLineEdit* e = entry(name);
        return e ? e->placeholderText() : QStringLiteral("<no %1>").arg(name);
    }
    // Takes null for `in` and returns null, so the result of another lookup can be passed straight
    // on and the caller checks once.
    QAbstractButton* button(QWidget* in, const QString& name) {
        return in ? in->findChild<QAbstractButton*>(name) : nullptr;
    }
    // Describes the type grid as "row,column:key" texts, taken from the layout's positions and not
    // from the order of the child widgets. A button named "type_bkash" in the first cell gives
    // "0,0:bkash". A page without the grid gives {"no grid"}, which keeps it apart from a grid
    // with no types in it, an empty list.
    QStringList grid_keys() {
        QStringList keys;
        auto* grid = page()->findChild<QWidget*>(QStringLiteral("type_grid"));
        auto* gl = grid ? qobject_cast<QGridLayout*>(grid->layout()) : nullptr;
        if (!gl) return {QStringLiteral("no grid")};
        for (int i = 0; i < gl->count(); ++i) {
            int row = 0, col = 0, rs = 0, cs = 0;
            gl->getItemPosition(i, &row, &col, &rs, &cs);
            // Each layout item must hold a widget. The button is looked for among that widget's
            // descendants, since findChild does not consider the widget itself.
            auto* b = gl->itemAt(i)->widget()->findChild<QAbstractButton*>();
            // mid(5) cuts the five characters of "type_" off the object name and leaves the key.
            keys.append(QStringLiteral("%1,%2:").arg(row).arg(col) +
                        (b ? b->objectName().mid(5) : QStringLiteral("<no button>")));
        }
        // Layout items come in the order they were added; sorted, the texts compare with the
        // expected lists by position alone. The sort is by text, so it follows rows and columns as
        // long as both have one digit.
        keys.sort();
        return keys;
    }
    QList<QWidget*> cards() {
        return page()->findChildren<QWidget*>(QStringLiteral("wallet_card"));
    }
    // Compares ids as text, so "8" also finds the wallet whose id is the number 8. It searches the
    // current page at each call: after the list was built again it finds the new card, where a
    // pointer kept from before may be dead. Null means no such card, which is how the tests see
    // that a wallet was deleted.
    QWidget* card(const QString& id) {
        for (QWidget* c : cards())
            if (c->property("wallet_id").toString() == id) return c;
        return nullptr;
    }
};

} // namespace

// All tests share one local server, while each one that needs the app builds its own SignedIn. A
// test brings about its starting state either by editing the session's records with edit_records,
// or by real requests to the server when the answer and the re-read are part of what it checks.
class TestWallets : public QObject {
    Q_OBJECT
    DevServer server;

private slots:
    // When this check fails, Qt Test skips the test functions, so none of them runs without a
    // server.
    void initTestCase() { QVERIFY(server.start()); }
    void init() {
        server.resetBetweenTests();
        // tables() ends with English applied, and i18n::T takes no language of its own, so the
        // language is put back before each test.
        i18n::apply_lang(QString());
    }

    // Pins what happens for a type the tables do not know: mname gives the key itself back
    // ("paypal"), while wallet_hint falls back to the general "0x..." hint, the same text
    // usdt_bep20 has.
    void tables() {
        QCOMPARE(mname(QStringLiteral("bkash")), QStringLiteral("বিকাশ"));
        QCOMPARE(mname(QStringLiteral("usdt_pol")), QStringLiteral("USDT POL"));
        QCOMPARE(mname(QStringLiteral("paypal")), QStringLiteral("paypal"));
        // The expected hints are the English ones, so the language has to change before they are
        // read.
        i18n::apply_lang(QStringLiteral("en"));
        QCOMPARE(wallet_hint(QStringLiteral("nagad")), QStringLiteral("01XXXXXXXXX"));
        QCOMPARE(wallet_hint(QStringLiteral("binance")), QStringLiteral("Binance Pay ID / Email"));
        QCOMPARE(wallet_hint(QStringLiteral("usdt_trc20")), QStringLiteral("T... (TRON address)"));
        QCOMPARE(wallet_hint(QStringLiteral("usdt_bep20")),
                 QStringLiteral("0x... (wallet address)"));
        QCOMPARE(wallet_hint(QStringLiteral("paypal")), QStringLiteral("0x... (wallet address)"));
    }

    void grid_offers_enabled_types_in_table_order_data() {
        QTest::addColumn<QJsonObject>("types");
        QTest::addColumn<QStringList>("grid");
        QTest::addColumn<QString>("placeholder"); // as shown in Bengali
        QTest::newRow("trc20 and bkash")
            << QJsonObject{{"usdt_trc20", true}, {"bkash", true}}
            << QStringList{"0,0:bkash", "0,1:usdt_trc20"} << QStringLiteral("01XXXXXXXXX");
        // Only a JSON true offers a type. nagad's number 1 does not count, bkash is false, the
        // types left out stay away, and paypal is true but has no entry in the table. That leaves
        // binance and usdt_pol, with binance first and so giving the placeholder.
        QTest::newRow("false, missing, unknown and non-bool values")
            << QJsonObject{{"bkash", false},
                           {"paypal", true},
                           {"nagad", 1},
                           {"usdt_pol", true},
                           {"binance", true}}
            << QStringList{"0,0:binance", "0,1:usdt_pol"}
            << QStringLiteral("Binance Pay ID / Email");
        // This row tells the table's order from the order of the keys: QJsonObject keeps its keys
        // sorted, which would put usdt_bep20 before nagad. With two columns the third type, index
        // 2, lands in row 1, column 0.
        QTest::newRow("three go to a second row")
            << QJsonObject{{"usdt_bep20", true}, {"nagad", true}, {"usdt_trc20", true}}
            << QStringList{"0,0:nagad", "0,1:usdt_bep20", "1,0:usdt_trc20"}
            << QStringLiteral("01XXXXXXXXX");
        // The grid widget must exist even with nothing in it, or grid_keys would answer "no grid".
        // With no type chosen the entry shows its general prompt.
        QTest::newRow("none") << QJsonObject{} << QStringList{}
                              << QStringLiteral("ওয়ালেট ঠিকানা লিখুন");
    }
    void grid_offers_enabled_types_in_table_order() {
        QFETCH(QJsonObject, types);
        QFETCH(QStringList, grid);
        QFETCH(QString, placeholder);
        SignedIn s(server);
        QVERIFY(s.ready());
        // Edits the configuration only; the empty first function leaves the member's record alone.
        // It has to come before the page is opened, so that the form is built from the edited
        // types.
        edit_records(s.session(), {},
                     [&](QJsonObject& cfg) { cfg[QStringLiteral("wallet_types")] = types; });
        s.go(QStringLiteral("addw"));
        QCOMPARE(s.r.page(), QStringLiteral("addw"));
        QCOMPARE(s.grid_keys(), grid);
        QCOMPARE(s.placeholder(QStringLiteral("address")), i18n::T(placeholder));
        if (!grid.isEmpty()) {
            // From "0,0:bkash" this takes the part after the colon and looks for "type_bkash": the
            // first type offered must be chosen already. An empty grid is left out above because
            // first() needs an element.
            QAbstractButton* first = s.button(s.page(), "type_" + grid.first().section(':', 1));
            QVERIFY(first && first->property("selected").toBool());
        }
    }

    // The only type in the configuration is false, so the form has nothing to choose. The address
    // stays empty as well, yet the one toast must be the one about the type.
    void save_without_a_type_sends_nothing() {
        SignedIn s(server);
        QVERIFY(s.ready());
        edit_records(s.session(), {}, [&](QJsonObject& cfg) {
            cfg[QStringLiteral("wallet_types")] = QJsonObject{{"bkash", false}};
        });
        s.go(QStringLiteral("addw"));
        QVERIFY(s.fill(QStringLiteral("name"), QStringLiteral("Mine")));
        QVERIFY(s.fill(QStringLiteral("pin"), QStringLiteral("1234")));
        // Cleared after the page was opened, so that the requests of signing in and navigating are
        // not taken for something the save button sent.
        server.clearLog();
        QVERIFY(s.press(s.page(), QStringLiteral("save_btn")));
        QVERIFY(s.sent_nothing_since(0));
        QCOMPARE(s.toasts(), QStringList{i18n::T(QStringLiteral("ওয়ালেট টাইপ নির্বাচন করুন"))});
        QVERIFY(requests_of(server.log(), QStringLiteral("wallet_add")).isEmpty());
        QCOMPARE(s.r.page(), QStringLiteral("addw"));
    }

    void picking_a_type_changes_only_the_placeholder_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("placeholder"); // as shown in Bengali
        // The rows leave out bkash, which is the type already chosen when the form opens: picking
        // it would change nothing.
        QTest::newRow("usdt_pol") << "usdt_pol" << QStringLiteral("0x... (ওয়ালেট ঠিকানা)");
        QTest::newRow("usdt_trc20") << "usdt_trc20" << QStringLiteral("T... (TRON ঠিকানা)");
        QTest::newRow("binance") << "binance" << QStringLiteral("Binance Pay ID / Email");
        QTest::newRow("nagad") << "nagad" << QStringLiteral("01XXXXXXXXX");
    }
    void picking_a_type_changes_only_the_placeholder() {
        QFETCH(QString, key);
        QFETCH(QString, placeholder);
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("addw"));
        // All three entries are filled before the pick. If picking a type built the form again,
        // the typed texts would be lost and the comparisons below would fail.
        QVERIFY(s.fill(QStringLiteral("name"), QStringLiteral("My wallet")));
        QVERIFY(s.fill(QStringLiteral("address"), QStringLiteral("typed address")));
        QVERIFY(s.fill(QStringLiteral("pin"), QStringLiteral("4321")));
        QVERIFY(s.press(s.page(), QStringLiteral("type_") + key));
        QCoreApplication::processEvents();
        QCOMPARE(s.placeholder(QStringLiteral("address")), i18n::T(placeholder));
        QCOMPARE(s.typed(QStringLiteral("name")), QStringLiteral("My wallet"));
        QCOMPARE(s.typed(QStringLiteral("address")), QStringLiteral("typed address"));
        QCOMPARE(s.typed(QStringLiteral("pin")), QStringLiteral("4321"));
        // The server's own configuration offers every type of the table, so the loop below can
        // expect a button for each entry.
        QCOMPARE(s.grid_keys().size(), WT().size());
        for (const auto& entry : WT()) {
            QAbstractButton* b = s.button(s.page(), QStringLiteral("type_") + entry.first);
            QVERIFY(b);
            // Compared for every type and not just the picked one, so the type chosen before must
            // have been let go.
            QCOMPARE(b->property("selected").toBool(), entry.first == key);
        }
    }

    // A screen reader hears the type grid as a set of choices with the
    // chosen one checked, before and after a finger picks another.
    void the_chosen_type_is_heard_data() {
        QTest::addColumn<QString>("pick");
        QTest::newRow("nagad") << "nagad";
        QTest::newRow("usdt_trc20") << "usdt_trc20";
    }
    void the_chosen_type_is_heard() {
        QFETCH(QString, pick);
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("addw"));
        // Collects the keys of the types that accessibility reports as checked. Every button must
        // be a checkable radio button; a missing or wrong one is returned as a text in the list,
        // so that the failed comparison names it.
        const auto checked = [&] {
            QStringList on;
            for (const auto& entry : WT()) {
                QAbstractButton* b = s.button(s.page(), QStringLiteral("type_") + entry.first);
                if (!b) return QStringList{QStringLiteral("missing ") + entry.first};
                QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(b);
                if (ai->role() != QAccessible::RadioButton || !ai->state().checkable)
                    return QStringList{QStringLiteral("not a choice: ") + entry.first};
                if (ai->state().checked) on << entry.first;
            }
            return on;
        };
        // The first type is chosen when the form opens.
        QCOMPARE(checked(), QStringList{QStringLiteral("bkash")});
        QAbstractButton* b = s.button(s.page(), QStringLiteral("type_") + pick);
        // A finger can only reach what is on screen, so the button is scrolled into view and the
        // move is processed before the tap.
        s.r.app->pages().scroll_area()->ensureWidgetVisible(b);
        QCoreApplication::processEvents();
        QVERIFY(tap(b));
        QCoreApplication::processEvents();
        QCOMPARE(checked(), QStringList{pick});
    }

    void first_wallet_notice_follows_pin_set_data() {
        QTest::addColumn<bool>("pin_set");
        QTest::newRow("no PIN yet") << false;
        QTest::newRow("PIN set, no wallets") << true;
    }
    void first_wallet_notice_follows_pin_set() {
        QFETCH(bool, pin_set);
        SignedIn s(server);
        QVERIFY(s.ready());
        edit_records(s.session(),
                     [&](QJsonObject& me) { me[QStringLiteral("pin_set")] = pin_set; });
        // Emptied in both rows, so the two differ in pin_set alone. The notice must follow the PIN
        // and not the lack of wallets: with the PIN set and no wallets it stays away.
        edit_records(s.session(),
                     [&](QJsonObject& me) { me[QStringLiteral("wallets")] = QJsonArray{}; });
        s.go(QStringLiteral("addw"));
        QCOMPARE(s.page()->findChild<QWidget*>(QStringLiteral("first_wallet_notice")) != nullptr,
                 !pin_set);
    }

    void default_chip_and_button_data() {
        QTest::addColumn<QJsonValue>("default_wallet");
        QTest::addColumn<QString>("marked"); // the id of the card with the chip, or ""
        // As JSON values, 7 and "7" are not equal, and the list below holds one id of each kind.
        // These rows demand that default_wallet and the ids are matched by their text, whichever
        // of the two is the number.
        QTest::newRow("number marks text id") << QJsonValue(7) << "7";
        QTest::newRow("text marks number id") << QJsonValue("8") << "8";
        QTest::newRow("text marks text id") << QJsonValue("7") << "7";
        QTest::newRow("unknown id") << QJsonValue("99") << "";
        // An empty or missing default must mark no card at all, so both cards offer the button.
        QTest::newRow("empty") << QJsonValue("") << "";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "";
    }
    void default_chip_and_button() {
        QFETCH(QJsonValue, default_wallet);
        QFETCH(QString, marked);
        SignedIn s(server);
        QVERIFY(s.ready());
        edit_records(s.session(), [&](QJsonObject& me) {
            me[QStringLiteral("wallets")] = QJsonArray{wallet("7", QStringLiteral("bkash")),
                                                       wallet(8, QStringLiteral("paypal"))};
            // Removed first and put back only when the row has a value, so "missing" really leaves
            // a record without the key, whatever the server had sent.
            me.remove(QStringLiteral("default_wallet"));
            if (!default_wallet.isUndefined())
                me[QStringLiteral("default_wallet")] = default_wallet;
        });
        s.go(QStringLiteral("wallets"));
        QCOMPARE(s.cards().size(), 2);
        for (const QString& id : {QStringLiteral("7"), QStringLiteral("8")}) {
            QWidget* c = s.card(id);
            QVERIFY(c);
            const bool is_default = id == marked;
            // The chip and the button exclude each other: the default wallet has the chip and no
            // button, any other card the button and no chip.
            QCOMPARE(c->findChild<QWidget*>(QStringLiteral("default_chip")) != nullptr, is_default);
            QCOMPARE(s.button(c, QStringLiteral("default_btn")) != nullptr, !is_default);
            // The button says what it does, and to which wallet: "Default" is the badge's.
            if (QAbstractButton* make = s.button(c, QStringLiteral("default_btn")))
                QCOMPARE(QAccessible::queryAccessibleInterface(make)->text(QAccessible::Name),
                         id == QLatin1String("7") ? u8"设为默认, W bkash" : u8"设为默认, W paypal");
            QVERIFY(s.button(c, QStringLiteral("copy_btn")));
            QVERIFY(s.button(c, QStringLiteral("delete_btn")));
        }
        // A type missing from the table shows its key.
        QCOMPARE(text_of(s.card("8"), QStringLiteral("wallet_type")), QStringLiteral("paypal"));
    }

    // A new member's record as the server gives it, with no edits: it has no wallets. The add
    // button must still be there, as the way to the form.
    void no_wallets_shows_the_empty_state() {
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("wallets"));
        QVERIFY(s.cards().isEmpty());
        QVERIFY(s.page()->findChild<QWidget*>(QStringLiteral("no_wallets")));
        QVERIFY(s.button(s.page(), QStringLiteral("add_btn")));
    }

    // Follows two wallets through real requests: add the first, add a second, make the second the
    // default, delete the other. Each step starts from what the one before left on the server, so
    // their order matters.
    void add_default_and_delete_end_to_end() {
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("addw"));
        QVERIFY(s.fill(QStringLiteral("name"), QStringLiteral(" Cash ")));
        QVERIFY(s.fill(QStringLiteral("address"), QStringLiteral("01812345678")));
        QVERIFY(s.fill(QStringLiteral("pin"), QStringLiteral("4321")));
        // Cleared before saving, so that the single "me" request counted below is the one made
        // after the save and not one from signing in.
        server.clearLog();
        QVERIFY(s.press(s.page(), QStringLiteral("save_btn")));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("wallets"); }));
        QCOMPARE(s.toasts(), QStringList{i18n::T(QStringLiteral("ওয়ালেট যোগ হয়েছে"))});
        QJsonArray log = server.log();
        const QJsonObject sent = requests_of(log, QStringLiteral("wallet_add"))
                                     .at(0)
                                     .toObject()
                                     .value("fields")
                                     .toObject();
        // The type is bkash although none was pressed, because the form opens with the first one
        // chosen. The name leaves the app with its blanks, " Cash ", while the card further down
        // shows "Cash".
        QCOMPARE(sent, (QJsonObject{{"type", "bkash"},
                                    {"name", " Cash "},
                                    {"address", "01812345678"},
                                    {"pin", "4321"}}));
        QCOMPARE(requests_of(log, QStringLiteral("me")).size(), 1); // re-read before the list
        // The PIN sent with the first wallet has become the member's PIN, which the session knows
        // from reading the member again.
        QVERIFY(json_flag(s.session().me(), "pin_set"));
        QCOMPARE(s.cards().size(), 1);
        QWidget* first = s.cards().at(0);
        QCOMPARE(text_of(first, QStringLiteral("wallet_name")), QStringLiteral("Cash"));
        // The first wallet becomes the default without being asked for.
        QVERIFY(first->findChild<QWidget*>(QStringLiteral("default_chip")));

        // A second wallet, then made the default from the list.
        QVERIFY(s.press(s.page(), QStringLiteral("add_btn")));
        QCOMPARE(s.r.page(), QStringLiteral("addw"));
        QVERIFY(!s.page()->findChild<QWidget*>(QStringLiteral("first_wallet_notice")));
        QVERIFY(s.press(s.page(), QStringLiteral("type_usdt_pol")));
        QVERIFY(s.fill(QStringLiteral("name"), QStringLiteral("Chain")));
        QVERIFY(s.fill(QStringLiteral("address"), "0x" + QString(40, 'a')));
        QVERIFY(s.fill(QStringLiteral("pin"), QStringLiteral("4321")));
        QVERIFY(s.press(s.page(), QStringLiteral("save_btn")));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("wallets"); }));
        QCOMPARE(s.cards().size(), 2);
        QWidget* second = s.cards().at(1);
        // Kept as text because the list is built again once the default changes; from then on
        // `second` may point to a deleted card, and the wallet is looked up by this id.
        const QString second_id = second->property("wallet_id").toString();
        QVERIFY(s.press(second, QStringLiteral("default_btn")));
        // The card is looked up afresh on each round and may be missing for a moment while the
        // list is rebuilt, hence the null check before the chip.
        QVERIFY(s.r.settle([&] {
            QWidget* c = s.card(second_id);
            return c && c->findChild<QWidget*>(QStringLiteral("default_chip"));
        }));
        QCOMPARE(s.r.page(), QStringLiteral("wallets"));

        // Deleting asks for the PIN on a page of its own.
        const QString first_id = s.cards().at(0)->property("wallet_id").toString();
        QVERIFY(s.press(s.card(first_id), QStringLiteral("delete_btn")));
        QCoreApplication::processEvents();
        QVERIFY(s.entry(QStringLiteral("del_pin")));
        QCOMPARE(s.r.app->nav().current(), QStringLiteral("wallet_del"));
        QVERIFY(s.fill(QStringLiteral("del_pin"), QStringLiteral("4321")));
        QVERIFY(s.press(s.page(), QStringLiteral("del_btn")));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("wallets"); }));
        QCOMPARE(s.cards().size(), 1);
        QVERIFY(!s.card(first_id));
        QCOMPARE(
            requests_of(server.log(), QStringLiteral("wallet_del"))
                .at(0)
                .toObject()
                .value("fields")
                .toObject(),
            (QJsonObject{{"id", first_id.toInt()}, {"pin", "4321"}})); // the id as listed: a number
    }

    void wrong_pin_keeps_the_delete_page() {
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("addw"));
        QVERIFY(s.fill(QStringLiteral("name"), QStringLiteral("Cash")));
        QVERIFY(s.fill(QStringLiteral("address"), QStringLiteral("01812345678")));
        QVERIFY(s.fill(QStringLiteral("pin"), QStringLiteral("4321")));
        QVERIFY(s.press(s.page(), QStringLiteral("save_btn")));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("wallets"); }));
        QVERIFY(s.press(s.cards().at(0), QStringLiteral("delete_btn")));
        QCoreApplication::processEvents();
        // Kept to compare after the refusal: the same widget must still be showing, so the page
        // was neither left nor built again and the typed PIN is still in its entry.
        QWidget* pin_page = s.page();
        // The wallet was added with 4321, which made that the member's PIN, so 9999 is refused.
        QVERIFY(s.fill(QStringLiteral("del_pin"), QStringLiteral("9999")));
        QVERIFY(s.press(pin_page, QStringLiteral("del_btn")));
        // Looks for the message among the toasts instead of comparing the whole list, since saving
        // the wallet raised a toast of its own earlier.
        QVERIFY(s.r.settle([&] { return s.toasts().contains(QStringLiteral("Wrong PIN")); }));
        QCOMPARE(s.page(), pin_page);
        QCOMPARE(s.typed(QStringLiteral("del_pin")), QStringLiteral("9999"));
        // The refused deletion must leave the session's list as it was, with its one wallet.
        QCOMPARE(json_list_size(s.session().me()), 1);
    }

    // A wallet made the default far down the list: the list is built again
    // where it was, not at its top.
    void a_new_default_keeps_the_list_where_it_was() {
        SignedIn s(server, {}, [this](const QString& token) {
            // Five wallets, with addresses ending in 0 to 4, make the list taller than the window.
            // The check that left_at is above 0 proves it; without anything to scroll the test
            // would show nothing.
            for (int i = 0; i < 5; ++i)
                server.api(QStringLiteral("wallet_add"),
                           {{"_t", token},
                            {"type", "bkash"},
                            {"name", QStringLiteral("Wallet %1").arg(i)},
                            {"address", QStringLiteral("0171234567%1").arg(i)},
                            {"pin", "1234"}});
        });
        QVERIFY(s.ready());
        s.go(QStringLiteral("wallets"));
        // The page comes to rest first, so that the scroll bar's maximum is that of the finished
        // layout.
        s.r.linger();
        auto* sc = qobject_cast<QScrollArea*>(s.page());
        sc->verticalScrollBar()->setValue(sc->verticalScrollBar()->maximum());
        const int left_at = sc->verticalScrollBar()->value();
        QVERIFY(left_at > 0);
        // At the bottom of the list the last card is in view. It has the button because the first
        // wallet added is the default.
        QVERIFY(tap(s.button(s.cards().last(), QStringLiteral("default_btn"))));
        QVERIFY(s.r.settle([&] { return s.cards().last()->findChild<QWidget*>("default_chip"); }));
        s.r.linger();
        // Asks for the page again instead of using `sc`, which belongs to the list from before the
        // rebuild and may be gone.
        QCOMPARE(qobject_cast<QScrollArea*>(s.page())->verticalScrollBar()->value(), left_at);
    }

    // The three pages with a member's realistic wallets; with ZARNEL_SHOTS set,
    // each stays up long enough to be saved for the visual tour.
    void pages_in_both_languages_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    void pages_in_both_languages() {
        QFETCH(QString, lang);
        // Both wallets are on the server before the app starts, so the list has them the first
        // time it opens.
        SignedIn s(server, lang, [this](const QString& token) {
            server.api(QStringLiteral("wallet_add"), {{"_t", token},
                                                      {"type", "bkash"},
                                                      {"name", "My bKash"},
                                                      {"address", "01712345678"},
                                                      {"pin", "1234"}});
            server.api(QStringLiteral("wallet_add"),
                       {{"_t", token},
                        {"type", "usdt_trc20"},
                        {"name", "Savings TRC20"},
                        {"address", "TQn9Y2khEsLJW1ChVWFMSMeRDow5KcbLSE"},
                        {"pin", "1234"}});
        });
        QVERIFY(s.ready());
        s.go(QStringLiteral("wallets"));
        QCOMPARE(s.cards().size(), 2);
        s.r.linger();
        s.go(QStringLiteral("addw"));
        s.r.linger();
        // Back to the list, because the delete page is reached from a card's button. The second
        // card is used, the TRC20 wallet.
        s.go(QStringLiteral("wallets"));
        QVERIFY(s.press(s.cards().at(1), QStringLiteral("delete_btn")));
        QVERIFY(s.entry(QStringLiteral("del_pin")));
        s.r.linger();
    }

private:
    // False also when the key is missing or its value is not a bool, so a record without the flag
    // counts as not set.
    static bool json_flag(const QJsonObject& o, const char* key) {
        return o.value(QLatin1String(key)).toBool();
    }
    // A missing "wallets" key, or one that is not a list, counts as 0.
    static int json_list_size(const QJsonObject& me) {
        return me.value(QStringLiteral("wallets")).toArray().size();
    }
};

// Provides main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWallets)
#include "test_ui_wallets.moc"
