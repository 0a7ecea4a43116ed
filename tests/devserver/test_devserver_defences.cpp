// The local server's defences: the lock-out after wrong passwords, PINs and codes, a used code
// refused within its window, the hourly limits on complaints and replies, and list replies that
// stay well under the app's reply cap. Anything on the clock runs in-process with a chosen time
// and address; the control interface's part goes through the real binary.
#include "accounts.h"
#include "api.h"
#include "in_process.h"
#include "support/devserver_process.h"
#include "totp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <functional>

using zarnel::devserver::json;
using zarnel::devserver::Notification;
using zarnel::devserver::TicketChange;
using zarnel::test::DevServer;
using zarnel::test::error_of;

namespace {

// Offsets of less than 15 s stay in this step, and adding a multiple of 30 lands 15 s into a later
// one. The used-code tests rely on both.
constexpr std::int64_t kNow = 1'800'000'015; // 15 s into its 30 s step
constexpr const char* kPassword = "Good1234";
constexpr const char* kIp = "192.0.2.1";
// 8,388,608 bytes. The long-list test allows half of it, 4,194,304.
constexpr std::size_t kReplyCap = 8 * 1024 * 1024; // the app refuses a larger reply whole

// Covers waits that the server words in seconds. A wait worded in minutes is spelled out by the
// test that expects it.
QString lockout_error(int seconds) {
    return seconds == 1
               ? QStringLiteral("Too many wrong attempts. Try again in 1 second")
               : QStringLiteral("Too many wrong attempts. Try again in %1 seconds").arg(seconds);
}

// A six-digit code of none of the steps `secret` is accepted for at `now`.
std::string wrong_code(const std::string& secret, std::int64_t now) {
    // The guesses run 100000, 107919, 115838 and on. Only the codes of a few steps are accepted at
    // one time, so the loop ends after a few tries, long before a guess reaches seven digits.
    for (int guess = 100000;; guess += 7919) {
        const std::string code = std::to_string(guess);
        if (!zarnel::devserver::totp_verify(secret, code, now)) return code;
    }
}

// Puts the test's time and client address on each request, so a wait of a minute or a day passes
// by adding to a number. Each test builds its own, which lets tests reuse e-mails and start with
// no failures counted.
struct LocalServer : zarnel::test::InProcessServer {
    json call(const std::string& action, json fields, const std::string& token, std::int64_t now,
              const std::string& ip = kIp) {
        // The qualified name is needed: a plain call() would pick this function again and recurse
        // without end.
        return InProcessServer::call(action, std::move(fields), token, now, ip);
    }
    // A member with the password kPassword; its authenticator secret when `codes` is on.
    std::string add(const std::string& email, bool codes = false) {
        // The initializer goes by position, with the e-mail, the password and the authenticator
        // switch first. A field put in front of these would shift the values.
        return zarnel::devserver::create_account(
                   services.db, {email, kPassword, codes, "", 0, 0, false, ""}, kNow)
            .totp_secret;
    }
    // An empty `code` leaves the field out of the request altogether, as for a member without an
    // authenticator.
    json login(const std::string& email, const std::string& password, std::int64_t now,
               const std::string& code = "", const std::string& ip = kIp) {
        json fields = {{"email", email}, {"password", password}};
        if (!code.empty()) fields["code"] = code;
        return call("login", fields, "", now, ip);
    }
    // Signs in an hour before kNow and from an address other than kIp, to keep this set-up apart
    // from the tries that a test counts. A member with an authenticator needs `secret` passed, or
    // the sign-in carries no code.
    std::string token(const std::string& email, std::int64_t now = kNow - 3600,
                      const std::string& secret = "") {
        const std::string code =
            secret.empty() ? "" : zarnel::devserver::totp_now_code(secret, now);
        // A refused sign-in gives an empty token and no error here, so a mistake in the set-up
        // shows up at the first call that uses the token.
        return login(email, kPassword, now, code, "198.51.100.9").value("token", "");
    }
    // The lookup's result is dereferenced unchecked, so the e-mail must already be a member's.
    std::int64_t id_of(const std::string& email) { return services.db.members.by_email(email)->id; }
};

// The unit is a string and not a char because the long-list test repeats a letter that takes
// several bytes in UTF-8.
std::string repeated(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

// One secret that a lock-out guards: a wrong try and a right one, at a given time.
struct Guarded {
    // Both tries take the time as an argument because a TOTP code has to be worked out for the
    // moment it is sent.
    std::function<json(std::int64_t now)> wrong;
    // Once it gets through, this try changes the account in some rows: it replaces the password or
    // PIN, or removes the wallet. A test can repeat it while it is locked out, but should count on
    // one success.
    std::function<json(std::int64_t now)> right;
    // The error a wrong try gets while the lock-out is not yet holding it up.
    QString wrong_error;
};

// The row's member, signed in earlier from another address, and its secret's two tries.
Guarded guarded(LocalServer& local, const QString& kind) {
    // One fixed e-mail serves all the rows, because the caller builds a new LocalServer for each
    // row.
    const std::string email = "guarded@zarnel.test";
    // Turning codes off needs an account that has them on, while the totp_enable row must start
    // with them off.
    const bool codes = kind == "sign-in code" || kind.startsWith(QLatin1String("totp_disable"));
    const std::string secret = local.add(email, codes);
    // With codes on, this sign-in uses up the code of a step 120 before kNow's (3600 / 30), so the
    // codes sent from kNow on are of later steps and still fresh.
    const std::string token = local.token(email, kNow - 3600, secret);
    // Builds a try without sending it. The token, action and fields are copied into the inner
    // lambda, which outlives this function; `local` is held by reference and must outlive the
    // returned Guarded.
    const auto call = [&local, token](const std::string& action, json fields) {
        return [&local, token, action, fields](std::int64_t now) {
            return local.call(action, fields, token, now);
        };
    };
    const auto code_at = [secret](std::int64_t now) {
        return zarnel::devserver::totp_now_code(secret, now);
    };
    // Worked out again for each try: a guess that is wrong in one step could be the right code of
    // a later one.
    const auto wrong_at = [secret](std::int64_t now) { return wrong_code(secret, now); };
    if (kind == "sign-in password")
        return {[&local, email](std::int64_t now) { return local.login(email, "Wrong1234", now); },
                [&local, email](std::int64_t now) { return local.login(email, kPassword, now); },
                "Wrong e-mail or password"};
    if (kind == "sign-in code")
        return {[&local, email, wrong_at](std::int64_t now) {
                    // The password is right here, so the code is the one thing that can be
                    // refused.
                    return local.login(email, kPassword, now, wrong_at(now));
                },
                [&local, email, code_at](std::int64_t now) {
                    return local.login(email, kPassword, now, code_at(now));
                },
                "Wrong authenticator code"};
    if (kind == "totp_disable code")
        return {
            [call, wrong_at](std::int64_t now) {
                // The fields depend on `now`, so the try is built and sent at once inside an outer
                // lambda, not built ahead as in the rows with fixed fields.
                return call("totp_disable",
                            {{"password", kPassword}, {"code", wrong_at(now)}})(now);
            },
            [call, code_at](std::int64_t now) {
                return call("totp_disable", {{"password", kPassword}, {"code", code_at(now)}})(now);
            },
            "Wrong authenticator code"};
    // The mirror of the row above: the code is right and the password wrong. The five wrong tries
    // fall within one step and send the same code, so the expected error holds only if a refused
    // password does not use the code up.
    if (kind == "totp_disable password")
        return {
            [call, code_at](std::int64_t now) {
                return call("totp_disable",
                            {{"password", "Wrong1234"}, {"code", code_at(now)}})(now);
            },
            [call, code_at](std::int64_t now) {
                return call("totp_disable", {{"password", kPassword}, {"code", code_at(now)}})(now);
            },
            "Wrong password"};
    // The setup call has to come first, since both tries take their codes from the pending secret
    // it returns. The secret from add() plays no part in this row.
    if (kind == "totp_enable code") {
        const std::string pending =
            local.call("totp_setup", json::object(), token, kNow - 60).value("secret", "");
        const auto pending_at = [pending](std::int64_t now) {
            return zarnel::devserver::totp_now_code(pending, now);
        };
        return {[call, pending](std::int64_t now) {
                    return call("totp_enable", {{"code", wrong_code(pending, now)}})(now);
                },
                [call, pending_at](std::int64_t now) {
                    return call("totp_enable", {{"code", pending_at(now)}})(now);
                },
                "Wrong authenticator code"};
    }
    if (kind == "account_freeze")
        return {call("account_freeze", {{"password", "Wrong1234"}}),
                call("account_freeze", {{"password", kPassword}}), "Wrong password"};
    // Both tries ask for the same new password, so the old one is all that differs.
    if (kind == "change_password")
        return {call("change_password", {{"old", "Wrong1234"}, {"new", "Newer1234"}}),
                call("change_password", {{"old", kPassword}, {"new", "Newer1234"}}),
                "The current password is wrong"};
    const json wallet = {{"type", "bkash"}, {"name", "Mine"}, {"address", "01712345678"}};
    json first = wallet;
    first["pin"] = "2468";
    // This wallet is also the one that the wallet_del row removes. The reply is not checked, so a
    // failure here shows up later in the row.
    local.call("wallet_add", first, token, kNow - 60); // sets the PIN
    if (kind == "set_pin")
        return {call("set_pin", {{"old", "1357"}, {"new", "9876"}}),
                call("set_pin", {{"old", "2468"}, {"new", "9876"}}), "Wrong PIN"};
    if (kind == "wallet_add") {
        // Apart from the PIN, both tries repeat the wallet added above, so the row also expects a
        // second wallet with the same details to be accepted.
        json wrong = wallet, right = wallet;
        wrong["pin"] = "1357";
        right["pin"] = "2468";
        return {call("wallet_add", wrong), call("wallet_add", right), "Wrong PIN"};
    }
    // Reached by whatever kind matched no branch above, not just "wallet_del". A new kind needs
    // its own branch, or it would quietly test wallet removal.
    const std::int64_t wallet_id = local.services.db.wallets.of_member(local.id_of(email))[0].id;
    return {call("wallet_del", {{"id", wallet_id}, {"pin", "1357"}}),
            call("wallet_del", {{"id", wallet_id}, {"pin", "2468"}}), "Wrong PIN"};
}

} // namespace

class TestDevserverDefences : public QObject {
    Q_OBJECT

    DevServer server_;

private slots:
    // The control interface must be on for the tests that clear lock-outs or ask for a code. If
    // this check fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(server_.start(/*control=*/true)); }
    // Qt Test calls this after each data row as well as after each plain test, so rows that share
    // the server process do not inherit each other's state.
    void cleanup() { server_.resetBetweenTests(); }

    // ---------------------------------------------------------------- the lock-out

    // Five wrong tries, then even the right answer waits 30 s.
    void a_wrong_burst_makes_the_right_answer_wait_data() {
        QTest::addColumn<QString>("kind");
        // The row's name is also the kind passed to guarded(), which compares it letter for
        // letter, so the two lists must be changed together.
        for (const char* kind : {"sign-in password", "sign-in code", "totp_disable code",
                                 "totp_disable password", "totp_enable code", "account_freeze",
                                 "change_password", "set_pin", "wallet_add", "wallet_del"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void a_wrong_burst_makes_the_right_answer_wait() {
        QFETCH(QString, kind);
        LocalServer local;
        const Guarded secret = guarded(local, kind);
        // The tries fall at kNow to kNow + 4. The fifth still gets the plain error, and it is the
        // one that starts the wait.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(error_of(secret.wrong(kNow + i)), secret.wrong_error);
        // The wait runs from the fifth failure: kNow + 4 + 30 = kNow + 34. That leaves 30 s now, 1
        // s at kNow + 33 and none at kNow + 34. The two refused right tries must not lengthen it.
        QCOMPARE(error_of(secret.right(kNow + 4)), lockout_error(30));
        QCOMPARE(error_of(secret.right(kNow + 33)), lockout_error(1));
        const json right = secret.right(kNow + 34);
        QVERIFY2(right.value("ok", false), right.dump().c_str());
    }

    // Each failure past the free ones doubles the wait; a right answer forgets them.
    void the_wait_doubles_and_a_right_answer_forgets() {
        LocalServer local;
        local.add("d@zarnel.test");
        for (int i = 0; i < 5; ++i)
            local.login("d@zarnel.test", "Wrong1234", kNow);
        // The first wait ends at kNow + 30, so this try is checked again. As the sixth failure it
        // starts a wait of 60 s, to kNow + 90, which leaves 1 s at kNow + 89.
        QCOMPARE(error_of(local.login("d@zarnel.test", "Wrong1234", kNow + 30)),
                 QStringLiteral("Wrong e-mail or password"));
        QCOMPARE(error_of(local.login("d@zarnel.test", kPassword, kNow + 89)), lockout_error(1));
        // The seventh failure doubles the wait to 120 s, to kNow + 210. The message now speaks of
        // minutes, so lockout_error() does not fit the check below.
        QCOMPARE(error_of(local.login("d@zarnel.test", "Wrong1234", kNow + 90)),
                 QStringLiteral("Wrong e-mail or password"));
        QCOMPARE(error_of(local.login("d@zarnel.test", kPassword, kNow + 90)),
                 QStringLiteral("Too many wrong attempts. Try again in 2 minutes"));
        QVERIFY(local.login("d@zarnel.test", kPassword, kNow + 210).value("ok", false));
        // Forgotten: four more wrong ones leave the next right one through.
        for (int i = 0; i < 4; ++i)
            local.login("d@zarnel.test", "Wrong1234", kNow + 220);
        // Had the seven earlier failures still counted, the first of these four would have started
        // a new wait and this sign-in would be refused.
        QVERIFY(local.login("d@zarnel.test", kPassword, kNow + 220).value("ok", false));
    }

    // A day without failures forgets them too.
    void a_quiet_day_forgets_the_failures() {
        LocalServer local;
        local.add("q@zarnel.test");
        for (int i = 0; i < 5; ++i)
            local.login("q@zarnel.test", "Wrong1234", kNow);
        const std::int64_t next_day = kNow + 24 * 3600;
        // If the five failures were remembered, this would be the sixth and would start a wait of
        // 60 s. The right password passing in the same second shows that the count began again.
        local.login("q@zarnel.test", "Wrong1234", next_day);
        QVERIFY(local.login("q@zarnel.test", kPassword, next_day).value("ok", false));
    }

    // Codes of another form cannot be right: they are refused but never counted.
    void malformed_codes_are_not_counted() {
        LocalServer local;
        const std::string secret = local.add("m@zarnel.test", true);
        // Six codes, one more than the five failures that start a wait. If they counted, the sixth
        // would get the lock-out error, and so would the right code after them.
        for (const char* code : {"12345", "1234567", "12a456", "abcdef", "12345", "00000"})
            QCOMPARE(error_of(local.login("m@zarnel.test", kPassword, kNow, code)),
                     QStringLiteral("Wrong authenticator code"));
        const std::string right = zarnel::devserver::totp_now_code(secret, kNow);
        QVERIFY(local.login("m@zarnel.test", kPassword, kNow, right).value("ok", false));
    }

    // Guesses at e-mails no member has lock out alike, so the lock-out tells no one which
    // addresses are members'.
    void an_unknown_e_mail_locks_out_like_a_members() {
        LocalServer local;
        local.add("known@zarnel.test");
        // The sixth try is wrong too and gets the lock-out error in place of the password one. The
        // member's e-mail and the unknown one must give the same errors in the same order.
        for (const std::string email : {"known@zarnel.test", "nobody@zarnel.test"}) {
            for (int i = 0; i < 5; ++i)
                QCOMPARE(error_of(local.login(email, "Wrong1234", kNow)),
                         QStringLiteral("Wrong e-mail or password"));
            QCOMPARE(error_of(local.login(email, "Wrong1234", kNow)), lockout_error(30));
        }
        // Another account is not held up by them.
        local.add("third@zarnel.test");
        // The ten wrong passwords so far came from this same address, which stays below the twenty
        // that hold an address up.
        QVERIFY(local.login("third@zarnel.test", kPassword, kNow).value("ok", false));
    }

    // Twenty failures from one address, on as many e-mails, hold up the next account tried from
    // there, and not from elsewhere.
    void one_address_trying_many_accounts_waits() {
        LocalServer local;
        // Each e-mail fails once, far from the five that lock an account, so the wait below can
        // only come from the address.
        for (int i = 0; i < 20; ++i)
            local.login("many" + std::to_string(i) + "@zarnel.test", "Wrong1234", kNow, "",
                        "203.0.113.5");
        local.add("next@zarnel.test");
        QCOMPARE(error_of(local.login("next@zarnel.test", kPassword, kNow, "", "203.0.113.5")),
                 lockout_error(30));
        // The same account gets in from another address at the same moment, so the wait belongs to
        // the address and not to the account. The first address is let in again after its 30 s.
        QVERIFY(
            local.login("next@zarnel.test", kPassword, kNow, "", "203.0.113.6").value("ok", false));
        QVERIFY(local.login("next@zarnel.test", kPassword, kNow + 30, "", "203.0.113.5")
                    .value("ok", false));
    }

    // Tests reset the lock-out from the control interface: on its own, or with the scenario.
    void the_control_interface_resets_the_lock_out_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::newRow("lock-outs cleared") << "/control/lockouts/clear"
                                           << "{}";
        QTest::newRow("state reset") << "/control/state"
                                     << R"({"reset":true})";
    }
    void the_control_interface_resets_the_lock_out() {
        QFETCH(QString, path);
        QFETCH(QString, body);
        // The static counter gives each row its own e-mail, because the rows share one server
        // process.
        static int row = 0;
        const QString email = QStringLiteral("reset%1@zarnel.test").arg(++row);
        QVERIFY(server_.createAccount(email, kPassword).value("ok").toBool());
        for (int i = 0; i < 5; ++i)
            server_.api("login", {{"email", email}, {"password", "Wrong1234"}});
        const QJsonObject right{{"email", email}, {"password", kPassword}};
        // The real server runs on the real clock, so the seconds left may differ from run to run
        // and only the start of the message is compared.
        QVERIFY(server_.api("login", right)
                    .value("error")
                    .toString()
                    .startsWith("Too many wrong attempts"));
        QVERIFY(server_.control(path, QJsonDocument::fromJson(body.toUtf8()).object())
                    .value("ok")
                    .toBool());
        // The account itself has to outlast both kinds of reset, as the same e-mail and password
        // are used again.
        QVERIFY(server_.api("login", right).value("ok").toBool());
    }

    // ---------------------------------------------------------------- used codes

    // A code that was accepted is refused for the rest of its window; the next step's code
    // comes through, and no earlier step's code after a later one was used.
    void a_used_code_is_refused_within_its_window() {
        LocalServer local;
        const std::string secret = local.add("r@zarnel.test", true);
        const std::string code = zarnel::devserver::totp_now_code(secret, kNow);
        QVERIFY(local.login("r@zarnel.test", kPassword, kNow, code).value("ok", false));
        const QString used = QStringLiteral("This code was used already. Enter the next one");
        QCOMPARE(error_of(local.login("r@zarnel.test", kPassword, kNow + 10, code)), used);
        // One step later the old code is still within the window, which is why it is refused as
        // used and not as wrong.
        QCOMPARE(error_of(local.login("r@zarnel.test", kPassword, kNow + 30, code)), used);
        const std::string next = zarnel::devserver::totp_now_code(secret, kNow + 30);
        QVERIFY(local.login("r@zarnel.test", kPassword, kNow + 30, next).value("ok", false));
        // Used early, one step ahead: the code of the step between is stale now.
        const std::string ahead = zarnel::devserver::totp_now_code(secret, kNow + 90);
        // At kNow + 60 this is the code of the following step, which the window also accepts.
        // Using it puts the step of kNow + 60 itself behind the last used one, so that step's code
        // is refused although it was never sent.
        QVERIFY(local.login("r@zarnel.test", kPassword, kNow + 60, ahead).value("ok", false));
        const std::string between = zarnel::devserver::totp_now_code(secret, kNow + 60);
        QCOMPARE(error_of(local.login("r@zarnel.test", kPassword, kNow + 60, between)), used);
        // Used codes are not wrong guesses: the right next one still comes through.
        const std::string later = zarnel::devserver::totp_now_code(secret, kNow + 120);
        QVERIFY(local.login("r@zarnel.test", kPassword, kNow + 120, later).value("ok", false));
    }

    // Every action that takes a code shares the record of used ones.
    void a_code_used_by_one_action_is_refused_by_another() {
        LocalServer local;
        local.add("e@zarnel.test");
        // Taken before codes are turned on, so no secret is needed. The same session goes on to
        // turn them on and later tries to turn them off.
        const std::string token = local.token("e@zarnel.test");
        const std::string secret =
            local.call("totp_setup", json::object(), token, kNow).value("secret", "");
        const std::string code = zarnel::devserver::totp_now_code(secret, kNow);
        QVERIFY(local.call("totp_enable", {{"code", code}}, token, kNow).value("ok", false));
        const QString used = QStringLiteral("This code was used already. Enter the next one");
        QCOMPARE(error_of(local.login("e@zarnel.test", kPassword, kNow + 5, code)), used);
        const std::string next = zarnel::devserver::totp_now_code(secret, kNow + 30);
        QVERIFY(local.login("e@zarnel.test", kPassword, kNow + 30, next).value("ok", false));
        // kNow + 35 is in the same step as the sign-in before it. The refusal must also leave the
        // authenticator on, which the last check reads from the database.
        QCOMPARE(error_of(local.call("totp_disable", {{"password", kPassword}, {"code", next}},
                                     token, kNow + 35)),
                 used);
        QVERIFY(local.services.db.members.by_email("e@zarnel.test")->totp_on);
    }

    // The control interface's code stands for a fresh authenticator: asking again makes the
    // current code count once more, so tests may sign in twice within a step.
    void the_control_code_can_be_asked_for_again() {
        const QString email = QStringLiteral("ctlcode@zarnel.test");
        QVERIFY(server_.createAccount(email, kPassword, true).value("ok").toBool());
        const QString code = server_.totpCode(email);
        const QJsonObject fields{{"email", email}, {"password", kPassword}, {"code", code}};
        QVERIFY(server_.api("login", fields).value("ok").toBool());
        // This check has to come before the second totpCode() call, because asking again is what
        // lets the code count once more.
        QCOMPARE(server_.api("login", fields).value("error").toString(),
                 QStringLiteral("This code was used already. Enter the next one"));
        QJsonObject again = fields;
        again["code"] = server_.totpCode(email);
        QVERIFY(server_.api("login", again).value("ok").toBool());
    }

    // ---------------------------------------------------------------- hourly limits

    void complaints_are_limited_per_member_and_hour() {
        LocalServer local;
        local.add("c@zarnel.test");
        local.add("o@zarnel.test");
        const std::string token = local.token("c@zarnel.test");
        const json complaint = {{"subject", "S"}, {"message", "M"}};
        // The ten complaints are sent one second apart, at kNow to kNow + 9, so that they leave
        // the hour one at a time.
        for (int i = 0; i < 10; ++i)
            QVERIFY(local.call("ticket_create", complaint, token, kNow + i).value("ok", false));
        QCOMPARE(error_of(local.call("ticket_create", complaint, token, kNow + 10)),
                 QStringLiteral("You have sent many complaints this hour. Please wait before "
                                "sending another, or add to an open one"));
        // Ten and not eleven: the refused complaint was not stored.
        QCOMPARE(local.call("tickets", json::object(), token, kNow + 10)["tickets"].size(),
                 std::size_t(10));
        // Another member's limit is their own; an hour after the first, one more fits.
        QVERIFY(local.call("ticket_create", complaint, local.token("o@zarnel.test"), kNow + 10)
                    .value("ok", false));
        // The complaint of kNow is exactly 3600 s old and no longer counts. Nine remain, so this
        // one makes ten and the next in the same second is refused.
        QVERIFY(local.call("ticket_create", complaint, token, kNow + 3600).value("ok", false));
        QVERIFY(!local.call("ticket_create", complaint, token, kNow + 3600).value("ok", false));
    }

    void replies_are_limited_per_member_and_hour() {
        LocalServer local;
        local.add("p@zarnel.test");
        const std::string token = local.token("p@zarnel.test");
        const json id =
            local.call("ticket_create", {{"subject", "S"}, {"message", "M"}}, token, kNow)["id"];
        const json reply = {{"id", id}, {"message", "More"}};
        // The message that opened the complaint does not use up a reply, so all thirty go through.
        for (int i = 0; i < 30; ++i)
            QVERIFY(local.call("ticket_reply", reply, token, kNow + i).value("ok", false));
        // Support's answers are not the member's replies.
        QVERIFY(local.services.db.support.answer(id.get<std::int64_t>(), "A", false, kNow + 30) ==
                TicketChange::done);
        QCOMPARE(error_of(local.call("ticket_reply", reply, token, kNow + 30)),
                 QStringLiteral("You have sent many replies this hour. Please wait for support's "
                                "answer before writing again"));
        const json thread = local.call("ticket_view", {{"id", id}}, token, kNow + 30);
        // The opening message, thirty replies and one answer make 32. The refused reply left
        // nothing in the thread.
        QCOMPARE(thread["ticket"]["msgs"].size(), std::size_t(32));
        QVERIFY(local.call("ticket_reply", reply, token, kNow + 3600).value("ok", false));
    }

    // ---------------------------------------------------------------- bounded lists

    // More than the app's cap of a member's own records: the reply carries the newest, in their
    // order, and stays well under the cap.
    void long_lists_stay_well_under_the_reply_cap_data() {
        QTest::addColumn<QString>("list");
        QTest::newRow("700 complaints") << "tickets";
        QTest::newRow("a thread of 800 replies") << "thread";
        QTest::newRow("1000 notifications") << "notifs";
    }
    void long_lists_stay_well_under_the_reply_cap() {
        QFETCH(QString, list);
        LocalServer local;
        local.add("long@zarnel.test");
        const std::int64_t member = local.id_of("long@zarnel.test");
        const std::string token = local.token("long@zarnel.test");
        const std::string subject = repeated("ব", 120);
        // The letter takes three bytes in UTF-8, so a text is 12,000 bytes and a subject 360. Sent
        // whole, 699 complaints would come to 699 x 12,360 = 8,639,640 bytes, just over the cap.
        // The other two rows hold still more.
        const std::string text = repeated("ব", 4000);
        // The records are written straight to the database, as the hourly limits would stop the
        // same number sent through the API.
        auto& db = local.services.db;
        json reply;
        if (list == QLatin1String("tickets")) {
            for (int i = 0; i < 700; ++i)
                db.support.create(member, subject, i == 699 ? "newest" : text, kNow + i);
            reply = local.call("tickets", json::object(), token, kNow + 700);
            const json& tickets = reply["tickets"];
            QCOMPARE(tickets[0]["last"].get<std::string>(), std::string("newest"));
            // The records are a second apart, so no two times are equal and the strict comparison
            // is fair. Complaints come newest first.
            for (std::size_t i = 1; i < tickets.size(); ++i)
                QVERIFY(tickets[i]["updated"] < tickets[i - 1]["updated"]);
            // A lower bound, so that a reply cut down to almost nothing does not pass just by
            // being small.
            QVERIFY2(tickets.size() >= 100, std::to_string(tickets.size()).c_str());
        } else if (list == QLatin1String("thread")) {
            const auto id = db.support.create(member, "S", "first", kNow).id;
            // Starts at 1 because the opening message already has the time kNow. A thread reads
            // oldest first, so its newest message is looked for at the back.
            for (int i = 1; i <= 800; ++i)
                db.support.reply(member, id, i == 800 ? "newest" : text, kNow + i);
            reply = local.call("ticket_view", {{"id", id}}, token, kNow + 801);
            const json& msgs = reply["ticket"]["msgs"];
            QCOMPARE(msgs.back()["text"].get<std::string>(), std::string("newest"));
            for (std::size_t i = 1; i < msgs.size(); ++i)
                QVERIFY(msgs[i]["t"] > msgs[i - 1]["t"]);
            QVERIFY(msgs.size() >= 100);
        } else {
            for (int i = 0; i < 1000; ++i)
                db.notices.add(member, {0, subject, i == 999 ? "newest" : text, kNow + i, false});
            reply = local.call("notifs", json::object(), token, kNow + 1000);
            QCOMPARE(reply["notifs"][0]["body"].get<std::string>(), std::string("newest"));
            QVERIFY(reply["notifs"].size() >= 100);
            // Listing marks all the member's notifications read, even those left out of the reply
            // to keep it small.
            QCOMPARE(db.notices.unread(member), std::int64_t(0));
        }
        QVERIFY(reply.value("ok", false));
        // Measured on the serialized text in UTF-8 bytes, where the length in letters would give
        // about a third of the size.
        const std::size_t size = zarnel::devserver::to_json_text(reply).size();
        QVERIFY2(size < kReplyCap / 2, std::to_string(size).c_str());
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include that follows is
// required because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestDevserverDefences)
#include "test_devserver_defences.moc"
