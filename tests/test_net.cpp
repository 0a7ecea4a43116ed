// The server client against the real local server: envelope, reply rules,
// the whole-exchange deadline, size cap, redirects, update and "auth" hooks,
// and large replies read on the reader's worker.
#include "i18n/lang.h"
#include "logic/actions_orders.h"
#include "logic/busy.h"
#include "logic/clock.h"
#include "logic/net.h"
#include "logic/session.h"
#include "platform/token_store.h"
#include "support/await.h"
#include "support/devserver_process.h"
#include "support/server_client.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace zarnel;
using zarnel::test::await_sync;
using zarnel::test::DevServer;

namespace {

// One client wired to the server, recording what its hooks were told.
struct Client : zarnel::test::ServerClient {
    // Both hooks capture `this`, so a Client must stay where it was built; hooks copied elsewhere
    // would still write to the first object. A test may replace them, and then `updates` and
    // `sign_outs` stop counting.
    Client(const DevServer& server, Clock& clock, const QString& ca_file)
        : ServerClient(server, clock, {}, ca_file, QStringLiteral("Pixel 7 / Android 14")) {
        net.on_update = [this](const QJsonObject& u) { updates.append(u); };
        net.on_signed_out = [this] { ++sign_outs; };
    }
    // Runs the event loop until the reply is there, so a test can read it as a plain value.
    // `timeout` is in seconds, unlike the milliseconds of the clock.
    QJsonObject call(const QString& action, const QJsonObject& fields = {}, double timeout = 25.0) {
        return await_sync(net.api(action, fields, timeout), 60000);
    }

    QList<QJsonObject> updates;
    int sign_outs = 0;
};

QJsonObject last_logged(const DevServer& server) {
    const QJsonArray log = server.log();
    // With nothing logged the result is an empty object, so the comparisons in the test fail
    // normally; last() must not be called on an empty array.
    return log.isEmpty() ? QJsonObject() : log.last().toObject();
}

// A ledger reply of `n` entries, as its text: one of "task", one of "ref" and so on.
QByteArray ledger_text(int n) {
    QJsonArray entries;
    // Entry i has amount 1.5 + i and time 1700000000 + i, with "task" at even places and "ref" at
    // odd ones. Entry 399 is therefore "ref", 400.5 and 1700000399, which the large-reply test
    // checks.
    for (int i = 0; i < n; ++i)
        entries.append(QJsonObject{
            {"amount", 1.5 + i}, {"type", i % 2 ? "ref" : "task"}, {"t", 1700000000 + i}});
    return QJsonDocument(QJsonObject{{"ok", true}, {"ledger", entries}})
        .toJson(QJsonDocument::Compact);
}

// `fields` with a padding text that makes their reply larger than the reader
// reads on the interface thread.
QByteArray large_reply_text(QJsonObject fields) {
    // Each 'x' is one byte in the text, so the padding alone is twice the threshold and the reply
    // is large whatever the other fields are.
    fields.insert("pad", QString(2 * READ_ON_WORKER_BYTES, 'x'));
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

// Signs in through the test server's own call and not through a Client, so no session or hook
// under test is touched before the token is used.
QString signed_in_token(DevServer& server, const QString& email) {
    server.createAccount(email, QStringLiteral("Secret123"));
    const QJsonObject r = server.api(QStringLiteral("login"),
                                     {{"email", email}, {"password", QStringLiteral("Secret123")}});
    return r.value(QStringLiteral("token")).toString();
}

} // namespace

// One server process serves the whole run, while each test builds its own Client and so starts
// with a fresh session and counters. Most tests plant a fault or state on the server, make a call
// and compare the reply, the hooks and the server's log.
class TestNet : public QObject {
    Q_OBJECT
    DevServer server;
    SystemClock clock;

private slots:
    void initTestCase() {
        // A failed check here makes QtTest skip the tests, so none of them runs without a server.
        QVERIFY(server.start());
        i18n::set_base();
    }
    // QtTest calls this before each test and each data row. The exact log sizes below depend on
    // it, as do faults not leaking from one row into the next.
    void init() { server.resetBetweenTests(); }

    void envelope_is_written_last() {
        Client c(server, clock, server.caFile());
        c.session.sign_in(QStringLiteral("held-token"));
        // The caller sends its own "_t" and "_v" on purpose. The session's token and the client's
        // version must replace them while "x" passes through; an envelope written before the
        // caller's fields would be overwritten by them.
        c.call(QStringLiteral("pub"), {{"_t", "caller"}, {"_v", "0.0.1"}, {"x", 1}});
        const QJsonObject entry = last_logged(server);
        const QJsonObject env = entry.value(QStringLiteral("envelope")).toObject();
        QCOMPARE(entry.value(QStringLiteral("action")).toString(), QStringLiteral("pub"));
        QCOMPARE(
            entry.value(QStringLiteral("fields")).toObject().value(QStringLiteral("x")).toInt(), 1);
        QCOMPARE(env.value(QStringLiteral("_t")).toString(), QStringLiteral("held-token"));
        QCOMPARE(env.value(QStringLiteral("_v")).toString(), QStringLiteral("1.0.27"));
        QCOMPARE(env.value(QStringLiteral("_l")).toString(), QStringLiteral("zh"));
        QCOMPARE(env.value(QStringLiteral("_d")).toString(),
                 QStringLiteral("Pixel 7 / Android 14"));
    }

    void reply_rules_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("error");
        const QString net_error = QStringLiteral("নেটওয়ার্ক সমস্যা, আবার চেষ্টা করুন");
        QTest::newRow("html 500") << "html500" << QJsonObject{} << false << net_error;
        QTest::newRow("not json") << "notjson" << QJsonObject{} << false << net_error;
        QTest::newRow("dropped") << "drop" << QJsonObject{} << false << net_error;
        // The status does not decide: a JSON object is used even with a 500, so the server's own
        // error text reaches the user. Without an object in the body, as in the rows above, the
        // network error takes its place.
        QTest::newRow("json object with 500")
            << "canned"
            << QJsonObject{{"status", 500}, {"body", R"({"ok":false,"error":"Busy now"})"}} << true
            << "Busy now";
        QTest::newRow("array") << "canned" << QJsonObject{{"body", "[1,2]"}} << false << net_error;
        // JSON requires a digit after the decimal point, so "2." spoils the whole reply although
        // "ok" before it is readable.
        QTest::newRow("invalid number")
            << "canned" << QJsonObject{{"body", R"({"ok":true,"n":2.})"}} << false << net_error;
        QTest::newRow("redirect is an answer")
            << "canned"
            << QJsonObject{{"status", 302},
                           {"headers", QJsonObject{{"Location", "https://127.0.0.1:1/elsewhere"}}},
                           {"body", R"({"ok":false,"error":"moved"})"}}
            << true << "moved";
        QTest::newRow("too big, announced")
            << "big" << QJsonObject{{"size", 9 * 1024 * 1024}} << false << net_error;
        // A chunked reply does not announce its length, so the cap has to count the bytes as they
        // arrive. The row above can be refused by its announced size; the 7 MiB row below shows
        // that chunking itself is no reason to refuse.
        QTest::newRow("too big, chunked")
            << "big" << QJsonObject{{"size", 9 * 1024 * 1024}, {"chunked", true}} << false
            << net_error;
        QTest::newRow("large but allowed")
            << "big" << QJsonObject{{"size", 7 * 1024 * 1024}, {"chunked", true}} << true << "";
    }
    void reply_rules() {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, extra);
        QFETCH(bool, usable);
        QFETCH(QString, error);
        QVERIFY(server.fault(QStringLiteral("me"), kind, extra));
        Client c(server, clock, server.caFile());
        const QJsonObject r = c.call(QStringLiteral("me"));
        QCOMPARE(error_of(r), error);
        // Checked in both directions: an unusable reply must equal the failure record exactly, and
        // a usable one must differ from it.
        QCOMPARE(r == failure_record(), !usable);
        QCOMPARE(server.log().size(), 1); // a redirect is never followed
    }

    void deadline_covers_the_whole_exchange() {
        // The server sends a byte every 200 ms for ever: only a deadline ends it.
        QVERIFY(server.fault(QStringLiteral("me"), QStringLiteral("drip"), {{"ms", 200}}));
        // The deadline follows this clock and not real time, so 25 seconds can pass in an instant
        // and the test can stop one millisecond short.
        ManualClock manual;
        Client c(server, manual, server.caFile());
        bool done = false;
        QJsonObject reply;
        // Everything comes in as a reference parameter because captures would live in the lambda
        // object and not in the coroutine's frame. The locals referred to must outlive the task.
        auto wait = [](Net& net, QJsonObject& out, bool& flag) -> QCoro::Task<> {
            out = co_await net.api(QStringLiteral("me"), QJsonObject(), 25.0);
            flag = true;
        };
        auto task = wait(c.net, reply, done);
        // Bytes arrive during this real time while the manual clock stands still, so the call must
        // still be waiting.
        QTest::qWait(1500);
        QVERIFY(!done);
        // 24999 ms is 1 ms short of 25.0 s. The wait after it lets the event loop deliver a
        // deadline that fired too early; the last millisecond must then end the call, though bytes
        // kept arriving and could have restarted a mere idle timer.
        manual.advance(24999);
        QTest::qWait(300);
        QVERIFY(!done);
        manual.advance(1);
        QTRY_VERIFY(done);
        QCOMPARE(reply, failure_record());
    }

    void unknown_certificate_authority_is_refused() {
        Client c(server, clock, QString());
        QCOMPARE(c.call(QStringLiteral("pub")), failure_record());
        // The empty log shows that the connection was given up before the server received any
        // request, not that a reply was thrown away afterwards.
        QCOMPARE(server.log().size(), 0);
    }

    void update_record_reaches_the_overlay_and_the_caller() {
        const QJsonObject u{{"url", "https://example.test/get"}, {"version", "1.0.30"}};
        server.setState({{"update", u}});
        Client c(server, clock, server.caFile());
        const QJsonObject r = c.call(QStringLiteral("pub"));
        QVERIFY(is_ok(r));
        QCOMPARE(c.updates.size(), 1);
        QCOMPARE(c.updates.first().value(QStringLiteral("version")).toString(),
                 QStringLiteral("1.0.30"));
    }

    void auth_answer_signs_out_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("hold_token");
        QTest::addColumn<int>("sign_outs");
        QTest::newRow("other action, token held") << "logout" << true << 1;
        QTest::newRow("me never signs out") << "me" << true << 0;
        QTest::newRow("signed out already") << "logout" << false << 0;
    }
    void auth_answer_signs_out() {
        QFETCH(QString, action);
        QFETCH(bool, hold_token);
        QFETCH(int, sign_outs);
        Client c(server, clock, server.caFile());
        // The held token is one the server does not know, which makes it answer "auth". The hook
        // may fire only when a token is held and the action is not "me"; the caller sees the error
        // in all three rows.
        c.session.sign_in(hold_token ? QStringLiteral("not-a-session") : QString());
        const QJsonObject r = c.call(action);
        QCOMPARE(error_of(r), QStringLiteral("auth"));
        QCOMPARE(c.sign_outs, sign_outs);
    }

    // A large reply goes through the worker to the action's own reader; what it
    // refuses is refused as a small reply's would be.
    void large_reply_reaches_its_reader_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("entries"); // -1: the failure record
        const QByteArray ledger = ledger_text(400);
        QTest::newRow("a ledger of 400") << ledger << 400;
        // Drops the closing brace and adds a bad number at the very end, so 400 good entries come
        // before the error. None of them may be handed over.
        QTest::newRow("a number like 2.") << ledger.chopped(1) + ",\"n\":2.}" << -1;
        QTest::newRow("an array") << "[" + ledger + "]" << -1;
    }
    void large_reply_reaches_its_reader() {
        QFETCH(QByteArray, body);
        QFETCH(int, entries);
        // Guards the test itself: if the threshold were raised above this body, the reply would
        // take the small path and the test would no longer cover the worker.
        QVERIFY(body.size() > READ_ON_WORKER_BYTES);
        QVERIFY(server.fault(QStringLiteral("ledger"), QStringLiteral("canned"),
                             {{"body", QString::fromUtf8(body)}}));
        Client c(server, clock, server.caFile());
        const proto::LedgerReply r = await_sync(proto::ledger(c.net), 60000);
        QCOMPARE(c.net.in_flight(), 0);
        if (entries < 0) {
            QVERIFY(!r.outcome.ok);
            QCOMPARE(r.outcome.error, QStringLiteral("নেটওয়ার্ক সমস্যা, আবার চেষ্টা করুন"));
            QCOMPARE(r.entries.size(), 0);
            return;
        }
        QVERIFY(r.outcome.ok);
        QCOMPARE(r.entries.size(), entries);
        QCOMPARE(r.entries.at(0).type, QStringLiteral("task"));
        QCOMPARE(r.entries.at(399).type, QStringLiteral("ref"));
        QCOMPARE(r.entries.at(399).amount, 400.5);
        QCOMPARE(r.entries.at(399).t, 1700000399.0);
    }

    // An "auth" answer and an update record in a large reply are handled on the
    // interface thread, before the caller has the reply.
    void large_reply_signs_out_and_updates_on_the_interface_thread() {
        const QByteArray body = large_reply_text(
            {{"ok", false},
             {"error", "auth"},
             {"update", QJsonObject{{"version", "1.0.30"}, {"url", "https://x.test/get"}}}});
        QVERIFY(server.fault(QStringLiteral("tasks"), QStringLiteral("canned"),
                             {{"body", QString::fromUtf8(body)}}));
        Client c(server, clock, server.caFile());
        // Without a held token the "auth" answer would not call the sign-out hook, and only one
        // hook would run.
        c.session.sign_in(QStringLiteral("held-token"));
        QList<QThread*> hooks_ran_on;
        int hooks_before_reply = -1;
        c.net.on_update = [&](const QJsonObject&) {
            hooks_ran_on.append(QThread::currentThread());
        };
        c.net.on_signed_out = [&] { hooks_ran_on.append(QThread::currentThread()); };
        auto call = [](Net& net, const QList<QThread*>& hooks, int& seen,
                       proto::TasksReply& out) -> QCoro::Task<bool> {
            out = co_await proto::tasks(net);
            // Taken on the first line after the await, the earliest moment the caller has the
            // reply. A count of 2 means both hooks had already finished.
            seen = int(hooks.size());
            co_return true;
        };
        proto::TasksReply r;
        QVERIFY(await_sync(call(c.net, hooks_ran_on, hooks_before_reply, r), 60000));
        QCOMPARE(r.outcome.error, QStringLiteral("auth"));
        QVERIFY(r.outcome.update);
        QCOMPARE(hooks_before_reply, 2);
        // The test body runs on the interface thread, so its own thread is the expected one for
        // both. The list does not show which hook ran first. The extra parentheses keep the comma
        // inside the braces from splitting the macro's arguments.
        QCOMPARE(hooks_ran_on,
                 (QList<QThread*>{QThread::currentThread(), QThread::currentThread()}));
    }

    // A busy-marked action whose large reply is still being read keeps the
    // request in flight; once read, the busy count and the flight are over.
    void large_reply_to_a_busy_marked_action() {
        QVERIFY(server.fault(QStringLiteral("login"), QStringLiteral("canned"),
                             {{"body", QString::fromUtf8(large_reply_text(
                                           {{"ok", false}, {"error", "Wrong password"}}))}}));
        Client c(server, clock, server.caFile());
        // The planted fault answers whatever is sent, so the missing password does not matter.
        // What counts is that both counters are back at zero once the caller has the refusal.
        const QJsonObject r = c.call(QStringLiteral("login"), {{"email", "a@b.test"}});
        QCOMPARE(error_of(r), QStringLiteral("Wrong password"));
        QCOMPARE(c.busy.busy_n(), 0);
        QCOMPARE(c.net.in_flight(), 0);
        QCOMPARE(server.log().size(), 1);
    }

    void refresh_applies_the_members_records() {
        Client c(server, clock, server.caFile());
        c.session.sign_in(signed_in_token(server, QStringLiteral("refresh@zarnel.test")));
        QVERIFY(await_sync(c.net.refresh()));
        QCOMPARE(c.session.me().value(QStringLiteral("email")).toString(),
                 QStringLiteral("refresh@zarnel.test"));
        QVERIFY(!c.session.cfg().value(QStringLiteral("coin")).toString().isEmpty());
        QCOMPARE(c.session.cfg(), c.session.pubc());
        // A token the server does not know makes refresh() return false, yet the member is not
        // signed out here: the hook must stay silent, as for "me" above.
        c.session.sign_in(QStringLiteral("stale"));
        QVERIFY(!await_sync(c.net.refresh()));
        QCOMPARE(c.sign_outs, 0);
    }

    void fetch_brand_applies_config_and_its_update() {
        server.setState({{"pub", QJsonObject{{"update", QJsonObject{{"url", "https://x.test"}}},
                                             {"signup_bonus", 7}}}});
        Client c(server, clock, server.caFile());
        await_sync(c.net.fetch_brand());
        QCOMPARE(c.session.pubc().value(QStringLiteral("signup_bonus")).toInt(), 7);
        QCOMPARE(c.updates.size(), 1);
        server.fault(QStringLiteral("pub"), QStringLiteral("html500"));
        await_sync(c.net.fetch_brand());
        // A failed fetch must leave the last good configuration in place, so the bonus is still 7
        // and not missing.
        QCOMPARE(c.session.pubc().value(QStringLiteral("signup_bonus")).toInt(), 7);
    }
};

QTEST_GUILESS_MAIN(TestNet)
#include "test_net.moc"
