// A request the member sent once reaches the server at most once: when the
// server reads a request whole and the connection dies before an answer, the
// app reports the failure instead of sending the same request again. Counted
// in the local server's request log, through every action's own function.
#include "logic/actions_account.h"
#include "logic/actions_orders.h"
#include "logic/actions_referral.h"
#include "logic/actions_wallets.h"
#include "logic/clock.h"
#include "logic/net.h"
#include "support/await.h"
#include "support/devserver_process.h"
#include "support/server_client.h"

#include <QtTest>
#include <functional>

using namespace zarnel;
using zarnel::test::await_sync;
using zarnel::test::DevServer;
using zarnel::test::requests_of;

namespace {

using Send = std::function<proto::Outcome(Net&)>;

template <class T> proto::Outcome outcome_of(QCoro::Task<T> task) {
    if constexpr (std::is_same_v<T, proto::Outcome>)
        return await_sync(std::move(task), 60000);
    else
        return await_sync(std::move(task), 60000).outcome;
}

} // namespace

Q_DECLARE_METATYPE(Send)

class TestDelivery : public QObject {
    Q_OBJECT
    DevServer server;
    SystemClock clock;

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void init() { server.resetBetweenTests(); }

    void sent_once_when_the_connection_dies_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Send>("send");
        const QJsonValue id(7);
        auto row = [](const char* action, Send send) {
            QTest::newRow(action) << QString::fromLatin1(action) << send;
        };
        // Reading, then every action that changes something.
        row("tasks", [](Net& n) { return outcome_of(proto::tasks(n)); });
        row("login", [](Net& n) { return outcome_of(proto::login(n, "a@b.test", "Secret123")); });
        row("register", [](Net& n) {
            return outcome_of(proto::register_member(n, "a@b.test", "", "Secret123"));
        });
        row("logout", [](Net& n) { return outcome_of(proto::logout(n)); });
        row("push_unreg", [](Net& n) { return outcome_of(proto::push_unreg(n, "push-token")); });
        row("ref_claim",
            [](Net& n) { return outcome_of(proto::ref_claim(n, "", "Pixel 7", "14")); });
        row("task_take", [id](Net& n) { return outcome_of(proto::task_take(n, id)); });
        row("task_confirm", [id](Net& n) {
            return outcome_of(proto::task_confirm(n, id, QString(64, QLatin1Char('a'))));
        });
        row("task_cancel", [id](Net& n) { return outcome_of(proto::task_cancel(n, id)); });
        row("wallet_add", [](Net& n) {
            return outcome_of(proto::wallet_add(n, {"bkash", "Cash", "01712345678", "1234"}));
        });
        row("wallet_del", [id](Net& n) { return outcome_of(proto::wallet_del(n, id, "1234")); });
        row("wallet_default", [id](Net& n) { return outcome_of(proto::wallet_default(n, id)); });
    }
    void sent_once_when_the_connection_dies() {
        QFETCH(QString, action);
        QFETCH(Send, send);
        QVERIFY(server.fault(action, QStringLiteral("hangup")));
        zarnel::test::ServerClient client(server, clock, {}, server.caFile());
        const proto::Outcome outcome = send(client.net);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error, failure_record().value("error").toString());
        QCOMPARE(requests_of(server.log(), action).size(), 1);
    }

    // Without the fault the same calls go through: the body that cannot be
    // sent twice is sent once, whole.
    void answered_normally_without_the_fault() {
        zarnel::test::ServerClient client(server, clock, {}, server.caFile());
        const proto::TokenReply r =
            await_sync(proto::login(client.net, "nobody@b.test", "Secret123"), 60000);
        QVERIFY(!r.outcome.ok);
        QVERIFY(!r.outcome.error.isEmpty());
        QVERIFY(r.outcome.error != failure_record().value("error").toString());
        const QJsonArray logged = requests_of(server.log(), QStringLiteral("login"));
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged[0]["fields"]["email"].toString(), QStringLiteral("nobody@b.test"));
    }

    // A connection the server closed while idle is opened again before the
    // next request: nothing was sent on it, so nothing is lost or doubled.
    void an_idle_connection_closed_by_the_server_is_reopened() {
        DevServer quick;
        quick.setExtraArgs({QStringLiteral("--keep-alive"), QStringLiteral("1")});
        QVERIFY(quick.start());
        zarnel::test::ServerClient client(quick, clock, {}, quick.caFile());
        QVERIFY(await_sync(proto::pub(client.net), 60000).outcome.ok);
        QTest::qWait(1600); // the server closes the idle connection meanwhile
        QVERIFY(await_sync(proto::pub(client.net), 60000).outcome.ok);
        QCOMPARE(requests_of(quick.log(), QStringLiteral("pub")).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestDelivery)
#include "test_delivery.moc"
