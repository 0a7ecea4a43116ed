// The wallet actions of the local server: addresses judged per type, the PIN
// taken from the first wallet (once, however many race for it) and asked for by
// later ones and by deleting, the default, and PINs kept only as hashes.
#include "crypto.h"
#include "sql.h"
#include "support/devserver_process.h"

#include <QTest>
#include <latch>
#include <thread>
#include <vector>

using zarnel::test::DevServer;

namespace {

// Drives a running DevServer through its API and checks what it answers and what it then holds.
// Before each test and data row, init registers and signs in a new member, whose token call
// attaches to the requests sent through it. The tests change wallets with wallet_add,
// wallet_default and wallet_del, then read the member back with a fresh "me" request, so a reply
// is checked against the server's own records. The stored PIN appears in no reply examined here
// and is read straight from the server's SQLite file.
const QString kPassword = QStringLiteral("Good1234");

// The stored PIN of one member, read from the server's database.
QString stored_pin(const QString& state_dir, const QString& email) {
    // Stays null until the open call sets it; closing a null handle does nothing.
    sqlite3* db = nullptr;
    QString out;
    const QByteArray path = (state_dir + QStringLiteral("/db.sqlite")).toUtf8();
    // Read-only, so a wrong path fails here and does not create an empty database. On failure, or
    // when no member has that e-mail, the result is an empty string.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The statement lives in this inner block so that it is gone before the close below:
        // SQLite will not close a connection that still has an unfinalized statement.
        zarnel::devserver::Statement q(db, "SELECT pin_hash FROM members WHERE email = ?1");
        q.bind(1, email.toStdString());
        if (q.next()) out = QString::fromStdString(q.text(0));
    }
    // Outside the block above because SQLite can hand back a handle even when opening failed, and
    // that handle must be released too.
    sqlite3_close(db);
    return out;
}

} // namespace

// email_ and token_ belong to the current test: init replaces both before every test function and
// data row, so no wallet or PIN carries over. The server itself is started once and shared.
class TestDevserverWallets : public QObject {
    Q_OBJECT

    DevServer server_;
    QString email_;
    QString token_;

    // Takes the fields by value, so the token goes into a copy, and replaces any "_t" already in
    // it. A test that needs a different token must call server_.api directly.
    QJsonObject call(const QString& action, QJsonObject fields = {}) {
        fields[QStringLiteral("_t")] = token_;
        return server_.api(action, fields);
    }
    // Asks the server anew at each use; a QJsonObject kept from an earlier call does not show
    // later changes.
    QJsonObject user() { return call(QStringLiteral("me")).value("user").toObject(); }
    QJsonObject add(const QString& type, const QString& address, const QString& pin) {
        return call(QStringLiteral("wallet_add"),
                    {{"type", type}, {"name", "Mine"}, {"address", address}, {"pin", pin}});
    }

private slots:
    void initTestCase() { QVERIFY(server_.start(/*control=*/true)); }

    // A fresh member for every test, and no lock-out left by an earlier one's wrong PINs.
    void init() {
        QVERIFY(server_.control(QStringLiteral("/control/lockouts/clear")).value("ok").toBool());
        // Static, so the count runs on through all tests and rows and no e-mail is registered
        // twice.
        static int n = 0;
        email_ = QStringLiteral("w%1@zarnel.test").arg(++n);
        QVERIFY(server_.createAccount(email_, kPassword).value("ok").toBool());
        token_ = server_.api(QStringLiteral("login"), {{"email", email_}, {"password", kPassword}})
                     .value("token")
                     .toString();
        QVERIFY(!token_.isEmpty());
    }

    void addresses_are_judged_per_type_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("ok");
        // The digits of a well-formed address after "0x". The mixed-case row reaches the same
        // length with 6 + 34 digits, and the two refused rows break one rule each: 39 digits, or a
        // "g" as the 40th.
        const QString hex40 = QString(40, 'a');
        QTest::newRow("bkash phone") << "bkash"
                                     << "01712345678" << true;
        QTest::newRow("nagad with country code") << "nagad"
                                                 << "+8801912345678" << true;
        QTest::newRow("bkash, padded") << "bkash"
                                       << "  01712345678 " << true;
        QTest::newRow("bkash ten digits") << "bkash"
                                          << "0171234567" << false;
        QTest::newRow("nagad not 01") << "nagad"
                                      << "02712345678" << false;
        QTest::newRow("bep20") << "usdt_bep20"
                               << "0x" + hex40 << true;
        QTest::newRow("pol mixed case") << "usdt_pol"
                                        << "0xAbCdEf" + QString(34, '0') << true;
        QTest::newRow("bep20 39 hex") << "usdt_bep20"
                                      << "0x" + QString(39, 'a') << false;
        QTest::newRow("pol not hex") << "usdt_pol"
                                     << "0x" + QString(39, 'a') + "g" << false;
        // 34 characters. The next row swaps the last one for "0", which Base58 does not contain,
        // and the one after drops it, leaving 33.
        QTest::newRow("trc20") << "usdt_trc20"
                               << "TQn9Y2khEsLJW1ChVWFMSMeRDow5KcbLSE" << true;
        QTest::newRow("trc20 with 0") << "usdt_trc20"
                                      << "TQn9Y2khEsLJW1ChVWFMSMeRDow5KcbLS0" << false;
        QTest::newRow("trc20 short") << "usdt_trc20"
                                     << "TQn9Y2khEsLJW1ChVWFMSMeRDow5KcbLS" << false;
        QTest::newRow("binance pay id") << "binance"
                                        << "123456789" << true;
        QTest::newRow("binance e-mail") << "binance"
                                        << "me@example.com" << true;
        QTest::newRow("binance neither") << "binance"
                                         << "12ab" << false;
        // The same address is accepted for binance above, so the refusal can come from the type
        // alone.
        QTest::newRow("unknown type") << "paypal"
                                      << "me@example.com" << false;
    }
    void addresses_are_judged_per_type() {
        QFETCH(QString, type);
        QFETCH(QString, address);
        QFETCH(bool, ok);
        // The member has no PIN yet and this one is well formed, so a refusal is down to the type
        // or the address.
        const QJsonObject reply = add(type, address, QStringLiteral("1234"));
        QCOMPARE(reply.value("ok").toBool(), ok);
        if (!ok) QVERIFY(!reply.value("error").toString().isEmpty());
        QCOMPARE(user().value("wallets").toArray().size(), ok ? 1 : 0);
    }

    void the_first_wallet_sets_the_pin_and_becomes_the_default() {
        QVERIFY(!user().value("pin_set").toBool());
        QVERIFY(add("bkash", "01712345678", "4321").value("ok").toBool());
        QJsonObject u = user();
        QVERIFY(u.value("pin_set").toBool());
        const QString pin_hash = stored_pin(server_.stateDir(), email_);
        QVERIFY(pin_hash.startsWith(QStringLiteral("pbkdf2-sha256$")));
        QVERIFY(!pin_hash.contains(QStringLiteral("4321")));
        const QJsonArray wallets = u.value("wallets").toArray();
        QCOMPARE(wallets.size(), 1);
        const QJsonObject w = wallets.at(0).toObject();
        QCOMPARE(w.value("type").toString(), QStringLiteral("bkash"));
        QCOMPARE(w.value("address").toString(), QStringLiteral("01712345678"));
        // The server gives a wallet's id as a number but the default as text, hence the conversion
        // before comparing.
        QCOMPARE(u.value("default_wallet").toString(), QString::number(w.value("id").toInteger()));

        // The address is valid and the PIN has the right shape, so what is refused is the mismatch
        // with 4321.
        const QJsonObject wrong = add("nagad", "01812345678", "1111");
        QVERIFY(!wrong.value("ok").toBool());
        QCOMPARE(wrong.value("error").toString(), QStringLiteral("Wrong PIN"));
        QVERIFY(add("nagad", "01812345678", "4321").value("ok").toBool());
        u = user();
        QCOMPARE(u.value("wallets").toArray().size(), 2);
        QCOMPARE(u.value("default_wallet").toString(),
                 QString::number(w.value("id").toInteger())); // still the first
    }

    // Racing first wallets: one sets the PIN, every other is judged by it as a later wallet is.
    void racing_first_wallets_set_one_pin_data() {
        QTest::addColumn<bool>("same_pin");
        QTest::newRow("each its own PIN") << false;
        QTest::newRow("all the same PIN") << true;
    }
    void racing_first_wallets_set_one_pin() {
        QFETCH(bool, same_pin);
        constexpr int kRacers = 40;
        // The differing PINs run from 100000 to 100039: six digits each, so none is turned away
        // for its shape.
        QStringList pins;
        for (int i = 0; i < kRacers; ++i)
            pins << (same_pin ? QStringLiteral("2468") : QString::number(100000 + i));
        // Sized before the threads start, so each writes its own element without a lock and
        // nothing reallocates meanwhile.
        std::vector<QJsonObject> replies(kRacers);
        // Holds every thread until all 40 have arrived, so that the requests go out close together
        // and not in the order the threads were started.
        std::latch all_ready(kRacers);
        std::vector<std::thread> racers;
        for (int i = 0; i < kRacers; ++i)
            racers.emplace_back([&, i] {
                all_ready.arrive_and_wait();
                // The const at() is used because operator[] on the shared, non-const list could
                // detach it while other threads read.
                replies[std::size_t(i)] = add("bkash", "01712345678", pins.at(i));
            });
        // The threads hold references to locals of this function, and the replies may be read only
        // after all of them have finished.
        for (auto& racer : racers)
            racer.join();

        QStringList winners;
        for (int i = 0; i < kRacers; ++i) {
            const QJsonObject& reply = replies[std::size_t(i)];
            if (reply.value("ok").toBool())
                winners << pins[i];
            else // the first losers' PINs are wrong, and then the lock-out turns the rest away
                QVERIFY2(reply.value("error") == QLatin1String("Wrong PIN") ||
                             reply.value("error").toString().startsWith("Too many wrong attempts"),
                         qPrintable(reply.value("error").toString()));
        }
        // With one PIN, all 40 wallets are added, although their addresses are equal; with
        // differing PINs, only one is. A mismatch leaves the test here, so winners[0] below
        // exists.
        QCOMPARE(winners.size(), same_pin ? kRacers : 1);
        const QString pin_hash = stored_pin(server_.stateDir(), email_);
        QVERIFY(
            zarnel::devserver::verify_password(winners[0].toStdString(), pin_hash.toStdString()));
        const QJsonObject u = user();
        const QJsonArray wallets = u.value("wallets").toArray();
        QCOMPARE(wallets.size(), winners.size());
        QCOMPARE(u.value("default_wallet").toString(),
                 QString::number(wallets.at(0).toObject().value("id").toInteger()));

        // The losers' wrong PINs may have locked the member out, which would refuse even the right
        // PIN.
        QVERIFY(server_.control(QStringLiteral("/control/lockouts/clear")).value("ok").toBool());
        QVERIFY(add("nagad", "01812345678", winners[0]).value("ok").toBool());
        // With differing PINs this tries the 39 losers again; with the same PIN it tries none.
        for (const QString& pin : pins)
            if (pin != winners[0]) {
                // Cleared before each attempt, or the lock-out message would in time replace the
                // "Wrong PIN" expected here.
                QVERIFY(server_.control(QStringLiteral("/control/lockouts/clear"))
                            .value("ok")
                            .toBool());
                QCOMPARE(add("nagad", "01812345678", pin).value("error").toString(),
                         QStringLiteral("Wrong PIN"));
            }
        // One more than the race left, from the nagad wallet added with the winning PIN: 41 with
        // one PIN, 2 with differing ones.
        QCOMPARE(user().value("wallets").toArray().size(), winners.size() + 1);
    }

    void bad_pins_and_names_are_refused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pin");
        QTest::newRow("three digits") << "Mine"
                                      << "123";
        QTest::newRow("seven digits") << "Mine"
                                      << "1234567";
        QTest::newRow("letters") << "Mine"
                                 << "12ab";
        QTest::newRow("no name") << "  "
                                 << "1234";
    }
    void bad_pins_and_names_are_refused() {
        QFETCH(QString, name);
        QFETCH(QString, pin);
        // Sent without add, which fixes the name.
        const QJsonObject reply =
            call(QStringLiteral("wallet_add"),
                 {{"type", "bkash"}, {"name", name}, {"address", "01712345678"}, {"pin", pin}});
        QVERIFY(!reply.value("ok").toBool());
        QVERIFY(!reply.value("error").toString().isEmpty());
        // A refused first wallet must not leave its PIN behind, or the member would be bound to it
        // without having a wallet.
        QVERIFY(!user().value("pin_set").toBool());
    }

    void default_and_delete_take_ids_as_numbers_or_text() {
        QVERIFY(add("bkash", "01712345678", "4321").value("ok").toBool());
        // A second wallet is accepted only with the PIN the first one set.
        QVERIFY(add("usdt_pol", "0x" + QString(40, 'b'), "4321").value("ok").toBool());
        const QJsonArray wallets = user().value("wallets").toArray();
        const qint64 first = wallets.at(0).toObject().value("id").toInteger();
        const qint64 second = wallets.at(1).toObject().value("id").toInteger();

        QVERIFY(call("wallet_default", {{"id", QString::number(second)}}).value("ok").toBool());
        QCOMPARE(user().value("default_wallet").toString(), QString::number(second));
        QVERIFY(call("wallet_default", {{"id", first}}).value("ok").toBool());
        QCOMPARE(user().value("default_wallet").toString(), QString::number(first));
        // An id that is none of this member's wallets.
        QVERIFY(!call("wallet_default", {{"id", 999999}}).value("ok").toBool());

        const QJsonObject wrong = call("wallet_del", {{"id", first}, {"pin", "0000"}});
        QCOMPARE(wrong.value("error").toString(), QStringLiteral("Wrong PIN"));
        QCOMPARE(user().value("wallets").toArray().size(), 2);
        QVERIFY(call("wallet_del", {{"id", QString::number(first)}, {"pin", "4321"}})
                    .value("ok")
                    .toBool());
        const QJsonObject u = user();
        QCOMPARE(u.value("wallets").toArray().size(), 1);
        // The second wallet still exists but is not promoted in its place.
        QCOMPARE(u.value("default_wallet").toString(), QString()); // the default is gone
        // The PIN is right this time, so the refusal is because the wallet is already deleted.
        QVERIFY(!call("wallet_del", {{"id", first}, {"pin", "4321"}}).value("ok").toBool());
    }

    void wallet_actions_need_a_session_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("add") << "wallet_add";
        QTest::newRow("delete") << "wallet_del";
        QTest::newRow("default") << "wallet_default";
    }
    void wallet_actions_need_a_session() {
        QFETCH(QString, action);
        // Bypasses call, which would put in the valid token. wallet_add gets none of its own
        // fields here, yet the error must still be "auth" and not a complaint about them.
        const QJsonObject reply = server_.api(action, {{"_t", "not-a-token"}, {"id", 1}});
        QCOMPARE(reply.value("error").toString(), QStringLiteral("auth"));
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestDevserverWallets)
#include "test_devserver_wallets.moc"
