// The profile and security actions of the local server: the picture, the mobile number and
// Telegram name, the transaction PIN, the password, freezing the account, authenticator codes,
// signing out every other device and the administrators' list of shared addresses.
// Authenticator codes and addresses run in-process with a chosen clock and chosen client
// addresses; the rest goes through the real binary, as the app meets it.
#include "accounts.h"
#include "api.h"
#include "crypto.h"
#include "in_process.h"
#include "sql.h"
#include "sql_file.h"
#include "support/devserver_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <ctime>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

using zarnel::devserver::json;
using zarnel::test::DevServer;
using zarnel::test::run_sql;

using zarnel::test::error_of;

namespace {

// Eight characters with an upper-case letter, a lower-case letter and a digit: the shortest length
// the password rule allows. LocalServer spells out the same text for its own accounts.
const QString kPassword = QStringLiteral("Good1234");
// 1800000000 is a multiple of 30, so this moment lies in step 60000000. Being in the middle, it
// stays in that step when up to 14 s are added.
constexpr std::int64_t kNow = 1'800'000'015; // 15 s into its 30 s step
const QString kBlocked = QStringLiteral("This account is blocked. Contact support to reopen it");

// RFC 6238 (TOTP, HMAC-SHA-1, 30 s steps, six digits) written out here, apart from the server's
// own code, over a base32 secret (RFC 4648, upper case, no padding).
std::string rfc6238(const std::string& secret, std::int64_t unix_seconds) {
    // The place of a character in this string is its five-bit value: A is 0, Z is 25, 2 is 26 and
    // 7 is 31.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::vector<unsigned char> key;
    // Holds the bits read so far, newest at the bottom. Old bits fall off the top of the unsigned
    // value without harm, since at most the lowest 12 (7 left over plus 5 new) are still needed.
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : secret) {
        // strchr also finds the terminating zero when asked for it, which would pass for value 32;
        // a zero byte is therefore sorted out first.
        const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
        // Lower case, spaces and "=" end here too, with an empty code. This decoder is strict on
        // purpose of its input: secrets come straight from the server.
        if (!at) return {};
        buffer = (buffer << 5) | std::uint32_t(at - kAlphabet);
        bits += 5;
        // A byte is taken as soon as eight bits are there. For "GE" (6 and 4) the buffer holds
        // 00110 00100; the top eight bits are 0x31, the character "1", and two bits wait for the
        // next letter.
        if (bits >= 8) {
            bits -= 8;
            key.push_back(static_cast<unsigned char>((buffer >> bits) & 0xff));
        }
    }
    unsigned char message[8];
    // The number of whole 30 s steps since 1970, so 59 s gives counter 1.
    std::uint64_t counter = std::uint64_t(unix_seconds) / 30;
    // HMAC takes the counter as eight bytes with the highest first, so the array is filled from
    // its end.
    for (int i = 7; i >= 0; --i) {
        message[i] = static_cast<unsigned char>(counter & 0xff);
        counter >>= 8;
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int mac_size = 0;
    if (!HMAC(EVP_sha1(), key.data(), int(key.size()), message, sizeof message, mac, &mac_size))
        return {};
    // The low four bits of the last MAC byte choose where to read. The offset is at most 15, so
    // the four bytes read end at index 18 at the latest, inside the 20 bytes of SHA-1.
    const unsigned offset = mac[mac_size - 1] & 0x0f;
    // Clearing the top bit leaves a 31-bit number, so signed and unsigned arithmetic agree on the
    // remainder.
    const std::uint32_t binary = (std::uint32_t(mac[offset] & 0x7f) << 24) |
                                 (std::uint32_t(mac[offset + 1]) << 16) |
                                 (std::uint32_t(mac[offset + 2]) << 8) | mac[offset + 3];
    char code[8];
    // The zero padding matters: at 1111111109 s the remainder is 81804 and the code has to be
    // "081804". Six digits and the terminator fit in the eight bytes.
    std::snprintf(code, sizeof code, "%06u", binary % 1000000);
    return code;
}

// The overload for replies that came over HTTP; replies from LocalServer go to the one in
// zarnel::test. A reply without an error gives an empty string.
QString error_of(const QJsonObject& reply) {
    return reply.value(QStringLiteral("error")).toString();
}

// One text column of the first row, or "" (read-only connection; the server's is in WAL mode).
QString query_text(const QString& path, const char* sql, const QString& argument) {
    sqlite3* db = nullptr;
    QString out;
    // Reading the file directly shows what was really stored, whatever the API says about it. A
    // failed open and a query without rows both give an empty string.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        // The statement lives in this inner block so that it is gone before sqlite3_close, which
        // refuses to close a connection that still has open statements.
        zarnel::devserver::Statement q(db, sql);
        q.bind(1, argument.toStdString());
        if (q.next()) out = QString::fromStdString(q.text(0));
    }
    // Called after a failed open as well, because sqlite3_open_v2 usually hands out a handle even
    // then; closing a null handle does nothing.
    sqlite3_close(db);
    return out;
}

// The server's own state in this process, so a test can choose the clock and the client address.
struct LocalServer : zarnel::test::InProcessServer {
    // Without an address nothing is recorded as seen; logins come from 192.0.2.1 unless told.
    json call(const std::string& action, json fields, const std::string& token, std::int64_t now,
              const std::string& ip = "") {
        // Every in-process request names the same device, replacing any `_d` the caller gave. The
        // admin_devices test expects this text back as `dev`.
        fields["_d"] = "Pixel 7 / Android 14";
        return InProcessServer::call(action, std::move(fields), token, now, ip);
    }
    // Creates the account at kNow, whatever clock the test uses afterwards, and returns its id, or
    // 0 if it was refused. The id can serve as the referrer of a later account.
    std::int64_t account(const std::string& email, bool admin = false, std::int64_t referrer = 0) {
        zarnel::devserver::AccountRequest request{email, "Good1234", false, "",
                                                  0,     referrer,   admin, ""};
        return zarnel::devserver::create_account(services.db, request, kNow).id.value_or(0);
    }
    // Returns the session token, or an empty string for any refusal, so a test can check emptiness
    // alone. To see the reason, as with "2fa", call "login" directly.
    std::string login(const std::string& email, std::int64_t now,
                      const std::string& ip = "192.0.2.1", const std::string& code = "") {
        json fields = {{"email", email}, {"password", "Good1234"}};
        // The field is left out entirely when there is no code, which is how a client that knows
        // nothing of authenticator codes signs in.
        if (!code.empty()) fields["code"] = code;
        return call("login", fields, "", now, ip).value("token", "");
    }
    // No address is passed on, so looking at the profile does not add to the sightings that
    // admin_devices counts.
    json user(const std::string& token, std::int64_t now = kNow) {
        return call("me", json::object(), token, now).value("user", json::object());
    }
};

// The group of `ip` in an admin_devices reply; null when absent.
json group_of(const json& reply, const std::string& ip) {
    for (const json& g : reply.value("ips", json::array()))
        if (g.value("ip", "") == ip) return g;
    // Null lets a test assert absence with is_null(). Calling value() on it throws, so
    // account_in() needs a group that was found.
    return nullptr;
}

json account_in(const json& group, const std::string& email) {
    for (const json& a : group.value("accounts", json::array()))
        if (a.value("email", "") == email) return a;
    return nullptr;
}

} // namespace

// All slots share one server process, while init() gives each of them its own member. Tests that
// need another clock, a chosen client address or a broken database start a LocalServer of their
// own, and the demo test starts its own process.
class TestDevserverProfile : public QObject {
    Q_OBJECT

    DevServer server_;
    // The member init() created for the running test, and below it that member's session token.
    // call() and stored() work on these unless a token is given.
    QString email_;
    QString token_;

    // An empty token stands for the current member's, so this helper cannot send a request without
    // one; tests that need that use server_.api() directly.
    QJsonObject call(const QString& action, QJsonObject fields = {}, const QString& token = {}) {
        fields[QStringLiteral("_t")] = token.isEmpty() ? token_ : token;
        return server_.api(action, fields);
    }
    // Gives an empty object when the session is refused, so comparing the e-mail in it also shows
    // whether a token still works.
    QJsonObject user(const QString& token = {}) {
        return call(QStringLiteral("me"), {}, token).value(QStringLiteral("user")).toObject();
    }
    QJsonObject login(const QString& email, const QString& password) {
        return server_.api(QStringLiteral("login"), {{"email", email}, {"password", password}});
    }
    // The column name is pasted into the SQL because SQLite can bind values but not names; pass
    // literals only. The result is text, so a flag reads as "0" or "1".
    QString stored(const char* column) {
        const std::string sql = std::string("SELECT ") + column + " FROM members WHERE email = ?1";
        return query_text(server_.stateDir() + QStringLiteral("/db.sqlite"), sql.c_str(), email_);
    }
    // A failing QVERIFY in here marks the test as failed but returns from this helper only, and
    // the calling test goes on.
    void set_avatars(const QJsonArray& avatars) {
        QVERIFY(server_.setState({{"cfg", QJsonObject{{"avatars", avatars}}}}));
    }

private slots:
    // The server is started once for the whole class. The control interface is switched on because
    // the tests use it to create administrators and sightings.
    void initTestCase() { QVERIFY(server_.start(/*control=*/true)); }

    // A fresh member, signed in, for every test.
    void init() {
        // Counts on through every test and every data row, so no address is used twice. Members
        // outlive resetBetweenTests(), and a repeated e-mail would collide.
        static int n = 0;
        // Drops the configuration an earlier test set, such as its avatars or app name, before the
        // new member is made.
        server_.resetBetweenTests();
        email_ = QStringLiteral("p%1@zarnel.test").arg(++n);
        QVERIFY(server_.createAccount(email_, kPassword).value("ok").toBool());
        token_ = login(email_, kPassword).value("token").toString();
        QVERIFY(!token_.isEmpty());
    }

    // The test's own RFC 6238 against the RFC's appendix B (SHA-1, T = 59 s), so the codes
    // below do not lean on the server's implementation.
    void test_code_matches_rfc6238() {
        // This is the base32 form of the key used in the RFC. Its 32 characters carry 160 bits, so
        // the decoder ends with no bits left over.
        const std::string secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"; // "12345678901234567890"
        QCOMPARE(QString::fromStdString(rfc6238(secret, 59)), QStringLiteral("287082"));
        // The leading zero makes this vector check the padding of the code as well.
        QCOMPARE(QString::fromStdString(rfc6238(secret, 1111111109)), QStringLiteral("081804"));
        QCOMPARE(QString::fromStdString(rfc6238(secret, 2000000000)), QStringLiteral("279037"));
    }

    // ---------------------------------------------------------------- avatar_set

    void avatar_is_one_of_the_configured() {
        // The three entries differ in kind: a text id, a numeric id, and one without a picture
        // address.
        set_avatars({QJsonObject{{"id", "a1"}, {"url", "/img/a1.png"}},
                     QJsonObject{{"id", 7}, {"url", "https://cdn.test/seven.png"}},
                     QJsonObject{{"id", "blank"}}});
        QVERIFY(call("avatar_set", {{"id", "a1"}}).value("ok").toBool());
        QJsonObject u = user();
        QCOMPARE(u.value("avatar_id").toString(), QStringLiteral("a1"));
        QCOMPARE(u.value("avatar").toString(), QStringLiteral("/img/a1.png"));
        // Ids are compared as text: a number in the list and the text of it name one avatar.
        QVERIFY(call("avatar_set", {{"id", "7"}}).value("ok").toBool());
        QCOMPARE(user().value("avatar").toString(), QStringLiteral("https://cdn.test/seven.png"));
        // The other way round works too: a number in the request is accepted, and the profile
        // gives it back as text.
        QVERIFY(call("avatar_set", {{"id", 7}}).value("ok").toBool());
        QCOMPARE(user().value("avatar_id").toString(), QStringLiteral("7"));
        // An entry without `url` can be chosen; the member then has an id but an empty picture
        // address.
        QVERIFY(call("avatar_set", {{"id", "blank"}}).value("ok").toBool());
        u = user();
        QCOMPARE(u.value("avatar_id").toString(), QStringLiteral("blank"));
        QCOMPARE(u.value("avatar").toString(), QString());
    }

    // There are two kinds of refusal. An id that is missing, empty or of an unusable type asks for
    // a choice, while a well-formed id that is not configured is called unavailable.
    void avatar_refusals_data() {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("error");
        QTest::newRow("no id") << QJsonObject{} << "Choose a picture";
        QTest::newRow("empty id") << QJsonObject{{"id", ""}} << "Choose a picture";
        QTest::newRow("id a list") << QJsonObject{{"id", QJsonArray{"a1"}}} << "Choose a picture";
        QTest::newRow("id true") << QJsonObject{{"id", true}} << "Choose a picture";
        // Whole numbers are fine as ids, as the 7 in the test above shows; a fraction is not.
        QTest::newRow("id a fraction") << QJsonObject{{"id", 7.5}} << "Choose a picture";
        QTest::newRow("unknown id") << QJsonObject{{"id", "a2"}} << "This picture is not available";
        QTest::newRow("id of another case")
            << QJsonObject{{"id", "A1"}} << "This picture is not available";
    }
    void avatar_refusals() {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, error);
        set_avatars({QJsonObject{{"id", "a1"}, {"url", "/img/a1.png"}}});
        QCOMPARE(error_of(call("avatar_set", fields)), error);
        // A fresh member has no picture, so empty values in the reply and in the table show that
        // the refused request wrote nothing.
        QCOMPARE(user().value("avatar_id").toString(), QString());
        QCOMPARE(stored("avatar"), QString());
    }

    void avatar_needs_a_configured_list() {
        // With no pictures configured there is no id that could match, so even a well-formed one
        // is refused.
        set_avatars({});
        QCOMPARE(error_of(call("avatar_set", {{"id", "1"}})),
                 QStringLiteral("This picture is not available"));
    }

    // ---------------------------------------------------------------- profile_update

    void phone_and_telegram_are_stored_trimmed() {
        // Spaces and tabs around the number go; those inside it stay as typed, as the "+880
        // 1712-345678" case below shows.
        QVERIFY(call("profile_update", {{"phone", "  01712345678 \t"}}).value("ok").toBool());
        QCOMPARE(user().value("phone").toString(), QStringLiteral("01712345678"));
        // Trimming has to come before the "@" is taken off, because the sign is the second
        // character here.
        QVERIFY(call("profile_update", {{"telegram", " @zarnel_fan "}}).value("ok").toBool());
        QJsonObject u = user();
        QCOMPARE(u.value("telegram").toString(), QStringLiteral("zarnel_fan")); // without "@"
        // Each request carries one of the two fields, and the other must keep its value.
        QCOMPARE(u.value("phone").toString(), QStringLiteral("01712345678"));
        QVERIFY(call("profile_update", {{"phone", "+880 1712-345678"}}).value("ok").toBool());
        QCOMPARE(user().value("phone").toString(), QStringLiteral("+880 1712-345678"));
        // An empty value clears the field, and only that one.
        QVERIFY(call("profile_update", {{"phone", "   "}}).value("ok").toBool());
        u = user();
        QCOMPARE(u.value("phone").toString(), QString());
        QCOMPARE(u.value("telegram").toString(), QStringLiteral("zarnel_fan"));
        // A lone "@" is empty once the sign is removed, so it clears the name and is not refused
        // as too short.
        QVERIFY(call("profile_update", {{"telegram", "@"}}).value("ok").toBool());
        QCOMPARE(user().value("telegram").toString(), QString());
    }

    // The rows fall into three groups: a wrong number of fields, a value that is not text, and
    // text that breaks the rule for its field. Each group has its own message.
    void profile_refusals_data() {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("error");
        const QString one = QStringLiteral("Send exactly one of phone or telegram");
        const QString bad_phone =
            QStringLiteral("Enter a mobile number of 6-15 digits, optionally starting with +");
        const QString bad_tg =
            QStringLiteral("A Telegram username has 5-32 letters, digits or underscores");
        QTest::newRow("neither") << QJsonObject{} << one;
        QTest::newRow("both") << QJsonObject{{"phone", "01712345678"}, {"telegram", "zarnel"}}
                              << one;
        QTest::newRow("phone a number")
            << QJsonObject{{"phone", 1712345678}} << "The mobile number must be text";
        // A null counts as a field that was sent, with the wrong type. It is neither "nothing
        // sent" nor a way to clear the number.
        QTest::newRow("phone null")
            << QJsonObject{{"phone", QJsonValue::Null}} << "The mobile number must be text";
        QTest::newRow("telegram a list")
            << QJsonObject{{"telegram", QJsonArray{}}} << "The Telegram username must be text";
        QTest::newRow("phone letters") << QJsonObject{{"phone", "01712abc678"}} << bad_phone;
        QTest::newRow("phone five digits") << QJsonObject{{"phone", "01712"}} << bad_phone;
        QTest::newRow("phone 16 digits") << QJsonObject{{"phone", QString(16, '1')}} << bad_phone;
        // The 15 digits are within the limit and every separator stands alone, so it is the total
        // length of 21 characters that gets this one refused.
        QTest::newRow("phone 21 characters")
            << QJsonObject{{"phone", "+88 017 1234 5678 9-0"}} << bad_phone;
        QTest::newRow("phone plus alone") << QJsonObject{{"phone", "+"}} << bad_phone;
        QTest::newRow("phone plus inside") << QJsonObject{{"phone", "0171+2345678"}} << bad_phone;
        // Eleven digits would be enough; the fault is two separators in a row. The next row has
        // one at the end, with no digit after it.
        QTest::newRow("phone two dashes") << QJsonObject{{"phone", "017--12345678"}} << bad_phone;
        QTest::newRow("phone ends in a dash")
            << QJsonObject{{"phone", "01712345678-"}} << bad_phone;
        // A line break is no separator, although spaces between digits are allowed.
        QTest::newRow("phone newline") << QJsonObject{{"phone", "0171\n2345678"}} << bad_phone;
        // The "@" is not counted, which leaves four characters, one below the minimum.
        QTest::newRow("telegram four") << QJsonObject{{"telegram", "@abcd"}} << bad_tg;
        QTest::newRow("telegram 33") << QJsonObject{{"telegram", QString(33, 'a')}} << bad_tg;
        QTest::newRow("telegram space") << QJsonObject{{"telegram", "zarnel fan"}} << bad_tg;
        QTest::newRow("telegram dash") << QJsonObject{{"telegram", "zarnel-fan"}} << bad_tg;
        // Just one "@" is removed; the second stays in the name and is not an allowed character.
        QTest::newRow("telegram two @") << QJsonObject{{"telegram", "@@zarnel"}} << bad_tg;
        // Letters means the ASCII ones, so the umlaut is refused although the length is fine.
        QTest::newRow("telegram non-ASCII") << QJsonObject{{"telegram", "zärnelfan"}} << bad_tg;
    }
    void profile_refusals() {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, error);
        // Both fields are filled beforehand, so the checks at the end would notice a refused
        // request that cleared or overwrote either of them.
        QVERIFY(call("profile_update", {{"phone", "01812345678"}}).value("ok").toBool());
        QVERIFY(call("profile_update", {{"telegram", "before_tg"}}).value("ok").toBool());
        const QJsonObject reply = call("profile_update", fields);
        QVERIFY(!reply.value("ok").toBool());
        QCOMPARE(error_of(reply), error);
        const QJsonObject u = user();
        QCOMPARE(u.value("phone").toString(), QStringLiteral("01812345678"));
        QCOMPARE(u.value("telegram").toString(), QStringLiteral("before_tg"));
    }

    // ---------------------------------------------------------------- set_pin

    void first_pin_then_a_change_with_the_old_one() {
        // A new member has no PIN, and this flag is how the app learns whether to ask for an old
        // one.
        QVERIFY(!user().value("pin_set").toBool());
        // No PIN yet: `old` is empty (and anything in it is not asked for).
        QVERIFY(call("set_pin", {{"old", ""}, {"new", "2468"}}).value("ok").toBool());
        QVERIFY(user().value("pin_set").toBool());
        const QString first_hash = stored("pin_hash");
        // The PIN is stored in the same record format as a password, with the scheme name in
        // front, so verify_password() can check it.
        QVERIFY(first_hash.startsWith(QStringLiteral("pbkdf2-sha256$")));
        QVERIFY(!first_hash.contains(QStringLiteral("2468")));

        // A wrong old PIN and an empty one get different messages, and neither may touch the
        // stored record.
        QCOMPARE(error_of(call("set_pin", {{"old", "1111"}, {"new", "135790"}})),
                 QStringLiteral("Wrong PIN"));
        QCOMPARE(error_of(call("set_pin", {{"old", ""}, {"new", "135790"}})),
                 QStringLiteral("Enter your current PIN"));
        // Every hash gets a new salt, so equal text means the record was not written again, not
        // even with the same PIN.
        QCOMPARE(stored("pin_hash"), first_hash);
        QVERIFY(call("set_pin", {{"old", "2468"}, {"new", "135790"}}).value("ok").toBool());
        // The new PIN is the one wallets ask for.
        const QJsonObject wallet{
            {"type", "bkash"}, {"name", "Mine"}, {"address", "01712345678"}, {"pin", "2468"}};
        QCOMPARE(error_of(call("wallet_add", wallet)), QStringLiteral("Wrong PIN"));
        // A copy that differs in the PIN alone, so the refusal before and the success now can have
        // no other cause.
        QJsonObject with_new = wallet;
        with_new["pin"] = "135790";
        QVERIFY(call("wallet_add", with_new).value("ok").toBool());
    }

    void pin_refusals_data() {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("error");
        // The rows with this message carry the right old PIN, which leaves the new one as the sole
        // reason for the refusal.
        const QString rule = QStringLiteral("The PIN must be 4-6 digits");
        QTest::newRow("three digits") << QJsonObject{{"old", "2468"}, {"new", "123"}} << rule;
        QTest::newRow("seven digits") << QJsonObject{{"old", "2468"}, {"new", "1234567"}} << rule;
        QTest::newRow("letters") << QJsonObject{{"old", "2468"}, {"new", "12a4"}} << rule;
        // A PIN is not trimmed, unlike the phone number and the Telegram name.
        QTest::newRow("padded") << QJsonObject{{"old", "2468"}, {"new", " 1234"}} << rule;
        QTest::newRow("empty") << QJsonObject{{"old", "2468"}, {"new", ""}} << rule;
        QTest::newRow("missing") << QJsonObject{{"old", "2468"}} << rule;
        // The number 1234 has four digits but is not text, and only text is accepted.
        QTest::newRow("a number") << QJsonObject{{"old", "2468"}, {"new", 1234}} << rule;
        QTest::newRow("wrong old") << QJsonObject{{"old", "2469"}, {"new", "1234"}} << "Wrong PIN";
        // An old PIN sent as a number counts as not given, so the message asks for it and does not
        // call it wrong.
        QTest::newRow("old a number")
            << QJsonObject{{"old", 2468}, {"new", "1234"}} << "Enter your current PIN";
        QTest::newRow("no old") << QJsonObject{{"new", "1234"}} << "Enter your current PIN";
    }
    void pin_refusals() {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, error);
        // Sets the PIN that the rows name as `old`; without it there would be no current PIN to
        // ask for.
        QVERIFY(call("set_pin", {{"old", ""}, {"new", "2468"}}).value("ok").toBool());
        const QString before = stored("pin_hash");
        QCOMPARE(error_of(call("set_pin", fields)), error);
        QCOMPARE(stored("pin_hash"), before);
        // Beyond the unchanged text, this shows that the record still belongs to the PIN set at
        // the start.
        QVERIFY(zarnel::devserver::verify_password("2468", before.toStdString()));
    }

    void a_bad_first_pin_sets_nothing() {
        QCOMPARE(error_of(call("set_pin", {{"old", ""}, {"new", "12"}})),
                 QStringLiteral("The PIN must be 4-6 digits"));
        // The flag and the column are both checked: a refused first PIN must leave the member
        // without one, not with an empty or partial record.
        QVERIFY(!user().value("pin_set").toBool());
        QCOMPARE(stored("pin_hash"), QString());
    }

    // ---------------------------------------------------------------- change_password

    void password_change_keeps_the_session() {
        // A second session of the same member. Changing the password ends neither of the two,
        // whereas freezing and logout_all do end the old ones.
        const QString other_device = login(email_, kPassword).value("token").toString();
        QVERIFY(call("change_password", {{"old", kPassword}, {"new", "Fresh5678"}})
                    .value("ok")
                    .toBool());
        QVERIFY(user().value("email").toString() == email_); // this token still works
        QVERIFY(user(other_device).value("email").toString() == email_);
        // The old password must stop working at once, and it gets the same message as any wrong
        // one.
        QCOMPARE(error_of(login(email_, kPassword)), QStringLiteral("Wrong e-mail or password"));
        QVERIFY(login(email_, QStringLiteral("Fresh5678")).value("ok").toBool());
        QVERIFY(stored("password_hash").startsWith(QStringLiteral("pbkdf2-sha256$")));
    }

    void password_refusals_data() {
        QTest::addColumn<QString>("old_password");
        QTest::addColumn<QString>("new_password");
        QTest::addColumn<QString>("error");
        const QString rule = QStringLiteral(
            "The password must be 8-20 characters long and contain an upper-case letter, a "
            "lower-case letter and a digit");
        // The rows check three things in turn: the old password, the rule for the new one, and
        // that the two differ.
        QTest::newRow("wrong old") << "Good12345"
                                   << "Fresh5678"
                                   << "The current password is wrong";
        QTest::newRow("no old") << ""
                                << "Fresh5678"
                                << "Enter your current password";
        QTest::newRow("seven characters") << kPassword << "Fresh56" << rule;
        // Nine characters and twelve more make 21, one above the limit. The "+" binds tighter than
        // "<<", so the text is joined before it goes into the row.
        QTest::newRow("21 characters") << kPassword << "Fresh5678" + QString(12, 'x') << rule;
        QTest::newRow("no upper case") << kPassword << "fresh5678" << rule;
        QTest::newRow("no lower case") << kPassword << "FRESH5678" << rule;
        QTest::newRow("no digit") << kPassword << "FreshFresh" << rule;
        QTest::newRow("empty") << kPassword << "" << rule;
        // This password meets the rule, so it gets past that check and is refused just for being
        // the current one.
        QTest::newRow("the same") << kPassword << kPassword
                                  << "The new password must differ from the current one";
    }
    void password_refusals() {
        QFETCH(QString, old_password);
        QFETCH(QString, new_password);
        QFETCH(QString, error);
        const QString before = stored("password_hash");
        QCOMPARE(error_of(call("change_password", {{"old", old_password}, {"new", new_password}})),
                 error);
        // The salt makes each hash unique, so an equal record means that nothing was written.
        QCOMPARE(stored("password_hash"), before);
        QVERIFY(login(email_, kPassword).value("ok").toBool());
    }

    // ---------------------------------------------------------------- account_freeze

    void freezing_ends_sessions_and_sign_in() {
        const QString other_device = login(email_, kPassword).value("token").toString();
        // Registers a push token so that the count of zero further down shows a removal and not an
        // empty table.
        QVERIFY(call("push_reg", {{"token", "push-token-1"}}).value("ok").toBool());
        QCOMPARE(error_of(call("account_freeze", {{"password", "Wrong1234"}})),
                 QStringLiteral("Wrong password"));
        QCOMPARE(error_of(call("account_freeze", {{"password", ""}})),
                 QStringLiteral("Enter your password"));
        QCOMPARE(error_of(call("account_freeze", {})), QStringLiteral("Enter your password"));
        // Three refused attempts have gone by; the flag must still be 0 and the session alive
        // before the real freeze starts.
        QCOMPARE(stored("frozen"), QStringLiteral("0"));
        QVERIFY(user().value("email").toString() == email_); // still signed in

        QVERIFY(call("account_freeze", {{"password", kPassword}}).value("ok").toBool());
        QCOMPARE(stored("frozen"), QStringLiteral("1"));
        // Both sessions are tried, the one that sent the request and the other device, as freezing
        // has to end them all.
        QCOMPARE(error_of(call("me")), QStringLiteral("auth"));
        QCOMPARE(error_of(call("me", {}, other_device)), QStringLiteral("auth"));
        // The member can no longer sign in to be asked, so the rows left over are counted in the
        // database itself.
        QCOMPARE(query_text(server_.stateDir() + "/db.sqlite",
                            "SELECT COUNT(*) FROM sessions s JOIN members m ON m.id = s.member_id "
                            "WHERE m.email = ?1",
                            email_),
                 QStringLiteral("0"));
        QCOMPARE(query_text(server_.stateDir() + "/db.sqlite",
                            "SELECT COUNT(*) FROM push_tokens p JOIN members m ON "
                            "m.id = p.member_id WHERE m.email = ?1",
                            email_),
                 QStringLiteral("0"));
        // Signing in is refused with its own message, but only after the right password.
        QCOMPARE(error_of(login(email_, kPassword)), kBlocked);
        // With a wrong password the reply is the ordinary one, so it does not tell that the
        // account is frozen.
        QCOMPARE(error_of(login(email_, QStringLiteral("Wrong1234"))),
                 QStringLiteral("Wrong e-mail or password"));
        QVERIFY(!login(email_, kPassword).contains(QStringLiteral("token")));
    }

    // ---------------------------------------------------------------- logout_all

    void logout_all_keeps_only_the_new_token() {
        // Together with the one from init() the member now has three sessions, and all three must
        // end.
        const QString other = login(email_, kPassword).value("token").toString();
        const QString third = login(email_, kPassword).value("token").toString();
        const QJsonObject reply = call("logout_all", {{"_d", "Pixel 7 / Android 14"}});
        QVERIFY(reply.value("ok").toBool());
        const QString fresh = reply.value("token").toString();
        // A session token is 32 random bytes written as 64 hex characters.
        QCOMPARE(fresh.size(), 64);
        QVERIFY(fresh != token_);
        QVERIFY(user(fresh).value("email").toString() == email_);
        for (const QString& old : {token_, other, third})
            QCOMPARE(error_of(call("me", {}, old)), QStringLiteral("auth"));
        // An ended token cannot be used to get a new one either.
        QCOMPARE(error_of(call("logout_all", {}, token_)), QStringLiteral("auth"));
        // One row is left, the new session. Refused requests alone would not show whether the old
        // rows were really deleted.
        QCOMPARE(query_text(server_.stateDir() + "/db.sqlite",
                            "SELECT COUNT(*) FROM sessions s JOIN members m ON m.id = s.member_id "
                            "WHERE m.email = ?1",
                            email_),
                 QStringLiteral("1"));
        // The new token can do it again.
        const QString again = call("logout_all", {}, fresh).value("token").toString();
        QVERIFY(!again.isEmpty());
        QCOMPARE(error_of(call("me", {}, fresh)), QStringLiteral("auth"));
        QVERIFY(user(again).value("email").toString() == email_);
    }

    // ---------------------------------------------------------------- sessions

    void every_new_action_needs_a_session_data() {
        // The action name is also the row name, so a failure says at once which action answered
        // without a session.
        QTest::addColumn<QString>("action");
        for (const char* a :
             {"avatar_set", "profile_update", "set_pin", "change_password", "account_freeze",
              "totp_setup", "totp_enable", "totp_disable", "logout_all", "admin_devices"})
            QTest::newRow(a) << a;
    }
    void every_new_action_needs_a_session() {
        QFETCH(QString, action);
        QCOMPARE(error_of(call(action, {{"id", "1"}, {"password", kPassword}}, "not-a-token")),
                 QStringLiteral("auth"));
        // Without a token and without any other field the answer is still "auth", so the session
        // is checked before the fields. set_pin, for one, does not get as far as its PIN rule.
        QCOMPARE(error_of(server_.api(action, {})), QStringLiteral("auth"));
    }

    // ---------------------------------------------------------------- authenticator codes

    // The whole road through the real binary and its clock: the code is worked out here from
    // the secret the server hands out.
    void totp_setup_and_enable_over_the_wire() {
        const QJsonObject setup = call("totp_setup");
        QVERIFY(setup.value("ok").toBool());
        const QString secret = setup.value("secret").toString();
        QCOMPARE(secret.size(), 32);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z2-7]{32}$")).match(secret).hasMatch());
        QVERIFY(!user().value("totp").toBool()); // pending until enabled
        // Here the server uses the real clock, so the code must be made for the present moment. If
        // a new step begins before the request arrives, the code is one step late and still
        // accepted.
        const QString code =
            QString::fromStdString(rfc6238(secret.toStdString(), std::time(nullptr)));
        QVERIFY(call("totp_enable", {{"code", code}}).value("ok").toBool());
        QVERIFY(user().value("totp").toBool());
        // The password is right, so this error means just that a code is wanted too.
        QCOMPARE(error_of(login(email_, kPassword)), QStringLiteral("2fa"));
        // The control interface gives codes of the secret now in use.
        QCOMPARE(server_.totpCode(email_).size(), 6);
    }

    void enrolment_uri_has_the_key_uri_format() {
        // The name has a space and a colon on purpose. A plain colon separates the issuer from the
        // account in this format, so the one in the name has to be sent as %3A.
        QVERIFY(server_.setState(
            {{"pub", QJsonObject{{"brand", QJsonObject{{"app_name", "Zar Nel:Test"}}}}}}));
        const QJsonObject setup = call("totp_setup");
        const QString secret = setup.value("secret").toString();
        const QString uri = setup.value("uri").toString();
        QCOMPARE(uri, QStringLiteral("otpauth://totp/Zar%20Nel%3ATest:") + email_ + "?secret=" +
                          secret + "&issuer=Zar%20Nel%3ATest&algorithm=SHA1&digits=6&period=30");
        // The reset takes back the configured name but keeps the member and the session, so the
        // same token now gets the default issuer.
        server_.resetBetweenTests();
        const QString plain = call("totp_setup").value("uri").toString();
        QVERIFY(plain.startsWith(QStringLiteral("otpauth://totp/Zarnel:") + email_ + "?secret="));
        // Each setup makes a new secret.
        QVERIFY(!plain.contains(secret));
    }

    // These are the limits that verify_window checks on the bare function, this time through the
    // action and with codes made by the test's own routine.
    void totp_enable_window_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("two steps early") << -2 << false;
        QTest::newRow("one step early") << -1 << true;
        QTest::newRow("this step") << 0 << true;
        QTest::newRow("one step late") << 1 << true;
        QTest::newRow("two steps late") << 2 << false;
    }
    void totp_enable_window() {
        QFETCH(int, steps);
        QFETCH(bool, accepted);
        LocalServer local;
        local.account("w@zarnel.test");
        const std::string token = local.login("w@zarnel.test", kNow);
        const json setup = local.call("totp_setup", json::object(), token, kNow);
        const std::string secret = setup.value("secret", "");
        // Whole steps keep the code 15 s into its step: steps = 1 gives 1800000045 in step
        // 60000001, and steps = -2 gives 1799999955 in step 59999998.
        const std::string code = rfc6238(secret, kNow + steps * 30);
        const json reply = local.call("totp_enable", {{"code", code}}, token, kNow);
        QCOMPARE(reply.value("ok", false), accepted);
        if (!accepted) QCOMPARE(error_of(reply), QStringLiteral("Wrong authenticator code"));
        // The reply is not enough: the profile must show codes as on after an accepted code, and
        // as off after a refused one.
        QCOMPARE(local.user(token).value("totp", false), accepted);
    }

    void totp_setup_enable_disable() {
        LocalServer local;
        local.account("t@zarnel.test");
        const std::string token = local.login("t@zarnel.test", kNow);
        // The actions have a fixed order, setup, then enable, then disable. These two calls come
        // too early and each gets a message naming what is missing.
        QCOMPARE(error_of(local.call("totp_enable", {{"code", "123456"}}, token, kNow)),
                 QStringLiteral("Generate a secret key first"));
        QCOMPARE(error_of(local.call("totp_disable", {{"password", "Good1234"}}, token, kNow)),
                 QStringLiteral("Authenticator codes are not on"));

        const std::string first =
            local.call("totp_setup", json::object(), token, kNow).value("secret", "");
        // Asking again before enabling is allowed and replaces the pending secret, so the key from
        // the first call is worthless from here on.
        const std::string secret =
            local.call("totp_setup", json::object(), token, kNow).value("secret", "");
        QCOMPARE(first.size(), std::size_t{32});
        QVERIFY(first != secret);
        // A pending secret is not yet asked for at sign-in.
        QVERIFY(!local.login("t@zarnel.test", kNow).empty());
        QCOMPARE(error_of(local.call("totp_enable", {{"code", rfc6238(first, kNow)}}, token, kNow)),
                 QStringLiteral("Wrong authenticator code")); // replaced by the second setup
        for (const char* bad : {"", "12345", "1234567", "12345a"}) {
            const json reply = local.call("totp_enable", {{"code", bad}}, token, kNow);
            // The default is true, so a reply without an `ok` field fails the check and cannot
            // pass for a refusal. The same trick is used in later checks.
            QVERIFY(!reply.value("ok", true));
            QVERIFY(!error_of(reply).isEmpty());
        }
        QVERIFY(!local.user(token).value("totp", true));

        const std::string code = rfc6238(secret, kNow);
        // Spaces around the code are accepted here, although totp_verify() itself refuses a padded
        // one.
        QVERIFY(local.call("totp_enable", {{"code", " " + code + " "}}, token, kNow)
                    .value("ok", false));
        QVERIFY(local.user(token).value("totp", false));
        // Once codes are on, neither a new setup nor a second enable is possible; they have to be
        // disabled first.
        QCOMPARE(error_of(local.call("totp_setup", json::object(), token, kNow)),
                 QStringLiteral("Authenticator codes are already on"));
        QCOMPARE(error_of(local.call("totp_enable", {{"code", code}}, token, kNow)),
                 QStringLiteral("Authenticator codes are already on"));
        // Sign-in now takes a code of this secret.
        const json no_code = local.call(
            "login", {{"email", "t@zarnel.test"}, {"password", "Good1234"}}, "", kNow + 60);
        QCOMPARE(error_of(no_code), QStringLiteral("2fa"));
        // The code that enabled the secret is two steps old at kNow + 60 and outside the window,
        // so a new one is worked out for that moment.
        QVERIFY(!local.login("t@zarnel.test", kNow + 60, "192.0.2.1", rfc6238(secret, kNow + 60))
                     .empty());

        // Ten steps after enabling, so the code made for kNow is far outside the window and can
        // stand for an outdated one.
        const std::int64_t later = kNow + 300;
        const std::string later_code = rfc6238(secret, later);
        // The password is looked at first, so even a right code does not help without it. The
        // calls that follow correct one thing at a time: password missing, password wrong, code
        // missing, code outdated.
        QCOMPARE(error_of(local.call("totp_disable", {{"code", later_code}}, token, later)),
                 QStringLiteral("Enter your password"));
        QCOMPARE(
            error_of(local.call("totp_disable", {{"password", "Good12345"}, {"code", later_code}},
                                token, later)),
            QStringLiteral("Wrong password"));
        QCOMPARE(error_of(local.call("totp_disable", {{"password", "Good1234"}}, token, later)),
                 QStringLiteral("Enter the 6-digit code"));
        QCOMPARE(error_of(local.call("totp_disable",
                                     {{"password", "Good1234"}, {"code", rfc6238(secret, kNow)}},
                                     token, later)),
                 QStringLiteral("Wrong authenticator code")); // ten steps old
        QVERIFY(local.user(token, later).value("totp", false));
        // The same code was sent along with two refused requests above. It still works, so a
        // refusal over the password does not use a code up.
        QVERIFY(local
                    .call("totp_disable", {{"password", "Good1234"}, {"code", later_code}}, token,
                          later)
                    .value("ok", false));
        QVERIFY(!local.user(token, later).value("totp", true));
        QVERIFY(!local.login("t@zarnel.test", later).empty()); // no code asked for
        // Reads the row itself, because the profile flag would not show a pending secret left
        // behind.
        const auto member = local.services.db.members.by_email("t@zarnel.test");
        QVERIFY(member && member->totp_secret.empty() && member->totp_pending.empty());
    }

    // ---------------------------------------------------------------- admin_devices

    void admin_devices_groups_the_addresses_of_the_admin() {
        // Four accounts: an administrator seen at two addresses, a member who shares one of them,
        // a member seen elsewhere, and one who never signed in. Their numbers and times decide the
        // counts checked below.
        LocalServer local;
        const std::int64_t admin = local.account("boss@zarnel.test", /*admin=*/true);
        // The administrator is this account's referrer, which the list should report as
        // `ref_email`.
        const std::int64_t anna = local.account("anna@zarnel.test", false, admin);
        local.account("bob@zarnel.test");
        local.account("never@zarnel.test"); // never seen
        const std::string anna_token = local.login("anna@zarnel.test", kNow, "203.0.113.7");
        QVERIFY(local
                    .call("wallet_add",
                          {{"type", "bkash"},
                           {"name", "Mine"},
                           {"address", "01712345678"},
                           {"pin", "1234"}},
                          anna_token, kNow)
                    .value("ok", false));
        local.login("bob@zarnel.test", kNow + 5, "192.0.2.9");
        // The older sign-in, from an address nobody else uses. Its token is kept because it later
        // sends the request for the list.
        const std::string old_token = local.login("boss@zarnel.test", kNow + 10, "198.51.100.1");
        const std::string token = local.login("boss@zarnel.test", kNow + 20, "203.0.113.7");
        // The second sighting at the shared address, ten seconds after the sign-in there. It sets
        // both `times_here` = 2 and `last_seen` = kNow + 30.
        local.call("me", json::object(), token, kNow + 30, "203.0.113.7");

        // Members that are no administrators get an error that does not sign them out.
        const json refused = local.call("admin_devices", json::object(), anna_token, kNow + 40);
        QVERIFY(!refused.value("ok", true));
        QCOMPARE(error_of(refused), QStringLiteral("This list is for administrators only"));
        QVERIFY(local.call("me", json::object(), anna_token, kNow + 40).value("ok", false));

        // The empty address keeps this request out of the sightings, so asking for the list does
        // not change what it reports.
        const json reply = local.call("admin_devices", json::object(), old_token, kNow + 50, "");
        QVERIFY(reply.value("ok", false));
        // Three of the four accounts were seen at some address, so `tracked` leaves out the one
        // that never signed in while `total` includes it.
        QCOMPARE(reply.value("tracked", 0), 3);
        QCOMPARE(reply.value("total", 0), 4);
        QCOMPARE(reply.value("self", json()).dump(), std::to_string(admin));
        const json ips = reply.value("ips", json::array());
        QCOMPARE(ips.size(), std::size_t{2}); // the admin's own addresses, latest first
        QCOMPARE(ips[0].value("ip", ""), std::string("203.0.113.7"));
        QCOMPARE(ips[1].value("ip", ""), std::string("198.51.100.1"));
        // Bob was seen, but at an address the administrator never used, so his group is not in the
        // list.
        QVERIFY(group_of(reply, "192.0.2.9").is_null());

        const json shared = group_of(reply, "203.0.113.7");
        QCOMPARE(shared.value("count", 0), 2);
        QCOMPARE(shared["accounts"].size(), std::size_t{2});
        QCOMPARE(shared["accounts"][0].value("email", ""), std::string("boss@zarnel.test"));
        const json boss = account_in(shared, "boss@zarnel.test");
        QCOMPARE(boss.value("times_here", 0), 2); // a sign-in and an app start
        QCOMPARE(boss.value("last_ip", ""), std::string("203.0.113.7"));
        QCOMPARE(boss.value("last_seen", std::int64_t{0}), kNow + 30);
        QCOMPARE(boss.value("dev", ""), std::string("Pixel 7 / Android 14"));
        const json a = account_in(shared, "anna@zarnel.test");
        QCOMPARE(a.value("id", std::int64_t{0}), anna);
        QCOMPARE(a.value("ref_email", ""), std::string("boss@zarnel.test"));
        // Only her sign-in carried an address. Her later calls, the refused one among them, had
        // none and do not count.
        QCOMPARE(a.value("times_here", 0), 1);
        // The default of -1 tells a missing field from a real count of zero; the true defaults on
        // the next two lines serve the same end.
        QCOMPARE(a.value("orders", -1), 0);
        QCOMPARE(a.value("banned", true), false);
        QCOMPARE(a.value("frozen", true), false);
        QVERIFY(a.value("created", std::int64_t{0}) > 0);
        QVERIFY(a.contains("reg_ip") && a["reg_ip"].is_string());
        QVERIFY(a["balance"].is_number());
        // The exact text shows that a wallet appears with its address and type and nothing else:
        // the name "Mine" is left out. The keys come in alphabetical order.
        QCOMPARE(a["wallets"].dump(), std::string(R"([{"address":"01712345678","type":"bkash"}])"));
        QCOMPARE(group_of(reply, "198.51.100.1").value("count", 0), 1);

        // A frozen account stays in the list, marked.
        QVERIFY(local.call("account_freeze", {{"password", "Good1234"}}, anna_token, kNow + 60)
                    .value("ok", false));
        // The freeze ended her sessions, but the sightings remain, which is why the shared group
        // can still be read from the administrator's side.
        const json after = local.call("admin_devices", json::object(), token, kNow + 70);
        QCOMPARE(
            account_in(group_of(after, "203.0.113.7"), "anna@zarnel.test").value("frozen", false),
            true);
    }

    void registering_records_the_address() {
        LocalServer local;
        const json reg =
            local.call("register", {{"email", "new@zarnel.test"}, {"password", "Good1234"}}, "",
                       kNow, "198.51.100.77");
        QVERIFY(reg.value("ok", false));
        const auto member = local.services.db.members.by_email("new@zarnel.test");
        QVERIFY(member);
        QCOMPARE(member->reg_ip, std::string("198.51.100.77"));
        // Makes the new member an administrator directly in the database. The token from the
        // registration is used afterwards, so the right is looked up at each request and not fixed
        // at sign-in.
        local.services.db.members.set_admin(member->id, true);
        // The group exists although the member never called "login": registering counts as being
        // seen at that address.
        const json reply =
            local.call("admin_devices", json::object(), reg.value("token", ""), kNow + 1, "");
        QCOMPARE(
            account_in(group_of(reply, "198.51.100.77"), "new@zarnel.test").value("reg_ip", ""),
            std::string("198.51.100.77"));
    }

    // Through the real binary the address is the client's own; loopback clients may come from
    // any 127.x address.
    void admin_devices_over_the_wire() {
        const QJsonObject admin = server_.control(
            "/control/account",
            {{"email", "root@zarnel.test"}, {"password", kPassword}, {"admin", true}});
        QVERIFY(admin.value("ok").toBool());
        const QString token = login("root@zarnel.test", kPassword).value("token").toString();
        QVERIFY(user(token).value("is_admin").toBool());
        QVERIFY(!user().value("is_admin").toBool());
        const QJsonObject refused = call("admin_devices");
        QVERIFY(!refused.value("ok").toBool());
        // The app treats "auth" as a lost session, so the refusal must carry some other message.
        QVERIFY(error_of(refused) != QStringLiteral("auth") && !error_of(refused).isEmpty());

        QVERIFY(server_
                    .control("/control/sighting", {{"email", email_},
                                                   {"ip", "203.0.113.50"},
                                                   {"device", "Galaxy A54 / Android 14"},
                                                   {"times", 3}})
                    .value("ok")
                    .toBool());
        // Puts the administrator at the same address as the member. Without this the address would
        // not be in the list, which covers the administrator's own addresses only.
        QVERIFY(server_
                    .control("/control/sighting",
                             {{"email", "root@zarnel.test"}, {"ip", "203.0.113.50"}, {"t", 1000}})
                    .value("ok")
                    .toBool());
        // A sighting without an address is refused.
        QVERIFY(!server_.control("/control/sighting", {{"email", email_}}).value("ok").toBool());

        // A second loopback address as the client's source.
        httplib::SSLClient other("127.0.0.1", server_.port());
        other.set_ca_cert_path(server_.caFile().toStdString());
        other.enable_server_certificate_verification(true);
        other.set_interface("127.0.0.2");
        const auto res = other.Post(
            "/api/?a=me", QJsonDocument(QJsonObject{{"_t", token_}}).toJson().toStdString(),
            "application/json");
        const bool second_address = res && res->status == 200;

        const QJsonObject reply = call("admin_devices", {}, token);
        QVERIFY(reply.value("ok").toBool());
        QCOMPARE(reply.value("self").toVariant().toString(),
                 admin.value("id").toVariant().toString());
        // The server is shared, and members of other tests are still in its database, so just
        // lower bounds can be checked here.
        QVERIFY(reply.value("tracked").toInt() >= 2);
        QVERIFY(reply.value("total").toInt() >= reply.value("tracked").toInt());
        QJsonObject local_group, shared_group;
        for (const QJsonValue& g : reply.value("ips").toArray()) {
            if (g["ip"] == QStringLiteral("127.0.0.1")) local_group = g.toObject();
            if (g["ip"] == QStringLiteral("203.0.113.50")) shared_group = g.toObject();
        }
        QVERIFY(local_group.value("count").toInt() >= 2); // every test's member came from here
        // An exact count is possible for this group, as the two control calls above are the sole
        // source of its sightings.
        QCOMPARE(shared_group.value("count").toInt(), 2);
        QJsonObject mine;
        for (const QJsonValue& a : shared_group.value("accounts").toArray())
            if (a["email"] == email_) mine = a.toObject();
        QCOMPARE(mine.value("times_here").toInt(), 3);
        // These fields must be text even when there is nothing to tell, as with a member who has
        // no referrer.
        for (const char* key : {"dev", "reg_ip", "last_ip", "ref_email", "email"})
            QVERIFY2(mine.value(key).isString(), key);
        if (second_address) {
            QCOMPARE(query_text(server_.stateDir() + "/db.sqlite",
                                "SELECT COUNT(*) FROM sightings s JOIN members m ON "
                                "m.id = s.member_id WHERE m.email = ?1 AND s.ip = '127.0.0.2'",
                                email_),
                     QStringLiteral("1"));
        } else {
            // A warning keeps the gap visible in the log while the rest of the test still counts.
            qWarning("no second loopback address as a source here; its check is left out");
        }
    }

    // ---------------------------------------------------------------- nothing half-written

    // A write that fails inside the freeze leaves the account as it was, sessions and all.
    void a_failed_freeze_changes_nothing() {
        LocalServer local;
        local.account("f@zarnel.test");
        const std::string token = local.login("f@zarnel.test", kNow);
        const std::string other = local.login("f@zarnel.test", kNow);
        // The push token is needed for the failure: the trigger below runs once per deleted row,
        // so with an empty table the delete would succeed.
        QVERIFY(local.call("push_reg", {{"token", "push-1"}}, token, kNow).value("ok", false));
        // Makes any delete from push_tokens fail and with it that step of the freeze. run_sql
        // returns an error text, empty when all went well.
        QCOMPARE(run_sql(local.db_path(), "CREATE TRIGGER keep_push BEFORE DELETE ON push_tokens "
                                          "BEGIN SELECT RAISE(ABORT, 'test'); END;"),
                 QString());
        const json reply = local.call("account_freeze", {{"password", "Good1234"}}, token, kNow);
        QVERIFY(!reply.value("ok", true));
        QVERIFY(!error_of(reply).isEmpty());
        // The flag, this session and the other one must all be as before, so the steps of the
        // freeze take effect together or not at all.
        QVERIFY(!local.services.db.members.by_email("f@zarnel.test")->frozen);
        QVERIFY(local.call("me", json::object(), token, kNow).value("ok", false));
        QVERIFY(local.call("me", json::object(), other, kNow).value("ok", false));

        // With the trigger gone the very same request succeeds, so nothing else stood in its way
        // and the failed attempt left no trace that blocks a second one.
        QCOMPARE(run_sql(local.db_path(), "DROP TRIGGER keep_push;"), QString());
        QVERIFY(local.call("account_freeze", {{"password", "Good1234"}}, token, kNow)
                    .value("ok", false));
        QCOMPARE(error_of(local.call(
                     "login", {{"email", "f@zarnel.test"}, {"password", "Good1234"}}, "", kNow)),
                 kBlocked);
    }

    // A new session that cannot be stored leaves every old one in place.
    void a_failed_logout_all_changes_nothing() {
        LocalServer local;
        local.account("l@zarnel.test");
        const std::string token = local.login("l@zarnel.test", kNow);
        const std::string other = local.login("l@zarnel.test", kNow);
        // Makes storing any new session fail. Both sign-ins have to come before this, since they
        // store sessions as well.
        QCOMPARE(run_sql(local.db_path(), "CREATE TRIGGER no_session BEFORE INSERT ON sessions "
                                          "BEGIN SELECT RAISE(ABORT, 'test'); END;"),
                 QString());
        const json reply = local.call("logout_all", json::object(), token, kNow);
        QVERIFY(!reply.value("ok", true));
        // The session was valid and still is, so "auth" would wrongly send the member back to the
        // sign-in screen.
        QVERIFY(error_of(reply) != QStringLiteral("auth"));
        QVERIFY(!reply.contains("token"));
        QVERIFY(local.call("me", json::object(), token, kNow).value("ok", false));
        QVERIFY(local.call("me", json::object(), other, kNow).value("ok", false));
        // Both rows are still there and no third one was added.
        QCOMPARE(local.services.db.sessions.count(
                     local.services.db.members.by_email("l@zarnel.test")->id),
                 std::int64_t{2});
    }

    // ---------------------------------------------------------------- stored state

    // A state folder from before these actions gets the new columns and keeps its members.
    void an_older_database_is_brought_up_to_date() {
        // Declared before `db`, so it is destroyed after it: the database is closed by the time
        // the folder is removed.
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/db.sqlite");
        QFile fixture(QStringLiteral(ZARNEL_SCHEMAS_DIR "/version2.sql"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        // Builds the old database from the script first, so that db.open() meets an existing file
        // and has to upgrade it.
        QCOMPARE(run_sql(path, fixture.readAll().constData()), QString());
        zarnel::devserver::Db db;
        std::string error;
        QVERIFY2(db.open(path.toStdString(), error), error.c_str());
        const auto old = db.members.by_email("old@zarnel.test");
        QVERIFY(old);
        QCOMPARE(old->phone, std::string("01712345678"));
        // Members from the old file have no values for the newer columns, which must read as
        // unset: not frozen, not banned, no pending secret, no address.
        QVERIFY(!old->frozen && !old->banned && old->totp_pending.empty() && old->reg_ip.empty());
        // Writes to the upgraded tables as well, since reading defaults alone would not show that
        // the new columns and the sightings table can be used.
        QVERIFY(db.members.freeze(old->id));
        QVERIFY(db.members.by_email("old@zarnel.test")->frozen);
        QVERIFY(db.sessions.record_sighting(old->id, "192.0.2.5", "", kNow));
        QCOMPARE(query_text(path, "PRAGMA user_version", {}), QStringLiteral("9"));
    }

    // ---------------------------------------------------------------- demo

    void demo_has_an_admin_shared_addresses_and_avatars() {
        DevServer demo;
        // Started without the control interface, so everything checked here comes from the demo
        // data and the ordinary API.
        QVERIFY(demo.start(/*control=*/false, /*demo=*/true));
        const QString token =
            demo.api("login", {{"email", "admin@zarnel.test"}, {"password", "Admin1234"}})
                .value("token")
                .toString();
        QVERIFY(!token.isEmpty());
        const QJsonObject me = demo.api("me", {{"_t", token}});
        const QJsonObject u = me.value("user").toObject();
        QVERIFY(u.value("is_admin").toBool());
        QCOMPARE(u.value("avatar_id").toString(), QStringLiteral("1"));
        const QJsonArray avatars = me.value("cfg").toObject().value("avatars").toArray();
        QCOMPARE(avatars.size(), 6);
        // The profile's picture address is looked up from the configured list; id 1 is its first
        // entry.
        QCOMPARE(u.value("avatar").toString(), avatars[0].toObject().value("url").toString());

        // The pictures are site files.
        httplib::SSLClient client("127.0.0.1", demo.port());
        client.set_ca_cert_path(demo.caFile().toStdString());
        client.enable_server_certificate_verification(true);
        for (const QJsonValue& a : avatars) {
            // The addresses in the list are paths on this same server, so they can be fetched as
            // they stand.
            const auto res = client.Get(a["url"].toString().toStdString());
            QVERIFY(res);
            QCOMPARE(res->status, 200);
            QCOMPARE(QString::fromStdString(res->get_header_value("Content-Type")),
                     QStringLiteral("image/png"));
            // rfind with position 0 looks at the start only. The eight bytes are the PNG
            // signature, so a wrong file served under the right content type is noticed.
            QVERIFY(res->body.rfind("\x89PNG\r\n\x1a\n", 0) == 0);
        }
        // The id is sent just as it stands in the list, whether it is text or a number; both are
        // accepted.
        QVERIFY(
            demo.api("avatar_set", {{"_t", token}, {"id", avatars[3]["id"]}}).value("ok").toBool());

        const QJsonObject devices = demo.api("admin_devices", {{"_t", token}});
        QVERIFY(devices.value("ok").toBool());
        QJsonObject shared;
        for (const QJsonValue& g : devices.value("ips").toArray())
            if (g["ip"] == QStringLiteral("203.0.113.7")) shared = g.toObject();
        QCOMPARE(shared.value("count").toInt(), 4);
        QMap<QString, QJsonObject> by_email;
        for (const QJsonValue& a : shared.value("accounts").toArray())
            by_email[a["email"].toString()] = a.toObject();
        // Keyed by e-mail, duplicates would fold into one entry, so four entries mean four
        // different accounts.
        QCOMPARE(by_email.size(), 4);
        QVERIFY(by_email["shared1@zarnel.test"].value("frozen").toBool());
        QVERIFY(by_email["shared2@zarnel.test"].value("banned").toBool());
        QCOMPARE(by_email["shared1@zarnel.test"].value("ref_email").toString(),
                 QStringLiteral("demo@zarnel.test"));
        QCOMPARE(by_email["demo@zarnel.test"].value("wallets").toArray().size(), 2);
        QVERIFY(by_email["demo@zarnel.test"].value("orders").toInt() >= 2);
        QCOMPARE(demo.api("login", {{"email", "shared1@zarnel.test"}, {"password", "Shared1234"}})
                     .value("error")
                     .toString(),
                 kBlocked);
        // A banned account gets a message of its own, different from the one for a frozen account.
        QCOMPARE(demo.api("login", {{"email", "shared2@zarnel.test"}, {"password", "Shared1234"}})
                     .value("error")
                     .toString(),
                 QStringLiteral("This account has been banned"));
        // The ordinary demo member is no administrator.
        const QString plain =
            demo.api("login", {{"email", "demo@zarnel.test"}, {"password", "Demo1234"}})
                .value("token")
                .toString();
        QVERIFY(!demo.api("admin_devices", {{"_t", plain}}).value("ok").toBool());

        // A restart seeds nothing twice.
        QVERIFY(demo.restart());
        // Signs in once more and compares with the list from before the restart. If the demo data
        // were added again, the group would exceed 4 or the total would grow.
        const QJsonObject again = demo.api(
            "admin_devices",
            {{"_t", demo.api("login", {{"email", "admin@zarnel.test"}, {"password", "Admin1234"}})
                        .value("token")
                        .toString()}});
        for (const QJsonValue& g : again.value("ips").toArray())
            if (g["ip"] == QStringLiteral("203.0.113.7")) QCOMPARE(g["count"].toInt(), 4);
        QCOMPARE(again.value("total").toInt(), devices.value("total").toInt());
    }
};

QTEST_GUILESS_MAIN(TestDevserverProfile)
#include "test_devserver_profile.moc"
