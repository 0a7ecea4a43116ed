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

constexpr int WINDOW_W = 450;

// Why the shown page does not fit the window, or "" when it does.
QString overflow(Root& root) {
    if (root.width() != WINDOW_W) return QStringLiteral("the window is %1 wide").arg(root.width());
    QWidget* page = root.page();
    if (!page) return QStringLiteral("no page");
    auto* sc = qobject_cast<QScrollArea*>(page);
    if (sc && sc->widget()->width() > sc->viewport()->width())
        return QStringLiteral("%1: its content is %2 wide in %3")
            .arg(page->objectName())
            .arg(sc->widget()->width())
            .arg(sc->viewport()->width());
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const int right = w->mapTo(&root, QPoint(w->width(), 0)).x();
        if (right > WINDOW_W + 1)
            return QStringLiteral("%1: %2 reaches x = %3")
                .arg(page->objectName(),
                     w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName())
                .arg(right);
    }
    return {};
}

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
    if (route == QLatin1String("orders")) {
        reply.insert("buys", list);
        reply.insert("sells", QJsonArray());
    }
    if (route == QLatin1String("buy")) {
        reply.insert("open", list);
        reply.insert("mine", QJsonArray());
    }
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

} // namespace

class TestHostile : public QObject {
    Q_OBJECT
    DevServer server;
    QStringList misfits; // "page: why" for each page of a walk that did not fit

    hostile::Walk walk() {
        misfits.clear();
        return hostile::Walk(server, [this](AppRun& r, const QString& page, double) {
            if (const QString why = overflow(r.app->root()); !why.isEmpty())
                misfits << page + QStringLiteral(": ") + why;
        });
    }
    void verify(const QString& stopped) {
        QVERIFY2(stopped.isEmpty(), qPrintable(stopped));
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
    }

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void init() { server.resetBetweenTests(); }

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
    // takes a canned answer: the page opens drawn, and its list reaches its
    // last entry.
    void long_lists_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("count");
        QTest::newRow("ledger") << "ledger"
                                << "ledger" << 100000;
        QTest::newRow("buy orders") << "orders"
                                    << "orders" << 60000;
        QTest::newRow("open orders") << "buy"
                                     << "tasks" << 70000;
    }
    void long_lists() {
        QFETCH(QString, route);
        QFETCH(QString, action);
        QFETCH(int, count);
        QVERIFY(server.fault(action, QStringLiteral("canned"),
                             {{"body", QString::fromUtf8(long_reply(route, count))}}));
        AppRun r(server);
        r.memory.value = member_token(server, QStringLiteral("long@zarnel.test"));
        r.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
        r.start();
        QVERIFY(r.rested());
        open_page(r.app->nav(), route);
        QVERIFY(r.settle([&] {
            return r.page() == route && r.app->net().in_flight() == 0 &&
                   r.app->root().page()->findChild<ui::LazyList*>();
        }));
        r.linger();
        r.app->root().grab();
        auto* list = r.app->root().page()->findChild<ui::LazyList*>();
        QCOMPARE(list->count(), count);
        QVERIFY(list->built_rows().size() < 60);
        auto* sc = qobject_cast<QScrollArea*>(r.app->root().page());
        QVERIFY(sc);
        for (int i = 0; i < 50; ++i) {
            sc->verticalScrollBar()->setValue(sc->verticalScrollBar()->maximum());
            r.linger();
        }
        QWidget* last = list->built_rows().last();
        QCOMPARE(last, list->row(count - 1));
        QVERIFY(last->mapTo(sc->viewport(), QPoint(0, 0)).y() < sc->viewport()->height());
        r.app->root().grab();
    }

    void signed_out_pages_data() { values_data(); }
    void signed_out_pages() {
        QFETCH(QString, text);
        QFETCH(double, number);
        verify(walk().signed_out_pages({text, number}));
    }
};

QTEST_MAIN(TestHostile)
#include "test_ui_hostile.moc"
