// The road of one buy order, end to end: the real app against the local
// server takes an open order, confirms a hash, follows verification or review
// to the end, and shows the reward in the balance, the history and the ledger;
// or cancels. Nothing is canned: every reply is the server's own.
#include "i18n/lang.h"
#include "logic/format.h"
#include "logic/session.h"
#include "shell/navigator.h"
#include "support/await.h"
#include "support/member.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

const QString kHash = QStringLiteral("0x") + QString(64, QLatin1Char('a'));

bool shows_text(QWidget* root, const QString& text) {
    if (!root) return false;
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->text() == text && l->isVisible()) return true;
    return false;
}

// A member with a starting balance, signed in and resting on home.
struct RoadMember : MemberApp {
    RoadMember(DevServer& server, const QString& email, double balance)
        : MemberApp(server, {.lang = {}, .email = email, .balance = balance}) {}
    double balance() { return r.app->session().me().value(QStringLiteral("balance")).toDouble(); }
    // The member's own view of the order pool, from the server.
    QJsonObject tasks() {
        return server.api(QStringLiteral("tasks"), {{QStringLiteral("_t"), token}});
    }
    // Opens the marketplace, takes its first open order and waits for the
    // order page; the order's record as the server now has it.
    QJsonObject take_first() {
        r.app->nav().go(nav::routes::buy);
        if (!r.settle([this] { return button_for(page(), QStringLiteral("অর্ডার নিন")); }))
            return {};
        if (!press(button_for(page(), QStringLiteral("অর্ডার নিন")))) return {};
        // Widgets added to a page on screen show once the event loop gets to them.
        if (!r.settle([this] {
                return r.page() == QLatin1String("task") &&
                       button_for(page(), QStringLiteral("অর্ডার বাতিল করুন"));
            }))
            return {};
        const QJsonArray mine = tasks().value(QStringLiteral("mine")).toArray();
        return mine.isEmpty() ? QJsonObject() : mine.first().toObject();
    }
    // Types the hash on the order page and presses confirm.
    bool confirm(const QString& hash) {
        auto* field = page() ? page()->findChild<QLineEdit*>() : nullptr;
        QAbstractButton* b = button_for(page(), QStringLiteral("পাঠিয়েছি, কনফার্ম করুন"));
        if (!field || !b) return false;
        field->setText(hash);
        return press(b);
    }
    // The first order card of the history tab now shown.
    QJsonObject first_buy() {
        const QJsonObject all =
            server.api(QStringLiteral("orders"), {{QStringLiteral("_t"), token}});
        const QJsonArray buys = all.value(QStringLiteral("buys")).toArray();
        return buys.isEmpty() ? QJsonObject() : buys.first().toObject();
    }
    bool history_shows(const QString& status_key, const QString& id) {
        r.app->nav().go(nav::routes::orders, 0);
        return r.settle([&] {
            for (QWidget* card : page()->findChildren<QWidget*>(QStringLiteral("order_card"))) {
                auto* head = card->findChild<QWidget*>(QStringLiteral("order_head"));
                if (card->property("order_id").toString() == id && head &&
                    head->property("status").toString() == status_key)
                    return true;
            }
            return false;
        });
    }
    bool ledger_shows(const QString& amount_text) {
        r.app->nav().go(nav::routes::ledger);
        return r.settle([&] {
            for (QWidget* row : page()->findChildren<QWidget*>(QStringLiteral("ledger_row")))
                if (row->property("amount").toString() == amount_text) return true;
            return false;
        });
    }
};

double money(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble();
}

} // namespace

class TestOrderRoad : public QObject {
    Q_OBJECT
    DevServer server;
    int seq = 0;
    QString fresh_email() { return QStringLiteral("road%1@zarnel.test").arg(++seq); }

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void init() { server.resetBetweenTests(); }

    // Taken, paid, verified on the chain over a few polls, credited.
    void checking_to_done() {
        RoadMember m(server, fresh_email(), 10);
        QVERIFY(m.r.rested());
        const QJsonObject task = m.take_first();
        QVERIFY(!task.isEmpty());
        const QString id = json_id(task);
        const double credit = money(task, "amount") + money(task, "reward");
        QVERIFY(m.confirm(QStringLiteral("  ") + kHash + QStringLiteral(" ")));
        // The confirm reopens the order in its waiting state, which polls to the end.
        QVERIFY(m.r.settle([&] { return m.r.page() == QLatin1String("home"); }));
        QCOMPARE(m.balance(), 10 + credit);
        const QJsonArray confirms = requests_of(server.log(), QStringLiteral("task_confirm"));
        QCOMPARE(confirms.size(), 1);
        QCOMPARE(confirms.first()[QStringLiteral("fields")][QStringLiteral("txid")].toString(),
                 kHash);
        QVERIFY(requests_of(server.log(), QStringLiteral("task_status")).size() >= 2);
        QVERIFY(m.history_shows(QStringLiteral("done"), id));
        QCOMPARE(json_id(m.first_buy()), id);
        QVERIFY(m.ledger_shows(QStringLiteral("+") + fmt(credit)));
    }

    // Sent for review: the page waits without asking; an administrator approves.
    void review_then_approved() {
        QVERIFY(server.setTaskScenario({{QStringLiteral("id"), QStringLiteral("*")},
                                        {QStringLiteral("mode"), QStringLiteral("review")}}));
        RoadMember m(server, fresh_email(), 0);
        QVERIFY(m.r.rested());
        const QJsonObject task = m.take_first();
        QVERIFY(!task.isEmpty());
        const QString id = json_id(task);
        QVERIFY(m.confirm(kHash));
        const QString reviewing =
            i18n::T(QStringLiteral("আপনার ট্রানজেকশন অ্যাডমিন যাচাই করছেন। কিছুক্ষণ অপেক্ষা করুন।"));
        QVERIFY(m.r.settle([&] { return shows_text(m.page(), reviewing); }));
        QCOMPARE(m.r.page(), QStringLiteral("task"));
        server.clearLog();
        m.r.clock.advance(60000);
        QVERIFY(m.idle());
        QVERIFY(requests_of(server.log(), QStringLiteral("task_status")).isEmpty());
        QVERIFY(server.resolveReview(id.toLongLong(), QStringLiteral("approve")));
        QVERIFY(m.history_shows(QStringLiteral("done"), id));
        // The member's records catch up on their next read.
        QVERIFY(await_sync(m.r.app->net().refresh()));
        QCOMPARE(m.balance(), money(task, "amount") + money(task, "reward"));
    }

    // Cancelled at once: back to the marketplace, nothing credited.
    void cancel() {
        RoadMember m(server, fresh_email(), 5);
        QVERIFY(m.r.rested());
        const QJsonObject task = m.take_first();
        QVERIFY(!task.isEmpty());
        QAbstractButton* cancel = button_for(m.page(), QStringLiteral("অর্ডার বাতিল করুন"));
        QVERIFY(cancel);
        QVERIFY(m.press(cancel));
        QVERIFY(m.r.settle([&] { return m.r.page() == QLatin1String("buy"); }));
        QVERIFY(m.tasks().value(QStringLiteral("mine")).toArray().isEmpty());
        QVERIFY(m.history_shows(QStringLiteral("cancelled"), json_id(task)));
        QCOMPARE(m.balance(), 5.0);
    }

private:
    static QString json_id(const QJsonObject& o) {
        const QJsonValue v = o.value(QStringLiteral("id"));
        return v.isString() ? v.toString() : QString::number(v.toInteger());
    }
};

QTEST_MAIN(TestOrderRoad)
#include "test_ui_order_road.moc"
