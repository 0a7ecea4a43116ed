// The FAQ, the articles and the notification inbox in the real app against
// the local server: cards that open and close on their own, the empty states
// of the configuration lists, and the inbox clearing the unread count that
// the profile and the home bell show. `notifs` is answered canned or held, so
// these tests hold whatever the local server makes of that action.
#include "i18n/lang.h"
#include "logic/actions_notifs.h"
#include "logic/session.h"
#include "shell/navigator.h"
#include "support/member.h"
#include "support/records.h"
#include "support/tap.h"
#include "ui/access.h"
#include "ui/accordion.h"
#include "ui/builders.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// Qt's fromJson() takes an object or an array at the top level, so the text is wrapped under "v"
// and the value taken out again. That lets a data row give a bare scalar: parsed("7") reads
// {"v":7} and returns the number 7. Text that does not parse gives an empty object, and so an
// undefined value.
QJsonValue parsed(const char* json) {
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray("{\"v\":") + json + "}");
    return d.object().value(QStringLiteral("v"));
}

// The language defaults to English because most tests compare the page's text with English
// strings; pages_in_chinese passes "zh" instead.
struct SignedIn : MemberApp {
    explicit SignedIn(DevServer& server, const QString& lang = QStringLiteral("en"))
        : MemberApp(server, {.lang = lang, .name = QStringLiteral("help")}) {}
    // Every text shown on the page.
    QStringList texts() {
        QStringList out;
        // isVisibleTo(page()) asks whether a label would show if the page did. A label merely
        // scrolled out of view is still listed, while the hidden answer of a folded card is not,
        // which pages_in_chinese relies on.
        for (QLabel* l : all<QLabel>(QString()))
            if (l->isVisibleTo(page())) out << l->text();
        return out;
    }
    // The right-hand text of the profile's notifications row, "" when none.
    QString notifs_row_value() {
        // "<no row>" keeps a profile without the row apart from a row without a value. Both would
        // otherwise read as "", and the check that the count was cleared would pass on a page that
        // has no such row at all.
        const QList<QAbstractButton*> rows = all<QAbstractButton>(QStringLiteral("row_notifs"));
        if (rows.isEmpty()) return QStringLiteral("<no row>");
        auto* v = rows.first()->findChild<QLabel*>(QStringLiteral("value"));
        return v ? v->text() : QString();
    }
};

// What a card shows and says: open, arrow, and the screen reader's state.
struct CardState {
    // Measured against the card, so it says whether the answer is unfolded, not whether it is
    // scrolled into view.
    bool shown;
    // The name in the chevron's "icon" property: "down" while folded, "up" while open.
    QString arrow;
    // Expanded and collapsed are two separate flags of the accessible state, so the tests check
    // that one is set and the other is not.
    bool expanded;
    bool collapsed;
};

// Reads a card through the object names of its parts. A part that is not found gives false or an
// empty arrow instead of a null access, so the failure shows up in the comparison of the test that
// called.
CardState state_of(QWidget* card) {
    auto* text = card->findChild<QLabel*>(QStringLiteral("accordion_body"));
    auto* arrow = card->findChild<QWidget*>(QStringLiteral("accordion_chevron"));
    auto* head = card->findChild<QAbstractButton*>(QStringLiteral("accordion_tap"));
    // The query returns null for a null object, so a card without a tap area reports neither
    // expanded nor collapsed.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(head);
    return {text && text->isVisibleTo(card), arrow ? arrow->property("icon").toString() : QString(),
            a && a->state().expanded, a && a->state().collapsed};
}

} // namespace

// One server lives as long as the test object, and each test that needs an app builds its own. The
// tests put configuration and canned replies on the server before they create SignedIn, so the app
// meets them from its first request on.
class TestHelp : public QObject {
    Q_OBJECT
    DevServer server;

    // Passes on whether the server took the fault; callers wrap it in QVERIFY, so a test does not
    // run on against the server's ordinary answer.
    bool canned(const QString& action, const QJsonObject& reply) {
        return server.fault(action, QStringLiteral("canned"), {{"body", body(reply)}});
    }

private slots:
    // Qt Test runs this once, before everything else. If it fails, the test functions are not run.
    void initTestCase() { QVERIFY(server.start()); }
    // Qt Test calls this before every data row, not just before every function, so the rows of one
    // table also start from a reset server and from the same language call.
    void init() {
        server.resetBetweenTests();
        i18n::apply_lang(QString());
    }

    // ------------------------------------------------------------ offline

    void inbox_reply_read_defensively_data() {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<QStringList>("read"); // "title|body|t"
        QTest::newRow("no list") << parsed(R"({"ok":true})") << QStringList{};
        QTest::newRow("not a list") << parsed(R"({"ok":true,"notifs":"x"})") << QStringList{};
        // The 1 and the "a" are dropped and the object after them is kept, so one bad entry does
        // not cost the whole list.
        QTest::newRow("entries that are not records left out")
            << parsed(R"({"notifs":[1,"a",{"title":"T","body":"B","t":1700000000}]})")
            << QStringList{"T|B|1700000000"};
        // The number 5 as title and the null body both read as "", and the text "x" as time reads
        // as 0, which gives "||0". The second record has only a title, hence "Z||0". A record with
        // bad fields is kept, unlike an entry that is no record.
        QTest::newRow("wrong types read as defaults, order kept")
            << parsed(R"({"notifs":[{"title":5,"body":null,"t":"x"},{"title":"Z"}]})")
            << QStringList{"||0", "Z||0"};
    }
    // Needs no app and no server call: the reply goes straight to the reader, and each
    // notification is flattened to one line so that a single comparison covers fields, count and
    // order.
    void inbox_reply_read_defensively() {
        QFETCH(QJsonValue, reply);
        QFETCH(QStringList, read);
        QStringList got;
        // The two-argument arg() fills %1 and %2 in one pass, so a "%3" inside a title would not
        // be taken for a placeholder at that step. The cast prints the time as whole digits; a
        // floating-point 1700000000 would come out as 1.7e+09.
        for (const proto::Notif& n : proto::read_notifs(reply.toObject()).notifs)
            got << QStringLiteral("%1|%2|%3").arg(n.title, n.body).arg(qint64(n.t));
        QCOMPARE(got, read);
    }

    // Whether a notification had been read: told only when the server says
    // true or false.
    void inbox_read_state_read_defensively_data() {
        QTest::addColumn<QJsonValue>("entry");
        QTest::addColumn<QString>("read");
        QTest::newRow("read") << parsed(R"({"title":"T","read":true})") << "read";
        QTest::newRow("not read") << parsed(R"({"title":"T","read":false})") << "unread";
        QTest::newRow("not said") << parsed(R"({"title":"T"})") << "unknown";
        // JSON 1 and "true" are not booleans, so neither counts as read.
        QTest::newRow("a number") << parsed(R"({"title":"T","read":1})") << "unknown";
        QTest::newRow("text") << parsed(R"({"title":"T","read":"true"})") << "unknown";
        QTest::newRow("null") << parsed(R"({"title":"T","read":null})") << "unknown";
    }
    void inbox_read_state_read_defensively() {
        QFETCH(QJsonValue, entry);
        QFETCH(QString, read);
        const proto::Notif n = proto::Notif::of(entry.toObject());
        // Three outcomes from an optional value: the outer test asks whether the server said
        // anything, and only then is the value itself looked at.
        QCOMPARE(n.read ? (*n.read ? QStringLiteral("read") : QStringLiteral("unread"))
                        : QStringLiteral("unknown"),
                 read);
    }

    // The inbox call carries no fields. Its 25 second time-out is the figure
    // inbox_left_before_answer_keeps_unread advances the clock by, so the two have to change
    // together.
    void inbox_request() {
        QCOMPARE(proto::notifs_fields(), QJsonObject());
        const proto::Action a = proto::action(QStringLiteral("notifs"));
        QCOMPARE(a.timeout, 25.0);
        QVERIFY(!a.busy);
    }

    // ------------------------------------------------------------ accordion

    void cards_open_and_close_independently_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("items");
        QTest::addColumn<QStringList>("heads");
        QTest::addColumn<QStringList>("hidden");
        // "Fees?" has no answer and still gets its card, with an empty body.
        QTest::newRow("faq") << "faq"
                             << "faq"
                             << parsed(R"([{"q":"How to buy?","a":"Tap Buy."},{"q":"Fees?"}])")
                             << QStringList{"How to buy?", "Fees?"} << QStringList{"Tap Buy.", ""};
        // The second article has no title and still gets its card, with an empty heading.
        QTest::newRow("articles")
            << "articles"
            << "articles"
            << parsed(R"([{"title":"Safety","body":"Keep your PIN."},{"body":"No title here."}])")
            << QStringList{"Safety", ""} << QStringList{"Keep your PIN.", "No title here."};
    }
    // Both screens run through the same steps, with the list stored under `key` and the screen
    // opened by `route`. The order matters: each press is judged against the state the earlier
    // ones left, from both folded to one open, both open, and the first folded again.
    void cards_open_and_close_independently() {
        QFETCH(QString, route);
        QFETCH(QString, key);
        QFETCH(QJsonValue, items);
        QFETCH(QStringList, heads);
        QFETCH(QStringList, hidden);
        QVERIFY(server.setState({{"cfg", QJsonObject{{key, items}}}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(route);
        QCOMPARE(s.r.page(), route);
        // These pointers are used through all the presses below, so the test also depends on a
        // press changing a card in place and not rebuilding the page.
        const QList<QWidget*> cards = s.all(QStringLiteral("accordion_card"));
        QCOMPARE(cards.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(text_of(cards[i], QStringLiteral("accordion_head")), heads[i]);
            QCOMPARE(text_of(cards[i], QStringLiteral("accordion_body")), hidden[i]);
            const CardState st = state_of(cards[i]);
            QVERIFY(!st.shown);
            QCOMPARE(st.arrow, QStringLiteral("down"));
            QVERIFY(st.collapsed && !st.expanded);
            auto* head = cards[i]->findChild<QAbstractButton*>(QStringLiteral("accordion_tap"));
            // The tap area takes its spoken name from the heading, so it is empty for the article
            // without a title.
            QCOMPARE(head->accessibleName(), heads[i]);
            QCOMPARE(QAccessible::queryAccessibleInterface(head)->role(), QAccessible::Button);
        }
        const auto head = [&](int i) {
            return cards[i]->findChild<QAbstractButton*>(QStringLiteral("accordion_tap"));
        };
        QVERIFY(s.press(head(0)));
        QVERIFY(state_of(cards[0]).shown);
        QCOMPARE(state_of(cards[0]).arrow, QStringLiteral("up"));
        QVERIFY(state_of(cards[0]).expanded && !state_of(cards[0]).collapsed);
        QVERIFY(!state_of(cards[1]).shown);
        // Opening the second card must leave the first one open: the cards do not act as a group
        // in which one closes the others.
        QVERIFY(s.press(head(1)));
        QVERIFY(state_of(cards[0]).shown); // both open at once
        QVERIFY(state_of(cards[1]).shown);
        QVERIFY(s.press(head(0)));
        QVERIFY(!state_of(cards[0]).shown); // a second tap closes it again
        QCOMPARE(state_of(cards[0]).arrow, QStringLiteral("down"));
        QVERIFY(state_of(cards[0]).collapsed);
        // Folding the first card must not touch the second, which stays open with its arrow up.
        QVERIFY(state_of(cards[1]).shown);
        QCOMPARE(state_of(cards[1]).arrow, QStringLiteral("up"));
        s.r.linger();
        // Leaving and coming back remembers nothing.
        s.go(QStringLiteral("profile"));
        // The screen is built anew here. `cards` belongs to the earlier page, so the loop below
        // fetches the list again and does not use the old pointers.
        s.go(route);
        for (QWidget* c : s.all(QStringLiteral("accordion_card")))
            QVERIFY(!state_of(c).shown);
        QVERIFY(s.quiet());
        QVERIFY(s.sent(QStringLiteral("notifs")).isEmpty()); // no server call of their own
    }

    // A screen reader hears whether each notification had been read; the
    // cards show no such mark.
    void inbox_cards_say_read_or_unread() {
        // One entry for each read state: false is spoken as "Unread", true as "Read", and the
        // third, which has no "read" key, gets neither word.
        QVERIFY(canned(QStringLiteral("notifs"),
                       {{"ok", true},
                        {"notifs", QJsonArray{QJsonObject{{"title", "New reply"},
                                                          {"body", "Support answered."},
                                                          {"t", 1700000000},
                                                          {"read", false}},
                                              QJsonObject{{"title", "Wallet added"},
                                                          {"body", "bKash is the default."},
                                                          {"t", 1690000000},
                                                          {"read", true}},
                                              QJsonObject{{"title", "Welcome"},
                                                          {"body", "Take your first order."},
                                                          {"t", 1680000000}}}}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("notifs"));
        QVERIFY(s.idle());
        const QList<QWidget*> cards = s.all(QStringLiteral("notif_card"));
        QCOMPARE(cards.size(), 3);
        // The accessible name is the text a screen reader speaks for the whole card.
        const auto said = [](QWidget* w) {
            return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
        };
        // Title and body come first, joined by commas. What stands between them and the closing
        // read state is left unchecked.
        QVERIFY2(said(cards[0]).startsWith(QStringLiteral("New reply, Support answered., ")),
                 qPrintable(said(cards[0])));
        QVERIFY2(said(cards[0]).endsWith(QStringLiteral(", Unread")), qPrintable(said(cards[0])));
        QVERIFY2(said(cards[1]).endsWith(QStringLiteral(", Read")), qPrintable(said(cards[1])));
        // contains() is case-sensitive, so looking for "Read" would not find "Unread"; both words
        // have to be ruled out.
        QVERIFY2(!said(cards[2]).contains(QStringLiteral("Read")) &&
                     !said(cards[2]).contains(QStringLiteral("Unread")),
                 qPrintable(said(cards[2])));
        // The list is searched for a label that is exactly "Unread", so this rules out a separate
        // mark on the page, not the word within a longer text.
        QVERIFY(!s.texts().contains(QStringLiteral("Unread")));
    }

    // An opened card puts the screen reader on its answer, which is then a
    // node of its own; folded again, the reader is back on the heading and
    // the answer is out of the reader's tree.
    void an_opened_card_is_read() {
        QVERIFY(server.setState(
            {{"cfg", QJsonObject{{"faq", parsed(R"([{"q":"How to buy?","a":"Tap Buy."}])")}}}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("faq"));
        // value(0) gives null on an empty list, so a missing card fails the check below instead of
        // reading past the end.
        QWidget* card = s.all(QStringLiteral("accordion_card")).value(0);
        QVERIFY(card);
        auto* head = card->findChild<QAbstractButton*>(QStringLiteral("accordion_tap"));
        auto* answer = card->findChild<QLabel*>(QStringLiteral("accordion_body"));
        // Lists the names of everything below the card in the accessibility tree, parents before
        // children; the card itself is not in the list. It is called again after each press
        // because opening and folding change the tree.
        const auto nodes = [&] {
            QStringList out;
            // A lambda held in `auto` cannot name itself in its own body, so the recursion goes
            // through a std::function captured by reference.
            std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* ai) {
                for (int i = 0; i < ai->childCount(); ++i)
                    if (QAccessibleInterface* c = ai->child(i)) {
                        out << c->text(QAccessible::Name);
                        walk(c);
                    }
            };
            walk(QAccessible::queryAccessibleInterface(card));
            return out;
        };
        // While folded the answer label already exists, as `answer` was found above, but the
        // reader's tree must not offer it.
        QCOMPARE(nodes(), QStringList{QStringLiteral("How to buy?")});
        QVERIFY(s.press(head));
        QCOMPARE(ui::reader_point(card), answer);
        // The heading comes before the answer, so a reader moving forward meets the question
        // first.
        QCOMPARE(nodes(), (QStringList{QStringLiteral("How to buy?"), QStringLiteral("Tap Buy.")}));
        QCOMPARE(QAccessible::queryAccessibleInterface(answer)->role(), QAccessible::StaticText);
        QVERIFY(s.press(head));
        QCOMPARE(ui::reader_point(card), head);
        QCOMPARE(nodes(), QStringList{QStringLiteral("How to buy?")});
    }

    void empty_states_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        const QString noq = QStringLiteral("No questions added yet");
        const QString noa = QStringLiteral("No articles yet");
        // The null value stands for a key that is absent: empty_states() sends nothing to the
        // server for it.
        QTest::newRow("faq missing") << "faq"
                                     << "faq" << QJsonValue() << noq;
        QTest::newRow("faq empty") << "faq"
                                   << "faq" << parsed("[]") << noq;
        QTest::newRow("faq not a list") << "faq"
                                        << "faq" << parsed(R"({"q":"x"})") << noq;
        // This one is a list, but neither 1 nor "q" is a record, so nothing is left to make a card
        // from.
        QTest::newRow("faq without records") << "faq"
                                             << "faq" << parsed(R"([1,"q"])") << noq;
        QTest::newRow("articles missing") << "articles"
                                          << "articles" << QJsonValue() << noa;
        QTest::newRow("articles empty") << "articles"
                                        << "articles" << parsed("[]") << noa;
        QTest::newRow("articles not a list") << "articles"
                                             << "articles" << parsed("7") << noa;
    }
    void empty_states() {
        QFETCH(QString, route);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        // Only rows with a value write configuration. A missing key is tested by leaving it out,
        // not by storing null under it.
        if (!value.isNull()) QVERIFY(server.setState({{"cfg", QJsonObject{{key, value}}}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(route);
        QCOMPARE(s.r.page(), route);
        QVERIFY(s.texts().contains(text));
        QVERIFY(s.all(QStringLiteral("accordion_card")).isEmpty());
        s.r.linger();
    }

    // ------------------------------------------------------------ inbox

    void inbox_clears_unread_data() {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<QStringList>("titles"); // none: the empty state
        // The adjacent raw strings are joined by the compiler into one JSON text.
        QTest::newRow("three notifications")
            << parsed(R"({"ok":true,"notifs":[)"
                      R"({"title":"Order paid","body":"Your order 12 was paid.","t":1700000000},)"
                      R"({"title":"Welcome","body":"Glad to have you.","t":1699990000},)"
                      R"({"title":"Bonus","body":"A mission is ready.","t":1699980000}]})")
            << QStringList{"Order paid", "Welcome", "Bonus"};
        QTest::newRow("empty list") << parsed(R"({"ok":true,"notifs":[]})") << QStringList{};
        // A failed reply ends in the same empty state as an empty list, and the unread count is
        // cleared all the same.
        QTest::newRow("failure, no toast")
            << parsed(R"({"ok":false,"error":"Something broke"})") << QStringList{};
    }
    void inbox_clears_unread() {
        QFETCH(QJsonValue, reply);
        QFETCH(QStringList, titles);
        QVERIFY(canned(QStringLiteral("notifs"), reply.toObject()));
        SignedIn s(server);
        QVERIFY(s.ready());
        // The count is set in the app's own session, so the profile has something to show, and to
        // lose, without any notification on the server.
        edit_records(s.r.app->session(),
                     [&](QJsonObject& me) { me[QStringLiteral("unread")] = 3; });
        s.go(QStringLiteral("profile"));
        QCOMPARE(s.notifs_row_value(), QStringLiteral("3 new"));
        QVERIFY(s.idle());
        // Cleared once the app is idle, so the count of one request below covers this visit to the
        // inbox and nothing earlier.
        server.clearLog();
        s.go(QStringLiteral("notifs"));
        QCOMPARE(s.r.page(), QStringLiteral("notifs"));
        // Both conditions are needed: the request may be finished while the placeholder still
        // stands, and the titles are read right after this.
        QVERIFY(s.r.settle([&] {
            return s.r.app->net().in_flight() == 0 && s.all(QStringLiteral("skeleton")).isEmpty();
        }));
        QCOMPARE(s.sent(QStringLiteral("notifs")).size(), 1);
        QStringList shown;
        for (QLabel* l : s.all<QLabel>(QStringLiteral("notif_title")))
            shown << l->text();
        QCOMPARE(shown, titles);
        if (titles.isEmpty())
            QVERIFY(s.texts().contains(QStringLiteral("No notifications")));
        else
            QVERIFY(!s.texts().contains(QStringLiteral("No notifications")));
        // 1700000000 seconds after the start of 1970 is 2023-11-14 22:13:20 in UTC.
        if (!titles.isEmpty())
            QCOMPARE(s.all<QLabel>(QStringLiteral("notif_time")).first()->text(),
                     QStringLiteral("2023-11-14 22:13:20"));
        QVERIFY(toast_texts(s.r.app->root()).isEmpty());
        s.r.linger();
        // The profile is opened again to read the row afresh; the home page is then checked for
        // its own mark, the dot.
        s.go(QStringLiteral("profile"));
        QCOMPARE(s.notifs_row_value(), QString());
        QVERIFY(!s.texts().contains(QStringLiteral("3 new")));
        s.go(QStringLiteral("home"));
        QVERIFY(s.all(QStringLiteral("unread_dot")).isEmpty());
    }

    void inbox_left_before_answer_keeps_unread() {
        // An answer that never ends: it fails at the action's time-out, on the clock.
        QVERIFY(server.fault(QStringLiteral("notifs"), QStringLiteral("drip"), {{"ms", 200}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        // Three unread on the server too, so the background poll agrees.
        for (int i = 0; i < 3; ++i)
            QVERIFY(
                server
                    .control("/control/notify", {{"email", s.email}, {"title", "T"}, {"body", "B"}})
                    .value("ok")
                    .toBool());
        edit_records(s.r.app->session(),
                     [&](QJsonObject& me) { me[QStringLiteral("unread")] = 3; });
        s.go(QStringLiteral("notifs"));
        // The page is left only once the request is known to have gone out. Left sooner, the test
        // might not cover a call that is still open.
        QVERIFY(wait_real([&] { return !s.sent(QStringLiteral("notifs")).isEmpty(); }));
        s.go(QStringLiteral("profile"));
        // Kept to show further down that the call's late failure leaves the same profile page
        // standing, and does not rebuild it.
        QWidget* profile = s.page();
        // 25000 ms is the whole time-out of the action, so the dripping call fails here without 25
        // real seconds passing.
        s.r.clock.advance(25000);
        QVERIFY(s.quiet());
        QCOMPARE(s.page(), profile);
        // Leaving the inbox before its answer counts as not having seen it: the session, the
        // profile row and the home dot all keep the three.
        QCOMPARE(s.r.app->session().member().unread, 3);
        QCOMPARE(s.notifs_row_value(), QStringLiteral("3 new"));
        s.go(QStringLiteral("home"));
        QCOMPARE(s.all(QStringLiteral("unread_dot")).size(), 1);
    }

    void pages_in_chinese() {
        QVERIFY(server.setState(
            {{"cfg", QJsonObject{{"faq", parsed(R"([{"q":"如何购买？","a":"点击购买。"}])")}}}}));
        // A reply without a list reads as no notifications, which brings up the empty text checked
        // at the end.
        QVERIFY(canned(QStringLiteral("notifs"), QJsonObject{{"ok", true}}));
        SignedIn s(server, QStringLiteral("zh"));
        QVERIFY(s.ready());
        s.go(QStringLiteral("faq"));
        QVERIFY(s.texts().contains(QStringLiteral("常见问题")));
        QVERIFY(s.press(s.all<QAbstractButton>(QStringLiteral("accordion_tap")).value(0)));
        // The answer is in texts() only because the card was opened on the line above.
        QVERIFY(s.texts().contains(QStringLiteral("点击购买。")));
        s.r.linger();
        s.go(QStringLiteral("articles"));
        QVERIFY(s.texts().contains(QStringLiteral("暂无文章")));
        s.r.linger();
        s.go(QStringLiteral("notifs"));
        // This text depends on a server reply, so it is waited for; the questions and articles
        // come from the configuration and are checked at once.
        QVERIFY(s.r.settle([&] { return s.texts().contains(QStringLiteral("暂无通知")); }));
        s.r.linger();
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file has to be included
// after it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestHelp)
#include "test_ui_help.moc"
