// Hostile answers in every text and number the built pages show (see
// support/hostile_tour.h): each page still opens, is drawn, and fits the
// window; nothing grows the page past its width. What they cost in time and
// memory against plain answers: bench/hostile_pages.
#include "support/hostile_tour.h"
#include "support/open_page.h"
#include "ui/lazy_list.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// The width each page is held to: the window must stay exactly this wide, and every visible widget
// of the page must end by its right edge, give or take a pixel.
constexpr int WINDOW_W = 450;

// Why the shown page does not fit the window, or "" when it does.
QString overflow(Root& root) {
    // Checked first, so content that pushes the window wider is reported as a grown window and not
    // as some widget past the edge.
    if (root.width() != WINDOW_W) return QStringLiteral("the window is %1 wide").arg(root.width());
    QWidget* page = root.page();
    if (!page) return QStringLiteral("no page");
    // A page that is not a scroll area gives null here and is held to the per-widget check alone.
    // In one that is, content wider than the viewport would scroll sideways.
    auto* sc = qobject_cast<QScrollArea*>(page);
    if (sc && sc->widget()->width() > sc->viewport()->width())
        return QStringLiteral("%1: its content is %2 wide in %3")
            .arg(page->objectName())
            .arg(sc->widget()->width())
            .arg(sc->viewport()->width());
    // The search goes through all levels below the page, so a label deep inside a card is measured
    // as well. The first widget past the edge ends the walk and is the one named.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // A widget inside a hidden parent counts as not visible too; layouts pass hidden widgets
        // over, so their geometry says nothing about what is drawn.
        if (!w->isVisible()) continue;
        // The point at x = width is one past the widget's last pixel, so a widget that fills the
        // window maps to 450. The limit lets 451 pass and reports 452. Mapping ignores clipping by
        // parents, so a cut-off widget is reported as well.
        const int right = w->mapTo(&root, QPoint(w->width(), 0)).x();
        if (right > WINDOW_W + 1)
            return QStringLiteral("%1: %2 reaches x = %3")
                .arg(page->objectName(),
                     w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName())
                .arg(right);
    }
    // Empty means the page fits; walk() keeps only non-empty answers.
    return {};
}

QByteArray text_of(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Builds `n` entries and puts them under the key the route's reply uses. Values cycle so that rows
// differ: ledger amounts run from 1 to 50, order amounts from 10 to 48, and times rise by a second
// per entry. A route other than these three gets a bare `ok`.
QByteArray long_reply(const QString& route, int n) {
    static const char* kMethods[] = {"bkash", "nagad", "binance", "usdt_trc20"};
    QJsonArray list;
    for (int i = 0; i < n; ++i) {
        if (route == QLatin1String("ledger"))
            list.append(
                QJsonObject{{"amount", 1 + i % 50}, {"type", "task"}, {"t", 1700000000 + i}});
        else
            list.append(QJsonObject{{"id", i + 1},
                                    {"method", kMethods[i % 4]},
                                    {"amount", 10 + i % 39},
                                    {"reward", 0.5},
                                    {"status", "done"},
                                    {"time", 1700000000 + i}});
    }
    QJsonObject reply{{"ok", true}};
    if (route == QLatin1String("ledger")) reply.insert("ledger", list);
    // The second list of a pair stays empty, here and for `buy`, so the long list alone holds the
    // row count that long_lists() searches for.
    if (route == QLatin1String("orders")) {
        reply.insert("buys", list);
        reply.insert("sells", QJsonArray());
    }
    if (route == QLatin1String("buy")) {
        reply.insert("open", list);
        reply.insert("mine", QJsonArray());
    }
    return text_of(reply);
}

// The member's records with `cfg`; an administrator when `admin`.
QByteArray me_with(const QJsonObject& cfg, bool admin = false) {
    // The address is the one long_lists() signs in with, and `avatar_id` is the id of the first
    // picture the avatars answer lists.
    const QJsonObject user{{"id", 7},         {"email", "long@zarnel.test"}, {"balance", 0},
                           {"pin_set", true}, {"wallets", QJsonArray()},     {"is_admin", admin},
                           {"avatar_id", "1"}};
    return text_of({{"ok", true}, {"user", user}, {"stats", QJsonObject()}, {"cfg", cfg}});
}

// Calls `one` with 0 to n - 1 in order; the caller turns the index into ids, titles or addresses,
// which keeps the entries distinct.
QJsonArray records(int n, const std::function<QJsonObject(int)>& one) {
    QJsonArray out;
    for (int i = 0; i < n; ++i)
        out.append(one(i));
    return out;
}

QJsonObject device_account(int i) {
    return {{"id", 1000 + i},
            {"email", QStringLiteral("member%1@zarnel.test").arg(i)},
            {"balance", 12.5},
            {"orders", i % 40},
            {"created", 1700000000 + i},
            {"reg_ip", "10.0.0.1"},
            {"last_ip", "10.0.0.2"},
            {"last_seen", 1700000000 + i},
            {"times_here", 3}};
}

// The canned answers, by action, of a page whose list holds `n` entries.
QList<std::pair<QString, QByteArray>> long_answers(const QString& kind, int n) {
    // The kind decides which action carries the list: inside `cfg` of the `me` answer for avatars,
    // articles and questions, in an answer of its own for the others. The first match returns.
    if (kind == QLatin1String("avatars"))
        return {
            {"me", me_with({{"avatars", records(n, [](int i) {
                                 return QJsonObject{{"id", QString::number(i + 1)}, {"url", ""}};
                             })}})}};
    if (kind == QLatin1String("articles"))
        return {{"me", me_with({{"articles", records(n, [](int i) {
                                     return QJsonObject{{"title", QStringLiteral("A%1").arg(i)},
                                                        {"body", "Pay safely."}};
                                 })}})}};
    if (kind == QLatin1String("faq"))
        return {
            {"me",
             me_with(
                 {{"faq", records(n, [](int i) {
                       return QJsonObject{{"q", QStringLiteral("Q%1?").arg(i)}, {"a", "Tap Buy."}};
                   })}})}};
    // Both device kinds also answer `me` as an administrator, and their list comes from
    // `admin_devices`.
    if (kind == QLatin1String("devices"))
        return {{"me", me_with({}, true)},
                {"admin_devices",
                 text_of({{"ok", true},
                          {"tracked", n},
                          {"total", n},
                          {"self", 7},
                          {"ips", records(n, [n](int i) {
                               // Past a few thousand, addresses alone: the reply stays
                               // under the app's cap on a reply's size.
                               const QJsonArray accounts =
                                   n <= 10000 ? QJsonArray{device_account(i)} : QJsonArray();
                               // The index is spread over three bytes, so addresses do not repeat
                               // below 16,777,216 entries. Index 70000 gives 70000 >> 16 = 1, then
                               // 273 & 255 = 17, then 112: 10.1.17.112.
                               return QJsonObject{{"ip", QStringLiteral("10.%1.%2.%3")
                                                             .arg(i >> 16)
                                                             .arg((i >> 8) & 255)
                                                             .arg(i & 255)},
                                                  {"count", accounts.size()},
                                                  {"accounts", accounts}};
                           })}})}};
    // The reverse shape of the devices answer: a single address that holds all `n` accounts, so
    // the long list is the one inside the entry.
    if (kind == QLatin1String("one address"))
        return {{"me", me_with({}, true)},
                {"admin_devices",
                 text_of({{"ok", true},
                          {"ips",
                           QJsonArray{QJsonObject{{"ip", "10.0.0.9"},
                                                  {"count", n},
                                                  {"accounts", records(n, device_account)}}}}})}};
    if (kind == QLatin1String("missions"))
        return {
            {"missions", text_of({{"ok", true}, {"missions", records(n, [](int i) {
                                                     return QJsonObject{
                                                         {"id", i + 1},
                                                         {"title", QStringLiteral("M%1").arg(i)},
                                                         {"target", 10},
                                                         {"progress", i % 10}};
                                                 })}})}};
    // For the remaining kinds the kind is itself the action. Only `tasks` differs, as its reply
    // has the shape that long_reply() builds under the name `buy`.
    return {{kind, long_reply(kind == QLatin1String("tasks") ? QStringLiteral("buy") : kind, n)}};
}

} // namespace

// Runs the tour's walks once per hostile value and the long lists once per row. Each walk calls
// back for every page it shows, the callback notes pages that do not fit in `misfits`, and
// verify() turns those notes into one failure, so a single run names all of them.
class TestHostile : public QObject {
    Q_OBJECT
    DevServer server;
    QStringList misfits; // "page: why" for each page of a walk that did not fit

    // Clears the notes of the previous row before handing out a new walk. The callback holds
    // `this`, so the walk must be used while the test object lives, as a temporary in each test
    // is.
    hostile::Walk walk() {
        misfits.clear();
        return hostile::Walk(server, [this](AppRun& r, const QString& page, double) {
            if (const QString why = overflow(r.app->root()); !why.isEmpty())
                misfits << page + QStringLiteral(": ") + why;
        });
    }
    // The walk runs while the argument is worked out, so `misfits` is already filled when the body
    // reads it. A walk that stopped early is reported first, since its list of misfits covers only
    // the pages it reached. QVERIFY2 returns from this helper alone, so callers make it their last
    // step.
    void verify(const QString& stopped) {
        QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
    }

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    // Qt Test runs this before each data row, not just before each test function, so every row
    // starts from a reset server.
    void init() { server.resetBetweenTests(); }

    // Shared by the five walking tests: one row per hostile value, named after it. The column
    // names and types must match the QFETCH lines of those tests.
    void values_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        for (const auto& [name, v] : hostile::all_values())
            QTest::newRow(qPrintable(name)) << v.text << v.number;
    }

    void member_and_order_pages_data() { values_data(); }
    void member_and_order_pages() {
        QFETCH(QString, text);
        QFETCH(double, number);
        verify(walk().member_and_order_pages({text, number}));
    }

    void brand_pages_data() { values_data(); }
    void brand_pages() {
        QFETCH(QString, text);
        QFETCH(double, number);
        verify(walk().brand_pages({text, number}));
    }

    void wallet_pages_data() { values_data(); }
    void wallet_pages() {
        QFETCH(QString, text);
        QFETCH(double, number);
        verify(walk().wallet_pages({text, number}));
    }

    // The longest lists the server may send, as far as the local server
    // takes a canned answer: the page opens drawn, builds only the rows near
    // the view, and its list reaches its last entry.
    void long_lists_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("kind"); // what the canned answers hold (long_answers)
        QTest::addColumn<int>("count");    // entries
        QTest::addColumn<int>("rows");     // of the list that shows them
        QTest::newRow("ledger") << "ledger"
                                << "ledger" << 100000 << 100000;
        QTest::newRow("buy orders") << "orders"
                                    << "orders" << 60000 << 60000;
        QTest::newRow("open orders") << "buy"
                                     << "tasks" << 70000 << 70000;
        // Three pictures a row.
        QTest::newRow("50 000 avatars") << "avatar"
                                        << "avatars" << 50000 << 16667;
        QTest::newRow("3 000 articles") << "articles"
                                        << "articles" << 3000 << 3000;
        QTest::newRow("100 000 articles") << "articles"
                                          << "articles" << 100000 << 100000;
        QTest::newRow("100 000 questions") << "faq"
                                           << "faq" << 100000 << 100000;
        // At 3 000 each address still carries one account; the 100 000 row passes the 10 000 limit
        // in long_answers() and carries addresses alone.
        QTest::newRow("3 000 devices") << "devices"
                                       << "devices" << 3000 << 3000;
        QTest::newRow("100 000 devices") << "devices"
                                         << "devices" << 100000 << 100000;
        QTest::newRow("3 000 accounts on one address") << "devices"
                                                       << "one address" << 3000 << 3000;
        QTest::newRow("100 000 missions") << "missions"
                                          << "missions" << 100000 << 100000;
    }
    void long_lists() {
        QFETCH(QString, route);
        QFETCH(QString, kind);
        QFETCH(int, count);
        // Differs from `count` only where a row holds several entries: 50 000 avatars at three a
        // row fill 16 666 rows, and the two left over need one more, 16 667.
        QFETCH(int, rows);
        // The answers are planted before the app starts, so that its first `me` request already
        // gets the canned one.
        for (const auto& [action, reply] : long_answers(kind, count))
            QVERIFY(server.fault(action, QStringLiteral("canned"),
                                 {{"body", QString::fromUtf8(reply)}}));
        AppRun r(server);
        r.memory.value = member_token(server, QStringLiteral("long@zarnel.test"));
        r.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
        r.start();
        QVERIFY(r.rested());
        open_page(r.app->nav(), route);
        // Finds the list by its row count, because a page can hold more than one. It gives null
        // until the answer has filled the list, which makes it usable as a wait condition, and it
        // searches afresh each time.
        const auto list_of = [&]() -> ui::LazyList* {
            for (auto* l : r.app->root().page()->findChildren<ui::LazyList*>())
                if (l->count() == rows) return l;
            return nullptr;
        };
        // Waits for all three at once: the page is up, no request is running that could still
        // change it, and the list has its full count.
        QVERIFY(r.settle(
            [&] { return r.page() == route && r.app->net().in_flight() == 0 && list_of(); }));
        r.linger();
        // Grabbing renders the whole window, so the painting code of the built rows runs even
        // though the picture is not compared.
        r.app->root().grab();
        ui::LazyList* list = list_of();
        // The shortest list here has 3000 rows, so a page that built even one widget per row would
        // reach this limit.
        QVERIFY(r.app->root().page()->findChildren<QWidget*>().size() < 3000);
        QVERIFY(list->built_rows().size() < 60);
        auto* sc = qobject_cast<QScrollArea*>(r.app->root().page());
        QVERIFY(sc);
        // The maximum is read again in each round, since it can move as rows near the bottom are
        // built and laid out. The pause lets that happen before the next jump.
        for (int i = 0; i < 50; ++i) {
            sc->verticalScrollBar()->setValue(sc->verticalScrollBar()->maximum());
            r.linger();
        }
        QWidget* last = list->built_rows().last();
        // Compares the widgets themselves: the last one built must be the one that stands for the
        // last row shown.
        QCOMPARE(last, list->row(list->shown() - 1));
        // In viewport coordinates a row still waiting below the view has a y of at least the
        // viewport's height; this one must start above that edge.
        QVERIFY(last->mapTo(sc->viewport(), QPoint(0, 0)).y() < sc->viewport()->height());
        r.app->root().grab();
    }

    void content_pages_data() { values_data(); }
    void content_pages() {
        QFETCH(QString, text);
        QFETCH(double, number);
        verify(walk().content_pages({text, number}));
    }

    void signed_out_pages_data() { values_data(); }
    void signed_out_pages() {
        QFETCH(QString, text);
        QFETCH(double, number);
        verify(walk().signed_out_pages({text, number}));
    }
};

// Provides main() with an application object. The .moc include after it is needed because a class
// with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestHostile)
#include "test_ui_hostile.moc"
