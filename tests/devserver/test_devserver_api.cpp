// The server's API and control interface, through the real process.
#include "certs.h"
#include "crypto.h"
#include "request_body.h"
#include "sql.h"
#include "support/devserver_process.h"
#include "support/peak_memory.h"
#include "totp.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <ctime>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using zarnel::test::DevServer;

namespace {

// Has an upper-case letter, a lower-case letter and a digit in 8 characters, the shortest length
// that registration takes.
const QString kPassword = QStringLiteral("Good1234");

// The fields are taken by value, so the caller's object stays as it is and the same fields can be
// sent again under another token.
QJsonObject with_token(QJsonObject fields, const QString& token) {
    fields[QStringLiteral("_t")] = token;
    return fields;
}

QJsonObject credentials(const QString& email, const QString& password) {
    return {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
}

// Gives an empty string when the reply has no error, so a test can compare one expected text for
// both success and failure.
QString error_of(const QJsonObject& reply) {
    return reply.value(QStringLiteral("error")).toString();
}

// Qt keeps JSON numbers as doubles here, so a whole number is recognised by surviving the trip
// through qint64: 5.0 passes, 2.5 becomes 2 and fails.
bool is_integer(const QJsonValue& v) {
    return v.isDouble() && v.toDouble() == qint64(v.toDouble());
}

// Reads one text column of the server's database (it is open in WAL mode, so reading while
// the server runs is safe).
QStringList query_texts(const QString& state_dir, const char* sql, const QString& argument) {
    // Opened read only, so a mistaken statement in a test cannot alter the running server's data.
    // A database that does not open gives an empty list.
    sqlite3* db = nullptr;
    QStringList out;
    const QByteArray path = (state_dir + QStringLiteral("/db.sqlite")).toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The statement lives in this inner block so that it is gone before sqlite3_close, which
        // refuses to close a connection that still has unfinalized statements.
        zarnel::devserver::Statement q(db, sql);
        q.bind(1, argument.toStdString());
        while (q.next())
            out << QString::fromStdString(q.text(0));
    }
    sqlite3_close(db);
    return out;
}

// The local addresses on which something listens on `port`, from /proc (hex, as the kernel
// writes them).
QStringList listening_addresses(const QString& table, int port) {
    QFile file(table);
    QStringList addresses;
    // A table that cannot be opened counts as no listeners; a kernel without IPv6, for one, has no
    // tcp6 table.
    if (!file.open(QIODevice::ReadOnly)) return addresses;
    // The kernel writes ports as four upper-case hex digits, so port 8443 is looked for as 20FB.
    const QString port_hex = QStringLiteral("%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    // Skips the line of column titles.
    file.readLine();
    while (!file.atEnd()) {
        const QStringList cols =
            QString::fromLatin1(file.readLine()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Column 1 is the local address and port, column 3 the socket state, where 0A is LISTEN.
        // Without the state check, the server's established connections, which share its local
        // port, would be listed too.
        if (cols.size() > 3 && cols[3] == QLatin1String("0A") &&
            cols[1].endsWith(QLatin1Char(':') + port_hex))
            addresses << cols[1].section(QLatin1Char(':'), 0, 0);
    }
    return addresses;
}

// Tries a bare TCP connection without TLS, which is enough to tell whether anything accepts at
// that address. The socket is closed on either outcome.
bool tcp_connects(const char* address, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &sa.sin_addr);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return connected;
}

using zarnel::devserver::kMaxRequestBody;

constexpr std::size_t kHugeBody = 50'000'000;
// 20 MiB in kibibytes. The huge body is about 48,800 KiB, so a server that gathered it whole would
// grow by more than twice this bound.
constexpr qint64 kMemoryGrowthBoundKb = 20 * 1024;
// Taken from the server's own constant, so a rewording there does not break these tests.
const QString kTooLarge = QString::fromLatin1(zarnel::devserver::kBodyTooLarge);
const std::string kBoundary = "zarnel-part";

// A JSON object of exactly `size` bytes, white space inside braces, so it parses to {} and keeps
// the request log small.
std::string empty_object_of_size(std::size_t size) {
    // Needs a size of at least 2 for the braces; a smaller one would wrap around in the
    // subtraction. A size of 10 gives eight spaces between them.
    return "{" + std::string(size - 2, ' ') + "}";
}

// Frames a body as HTTP/1.1 chunks: each piece follows its length in hex. A body of 70,000 bytes
// becomes chunks announced as 10000 (65,536) and 1170 (4,464), then the closing chunk.
std::string chunked_encoding(const std::string& body) {
    constexpr std::size_t kPiece = 64 * 1024;
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += kPiece) {
        const std::size_t n = std::min(kPiece, body.size() - at);
        char size_line[32];
        std::snprintf(size_line, sizeof size_line, "%zx\r\n", n);
        out += size_line + body.substr(at, n) + "\r\n";
    }
    // A chunk of length zero ends the body; without it the server would go on waiting for more.
    return out + "0\r\n\r\n";
}

// Builds a form with a single part. The content must not contain the boundary line, which holds
// for the blank JSON objects sent through it.
std::string multipart_with(const std::string& content) {
    return "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"body\"\r\n\r\n" +
           content + "\r\n--" + kBoundary + "--\r\n";
}

// The client verifies the server against the CA file that this server wrote. The long timeouts
// leave room for the bodies of 50 MB.
std::unique_ptr<httplib::SSLClient> client_of(const DevServer& server) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", server.port());
    client->set_ca_cert_path(server.caFile().toStdString());
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(120);
    client->set_write_timeout(120);
    return client;
}

// `body` in 64 KiB chunks without a length, as a streaming client sends it.
httplib::ContentProviderWithoutLength pieces_of(const std::string& body) {
    // The body is captured by reference, so the string must live until the request has been sent.
    // Each call gets the number of bytes already written as `offset` and sends the next piece.
    return [&body](std::size_t offset, httplib::DataSink& sink) {
        const std::size_t n = std::min<std::size_t>(64 * 1024, body.size() - offset);
        // Nothing is left once the offset reaches the end of the body. Calling done then closes
        // the chunked stream; an empty body gets here on the first call.
        if (n == 0)
            sink.done();
        else
            sink.write(body.data() + offset, n);
        return true;
    };
}

// `framing`: "length" (Content-Length), "chunked", "gzip" (compressed, with the compressed
// length) or "multipart" (`body` as the one part of a chunked form).
httplib::Result send_body(const DevServer& server, const QByteArray& method,
                          const std::string& path, const std::string& body,
                          const QString& framing) {
    auto client = client_of(server);
    if (method == "PRI") {
        // The client streams only POST, PUT and PATCH; this framing is written by hand.
        httplib::Request req;
        req.method = "PRI";
        req.path = path;
        req.set_header("Transfer-Encoding", "chunked");
        // The string is sent as it stands, so the chunk framing named in the header has to be in
        // it already.
        req.body = chunked_encoding(body);
        return client->send(req);
    }
    // The method is looked at before the framing, so a PUT goes out chunked whatever `framing`
    // says.
    if (method == "PUT") return client->Put(path, pieces_of(body), "application/json");
    // With compression on, control falls through to the plain Post at the end, which compresses
    // the whole body and sends the compressed length.
    if (framing == "gzip") client->set_compress(true);
    if (framing == "chunked") return client->Post(path, pieces_of(body), "application/json");
    if (framing == "multipart") {
        // Kept in a named local because pieces_of refers to it while the request runs.
        const std::string form = multipart_with(body);
        return client->Post(path, pieces_of(form), "multipart/form-data; boundary=" + kBoundary);
    }
    return client->Post(path, body, "application/json");
}

} // namespace

// Nearly all tests share one server process and its database, and Qt runs the slots in the order
// they are declared. Accounts stay from test to test, so each test registers addresses of its own;
// scenario overrides are reset before each row. Tests that need other start options, or a memory
// reading of their own, start a separate DevServer.
class TestDevserverApi : public QObject {
    Q_OBJECT

    DevServer server_;
    DevServer hiding_secrets_; // started without --log-secrets, by the first test that needs it
    // Filled in by initTestCase, since the server makes the code up; the tests of invites depend
    // on it.
    QString referrer_invite_;
    QString referrer_email_ = QStringLiteral("referrer@zarnel.test");

    // Returns an empty token on failure and prints the reply. A QVERIFY in a helper would return
    // from the helper alone, so the failure is left to show in the calling test.
    QString register_member(const QString& email, const QString& invite = {}) {
        QJsonObject fields = credentials(email, kPassword);
        fields[QStringLiteral("invite")] = invite;
        const QJsonObject reply = server_.api(QStringLiteral("register"), fields);
        if (!reply.value(QStringLiteral("ok")).toBool()) qWarning() << "register failed" << reply;
        return reply.value(QStringLiteral("token")).toString();
    }

    // Gives an empty string when the sign-in is refused, also when the server asks for an
    // authenticator code, so callers test the token for emptiness.
    QString sign_in(const QString& email, const QString& password = kPassword) {
        return server_.api(QStringLiteral("login"), credentials(email, password))
            .value(QStringLiteral("token"))
            .toString();
    }

    QJsonObject me(const QString& token) {
        return server_.api(QStringLiteral("me"), with_token({}, token));
    }

    QJsonObject user_of(const QString& token) {
        return me(token).value(QStringLiteral("user")).toObject();
    }

private slots:
    void initTestCase() {
        // The server shuts some connections while a request is still being sent; the write that
        // then fails must not end this process.
        std::signal(SIGPIPE, SIG_IGN);
        QVERIFY(server_.start(/*control=*/true));
        // The referrer must exist before any other test: the rows for a taken address, the invite
        // rows and several control requests rely on this account.
        const QString token = register_member(referrer_email_);
        QVERIFY(!token.isEmpty());
        referrer_invite_ = user_of(token).value("invite").toString();
        QCOMPARE(referrer_invite_.size(), 8);
    }

    // Qt calls this before every test function and every data row. The reset takes back overrides
    // of the state, such as those of `pub`, `cfg` and `update`, and leaves accounts and sessions
    // alone.
    void init() { QVERIFY(server_.setState({{"reset", true}})); }

    void register_rules_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("invite"); // "@ref" stands for the referrer's code
        QTest::addColumn<QString>("error");  // empty: registration succeeds
        const QString bad_email = QStringLiteral("valid e-mail");
        const QString bad_password = QStringLiteral("8-20 characters");
        const QString taken = QStringLiteral("already registered");
        const QString bad_invite = QStringLiteral("Invalid invite code");

        QTest::newRow("plain") << "r1@zarnel.test"
                               << "Abcdefg1"
                               << ""
                               << "";
        QTest::newRow("spaces around e-mail") << " r2@zarnel.test "
                                              << "Abcdefg1"
                                              << ""
                                              << "";
        // Exactly the upper limit: ten letters, nine digits and one more letter make 20. The row
        // with 21 characters adds one letter to it.
        QTest::newRow("20 characters") << "r3@zarnel.test"
                                       << "Abcdefghij123456789X"
                                       << ""
                                       << "";
        // 3 plain and 17 two-byte characters make 20 characters but 37 bytes in UTF-8, so a limit
        // counted in bytes would refuse this password.
        QTest::newRow("multibyte counted as characters")
            << "r4@zarnel.test" << QString("Aa1") + QString(17, QChar(0x00e4)) << ""
            << "";
        QTest::newRow("with invite") << "r5@zarnel.test"
                                     << "Abcdefg1"
                                     << "@ref"
                                     << "";
        // People retype invite codes by hand, so the server has to match one in lower case with
        // spaces around it.
        QTest::newRow("invite lower case, spaces") << "r6@zarnel.test"
                                                   << "Abcdefg1"
                                                   << " @ref_lower "
                                                   << "";

        QTest::newRow("empty e-mail") << ""
                                      << "Abcdefg1"
                                      << "" << bad_email;
        QTest::newRow("no @") << "plain.zarnel.test"
                              << "Abcdefg1"
                              << "" << bad_email;
        // A domain without a dot is refused, although such a name can exist on a local network.
        QTest::newRow("no domain dot") << "a@localhost"
                                       << "Abcdefg1"
                                       << "" << bad_email;
        QTest::newRow("no local part") << "@zarnel.test"
                                       << "Abcdefg1"
                                       << "" << bad_email;
        QTest::newRow("two @") << "a@b@zarnel.test"
                               << "Abcdefg1"
                               << "" << bad_email;
        QTest::newRow("inner space") << "a b@zarnel.test"
                                     << "Abcdefg1"
                                     << "" << bad_email;
        QTest::newRow("empty label") << "a@zarnel..test"
                                     << "Abcdefg1"
                                     << "" << bad_email;
        QTest::newRow("trailing dot") << "a@zarnel.test."
                                      << "Abcdefg1"
                                      << "" << bad_email;

        // Has upper case, lower case and a digit, so its length of 7 is the one rule it breaks.
        // The three rows for missing character classes have 8 characters for the same reason.
        QTest::newRow("7 characters") << "p1@zarnel.test"
                                      << "Abcde12"
                                      << "" << bad_password;
        QTest::newRow("21 characters") << "p2@zarnel.test"
                                       << "Abcdefghij123456789XY"
                                       << "" << bad_password;
        // One character more than the accepted multibyte row: 3 + 18 = 21.
        QTest::newRow("21 multibyte")
            << "p3@zarnel.test" << QString("Aa1") + QString(18, QChar(0x00e4)) << ""
            << bad_password;
        QTest::newRow("no upper case") << "p4@zarnel.test"
                                       << "abcdefg1"
                                       << "" << bad_password;
        QTest::newRow("no lower case") << "p5@zarnel.test"
                                       << "ABCDEFG1"
                                       << "" << bad_password;
        QTest::newRow("no digit") << "p6@zarnel.test"
                                  << "Abcdefgh"
                                  << "" << bad_password;
        QTest::newRow("empty password") << "p7@zarnel.test"
                                        << ""
                                        << "" << bad_password;

        QTest::newRow("e-mail taken") << "referrer@zarnel.test"
                                      << "Abcdefg1"
                                      << "" << taken;
        // Addresses are compared without regard to case, otherwise one mailbox could hold two
        // accounts.
        QTest::newRow("e-mail taken, other case") << "Referrer@Zarnel.TEST"
                                                  << "Abcdefg1"
                                                  << "" << taken;
        // Has the length and the characters of a real code, so it is refused for belonging to
        // nobody and not for its form.
        QTest::newRow("unknown invite") << "i1@zarnel.test"
                                        << "Abcdefg1"
                                        << "ZZZZ9999" << bad_invite;
    }
    void register_rules() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, invite);
        QFETCH(QString, error);
        // The longer placeholder goes first because "@ref" is its beginning. In the other order "
        // @ref_lower " would turn into the code followed by "_lower".
        invite.replace(QStringLiteral("@ref_lower"), referrer_invite_.toLower());
        invite.replace(QStringLiteral("@ref"), referrer_invite_);
        QJsonObject fields = credentials(email, password);
        fields[QStringLiteral("invite")] = invite;
        const QJsonObject reply = server_.api(QStringLiteral("register"), fields);
        if (!error.isEmpty()) {
            QCOMPARE(reply.value("ok").toBool(), false);
            // The rows hold a fragment of the message, so its wording can change around that
            // fragment.
            QVERIFY2(error_of(reply).contains(error), qPrintable(error_of(reply)));
            QVERIFY(!reply.contains("token"));
            return;
        }
        QVERIFY2(reply.value("ok").toBool(), qPrintable(error_of(reply)));
        const QJsonObject user = user_of(reply.value("token").toString());
        QCOMPARE(user.value("email").toString(), email.trimmed());
        // The configured sign-up bonus of 5, credited alike with and without an invite.
        QCOMPARE(user.value("balance").toDouble(), 5.0);
        QCOMPARE(user.value("referrer").toString(), invite.isEmpty() ? QString() : referrer_email_);
        // Signing in with the trimmed address shows that the address was stored without its spaces
        // and that the password was stored as typed, multibyte characters included.
        QVERIFY(!sign_in(email.trimmed(), password).isEmpty());
    }

    void register_credits_the_configured_bonus_data() {
        QTest::addColumn<QJsonValue>("bonus");
        QTest::addColumn<double>("balance");
        QTest::newRow("2.5") << QJsonValue(2.5) << 2.5;
        QTest::newRow("zero") << QJsonValue(0) << 0.0;
        // A null override takes the setting out of the configuration; registration must then
        // credit nothing instead of falling back to the default of 5.
        QTest::newRow("removed") << QJsonValue(QJsonValue::Null) << 0.0;
    }
    void register_credits_the_configured_bonus() {
        QFETCH(QJsonValue, bonus);
        QFETCH(double, balance);
        QVERIFY(server_.setState({{"pub", QJsonObject{{"signup_bonus", bonus}}}}));
        const QString email = QStringLiteral("bonus-%1@zarnel.test").arg(QTest::currentDataTag());
        QJsonObject fields = credentials(email, kPassword);
        const QJsonObject reply = server_.api(QStringLiteral("register"), fields);
        QVERIFY(reply.value("ok").toBool());
        QCOMPARE(reply.value("bonus").toDouble(), balance);
        QCOMPARE(user_of(reply.value("token").toString()).value("balance").toDouble(), balance);
        const QStringList types = query_texts(
            server_.stateDir(),
            "SELECT type FROM ledger WHERE member_id = (SELECT id FROM members WHERE email = ?1)",
            email);
        // A bonus above zero leaves one ledger entry of type "adjust". A bonus of zero must leave
        // no entry, not one with an amount of zero.
        QCOMPARE(types, balance > 0 ? QStringList{"adjust"} : QStringList{});
    }

    void login_cases_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code"); // "@now" / "@wrong": a current / wrong code
        QTest::addColumn<QString>("error");
        const QString wrong = QStringLiteral("Wrong e-mail or password");
        QTest::newRow("right") << "login@zarnel.test"
                               << "Login1234"
                               << ""
                               << "";
        QTest::newRow("e-mail in other case") << "LOGIN@zarnel.test"
                                              << "Login1234"
                                              << ""
                                              << "";
        QTest::newRow("wrong password") << "login@zarnel.test"
                                        << "Login12345"
                                        << "" << wrong;
        QTest::newRow("password case matters") << "login@zarnel.test"
                                               << "login1234"
                                               << "" << wrong;
        QTest::newRow("unknown e-mail") << "nobody@zarnel.test"
                                        << "Login1234"
                                        << "" << wrong;
        // An account without an authenticator signs in whatever stands in the code field, so an
        // app may send the field regardless.
        QTest::newRow("code ignored without 2fa") << "login@zarnel.test"
                                                  << "Login1234"
                                                  << "@wrong"
                                                  << "";
        // The error "2fa" is a fixed word and not a sentence: it says that the password was right
        // and a code is wanted.
        QTest::newRow("2fa, no code") << "totp@zarnel.test"
                                      << "Totp1234"
                                      << ""
                                      << "2fa";
        QTest::newRow("2fa, wrong code") << "totp@zarnel.test"
                                         << "Totp1234"
                                         << "@wrong"
                                         << "Wrong authenticator code";
        QTest::newRow("2fa, right code") << "totp@zarnel.test"
                                         << "Totp1234"
                                         << "@now"
                                         << "";
        // The password is judged before the code, so a valid code with a wrong password gets the
        // same answer as a plain wrong password.
        QTest::newRow("2fa, wrong password first") << "totp@zarnel.test"
                                                   << "Totp12345"
                                                   << "@now" << wrong;
    }
    void login_cases() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, error);
        // A static initialiser runs once, on the first row. Creating the accounts again for each
        // row would fail, since the addresses would be taken by then.
        static const bool created =
            server_.createAccount("login@zarnel.test", "Login1234").value("ok").toBool() &&
            server_.createAccount("totp@zarnel.test", "Totp1234", true).value("ok").toBool();
        QVERIFY(created);
        QJsonObject fields = credentials(email, password);
        if (code == QLatin1String("@now")) fields["code"] = server_.totpCode("totp@zarnel.test");
        if (code == QLatin1String("@wrong")) {
            const QString now = server_.totpCode("totp@zarnel.test");
            // Moves the current code by half the range, so the result differs from it for every
            // value: 123456 becomes 623456 and 700001 becomes 200001. Padding keeps six digits, as
            // 500042 becomes 000042.
            fields["code"] =
                QStringLiteral("%1").arg((now.toInt() + 500000) % 1000000, 6, 10, QLatin1Char('0'));
        }
        const QJsonObject reply = server_.api(QStringLiteral("login"), fields);
        QCOMPARE(error_of(reply), error);
        QCOMPARE(reply.value("ok").toBool(), error.isEmpty());
        const QString token = reply.value("token").toString();
        // A session token has 64 characters, and a refused sign-in must hand out none.
        QCOMPARE(token.size(), error.isEmpty() ? 64 : 0);
        // The account answers with its address in lower case, also when the sign-in wrote it in
        // capitals.
        if (!token.isEmpty()) QCOMPARE(user_of(token).value("email").toString(), email.toLower());
    }

    void a_totp_account_from_control_matches_rfc6238() {
        const QJsonObject made = server_.createAccount("rfc@zarnel.test", "Rfc12345", true);
        const std::string secret = made.value("totp_secret").toString().toStdString();
        // Base32 carries 5 bits a character, so 32 characters are a secret of 160 bits.
        QCOMPARE(secret.size(), std::size_t{32});
        const QString code = server_.totpCode("rfc@zarnel.test");
        const std::int64_t now = std::time(nullptr);
        // The code may have been made one step before `now`.
        QVERIFY(code == QString::fromStdString(zarnel::devserver::totp_now_code(secret, now)) ||
                code == QString::fromStdString(zarnel::devserver::totp_now_code(secret, now - 30)));
    }

    // Also: a session lasts 30 days.
    void sessions_keep_the_device_and_only_the_token_hash() {
        const QString email = QStringLiteral("device@zarnel.test");
        QVERIFY(server_.createAccount(email, kPassword).value("ok").toBool());
        QJsonObject fields = credentials(email, kPassword);
        fields["_d"] = QStringLiteral("Pixel 7 / Android 14");
        const QString token = server_.api("login", fields).value("token").toString();
        QVERIFY(!token.isEmpty());
        // Joins the three columns into one text, because query_texts reads a single column. The
        // lifetime is taken as a difference, which needs no knowledge of when the session began.
        const char* sql =
            "SELECT device || ' ' || token_hash || ' ' || (expires - created) "
            "FROM sessions WHERE member_id = (SELECT id FROM members WHERE email = ?1)";
        const QString hash =
            QString::fromStdString(zarnel::devserver::sha256_hex(token.toStdString()));
        // 30 days of 86,400 seconds are 2,592,000. Comparing the whole list also shows that
        // creating the account through the control interface opened no session of its own.
        QCOMPARE(query_texts(server_.stateDir(), sql, email),
                 QStringList{QStringLiteral("Pixel 7 / Android 14 ") + hash + " 2592000"});
    }

    void me_has_every_field_with_its_type_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("type");
        // An "integer" must be whole, while a "number" may have a fraction. The default wallet is
        // a string although wallet ids are integers, and the app depends on that difference.
        const QList<std::pair<const char*, const char*>> user = {
            {"email", "string"},     {"id", "integer"},
            {"balance", "number"},   {"avatar", "string"},
            {"avatar_id", "string"}, {"pin_set", "bool"},
            {"phone", "string"},     {"telegram", "string"},
            {"totp", "bool"},        {"referrer", "string"},
            {"invite", "string"},    {"link", "string"},
            {"wallets", "array"},    {"default_wallet", "string"},
            {"unread", "integer"},   {"is_admin", "bool"}};
        const QList<std::pair<const char*, const char*>> cfg = {
            {"coin", "string"},         {"notice", "string"},       {"opt", "object"},
            {"sounds", "bool"},         {"wallet_types", "object"}, {"avatars", "array"},
            {"faq", "array"},           {"articles", "array"},      {"support", "string"},
            {"support_text", "string"}, {"brand", "object"},        {"push", "object"},
            {"signup_bonus", "number"}};
        const QList<std::pair<const char*, const char*>> stats = {{"today_orders", "integer"},
                                                                  {"today_profit", "number"}};
        for (const auto& [f, t] : user)
            QTest::addRow("user %s", f) << "user" << f << t;
        for (const auto& [f, t] : cfg)
            QTest::addRow("cfg %s", f) << "cfg" << f << t;
        for (const auto& [f, t] : stats)
            QTest::addRow("stats %s", f) << "stats" << f << t;
    }
    void me_has_every_field_with_its_type() {
        QFETCH(QString, record);
        QFETCH(QString, field);
        QFETCH(QString, type);
        // Static, so that the member is registered and asked about once for all rows; a second
        // registration of the address would be refused.
        static const QJsonObject reply = me(register_member("fields@zarnel.test"));
        QVERIFY(reply.value("ok").toBool());
        const QJsonObject rec = reply.value(record).toObject();
        QVERIFY2(rec.contains(field), qPrintable(field));
        const QJsonValue v = rec.value(field);
        // Any type name not listed falls through to the object check, so a new type needs a branch
        // of its own here.
        const bool typed = type == "string"    ? v.isString()
                           : type == "integer" ? is_integer(v)
                           : type == "number"  ? v.isDouble()
                           : type == "bool"    ? v.isBool()
                           : type == "array"   ? v.isArray()
                                               : v.isObject();
        QVERIFY2(typed, qPrintable(type));
    }

    void me_values() {
        const QString token = register_member("values@zarnel.test", referrer_invite_);
        const QJsonObject reply = me(token);
        const QJsonObject user = reply.value("user").toObject();
        const QJsonObject cfg = reply.value("cfg").toObject();
        QVERIFY(
            QRegularExpression("^[A-Z0-9]{8}$").match(user.value("invite").toString()).hasMatch());
        // The invitation link is the site's address with the member's own code, so it depends on
        // the site URL the server was started with.
        QCOMPARE(user.value("link").toString(),
                 server_.siteUrl() + "/r/" + user.value("invite").toString());
        QCOMPARE(user.value("referrer").toString(), referrer_email_);
        QCOMPARE(user.value("totp").toBool(), false);
        QCOMPARE(cfg.value("coin").toString(), QStringLiteral("ZRC"));
        // Compares the whole object, so an option that is added or dropped on the server fails
        // here as well as one that changes.
        QCOMPARE(cfg.value("opt").toObject(),
                 (QJsonObject{{"phone", true}, {"telegram", true}, {"totp", true}}));
        const QJsonObject types = cfg.value("wallet_types").toObject();
        for (const char* key :
             {"bkash", "nagad", "binance", "usdt_bep20", "usdt_pol", "usdt_trc20"})
            QVERIFY2(types.value(key).toBool(), key);
        QCOMPARE(cfg.value("brand").toObject().value("app_name").toString(),
                 QStringLiteral("Zarnel"));
        QCOMPARE(cfg.value("push").toObject(),
                 (QJsonObject{{"live", true}, {"sec", 60}, {"fcm", false}, {"ask", false}}));
        const QJsonObject stats = reply.value("stats").toObject();
        QCOMPARE(stats.value("today_orders").toDouble(), 0.0);
        QCOMPARE(stats.value("today_profit").toDouble(), 0.0);
    }

    void pub_is_the_public_configuration() {
        const QJsonObject reply = server_.api("pub");
        QVERIFY(reply.value("ok").toBool());
        const QJsonObject cfg = reply.value("cfg").toObject();
        // The full default brand. Its empty objects and arrays are part of the contract: the keys
        // are there even when no icon or banner is set.
        QCOMPARE(cfg.value("brand").toObject(), (QJsonObject{{"app_name", "Zarnel"},
                                                             {"icons", QJsonObject{}},
                                                             {"icon_mono", QJsonObject{}},
                                                             {"banners", QJsonArray{}},
                                                             {"rate_text", "$1"}}));
        QCOMPARE(cfg.value("signup_bonus").toDouble(), 5.0);
        QVERIFY(cfg.value("push").isObject());
        // The coin belongs to the configuration of signed-in members, which `me` returns; a client
        // without a session does not get it.
        QVERIFY(!cfg.contains("coin"));
    }

    void bad_tokens_get_auth_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonValue>("token");
        // Has the length of a real token but belongs to no session.
        const QJsonValue zeros(QString(64, QLatin1Char('0')));
        for (const char* action : {"me", "logout", "push_unreg", "push_reg"}) {
            QTest::addRow("%s, empty", action) << action << QJsonValue(QString());
            QTest::addRow("%s, garbage", action) << action << QJsonValue("not a token");
            QTest::addRow("%s, unknown", action) << action << zeros;
            QTest::addRow("%s, number", action) << action << QJsonValue(42);
            // Undefined marks the row that leaves the token out altogether; the test then does not
            // set the key, which differs from sending null or an empty string.
            QTest::addRow("%s, missing", action) << action << QJsonValue(QJsonValue::Undefined);
        }
    }
    void bad_tokens_get_auth() {
        QFETCH(QString, action);
        QFETCH(QJsonValue, token);
        // The push actions need a field named "token" of their own. Supplying it here makes sure
        // that the error comes from the session and not from a missing field.
        QJsonObject fields{{"token", "push-token"}};
        if (!token.isUndefined()) fields["_t"] = token;
        const QJsonObject reply = server_.api(action, fields);
        QCOMPARE(reply.value("ok").toBool(), false);
        QCOMPARE(error_of(reply), QStringLiteral("auth"));
    }

    // Tokens are stored as a hash of their exact text, so unlike invite codes and e-mail addresses
    // they must match in case.
    void a_token_in_another_case_is_another_token() {
        const QString token = register_member("case@zarnel.test");
        QCOMPARE(error_of(me(token.toUpper())), QStringLiteral("auth"));
        QVERIFY(me(token).value("ok").toBool());
    }

    void logout_ends_only_that_session() {
        const QString first = register_member("logout@zarnel.test");
        const QString second = sign_in("logout@zarnel.test");
        QVERIFY(me(first).value("ok").toBool());
        QVERIFY(server_.api("logout", with_token({}, first)).value("ok").toBool());
        QCOMPARE(error_of(me(first)), QStringLiteral("auth"));
        // A token that has been signed out is like an unknown one, so signing out twice gives
        // "auth" and not a second success.
        QCOMPARE(error_of(server_.api("logout", with_token({}, first))), QStringLiteral("auth"));
        QVERIFY(me(second).value("ok").toBool());
    }

    void expire_sessions_ends_every_session_of_that_member() {
        const QString a = register_member("expire@zarnel.test");
        const QString b = sign_in("expire@zarnel.test");
        // A session of another member, to show that the expiry is confined to the account named.
        const QString other = sign_in(referrer_email_);
        QVERIFY(server_.expireSessions("expire@zarnel.test"));
        QCOMPARE(error_of(me(a)), QStringLiteral("auth"));
        QCOMPARE(error_of(me(b)), QStringLiteral("auth"));
        QVERIFY(me(other).value("ok").toBool());
        // Expiry ends the sessions and does not lock the account, so a new sign-in works straight
        // away.
        QVERIFY(!sign_in("expire@zarnel.test").isEmpty());
    }

    void push_unreg_removes_that_push_token() {
        const QString email = QStringLiteral("push@zarnel.test");
        const QString token = register_member(email);
        QVERIFY(
            server_.api("push_reg", with_token({{"token", "dev-A"}}, token)).value("ok").toBool());
        QVERIFY(
            server_.api("push_reg", with_token({{"token", "dev-B"}}, token)).value("ok").toBool());
        QVERIFY(server_.api("push_unreg", with_token({{"token", "dev-A"}}, token))
                    .value("ok")
                    .toBool());
        const char* sql = "SELECT token FROM push_tokens WHERE member_id = "
                          "(SELECT id FROM members WHERE email = ?1)";
        // Two devices are registered and one is removed. The one left shows that both had been
        // stored and that removal goes by the push token, not by the member.
        QCOMPARE(query_texts(server_.stateDir(), sql, email), QStringList{"dev-B"});
        // The session is valid here but the push token is left out; that has to be an error and
        // not a silent success.
        const QJsonObject missing = server_.api("push_unreg", with_token({}, token));
        QCOMPARE(missing.value("ok").toBool(), false);
        QVERIFY(!error_of(missing).isEmpty());
    }

    void unknown_actions_and_bodies_that_are_not_objects_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const QString object = QStringLiteral("The request body must be a JSON object");
        QTest::newRow("unknown action")
            << QByteArray("/api/?a=nope") << QByteArray("{}") << "unknown action";
        QTest::newRow("no action") << QByteArray("/api/") << QByteArray("{}") << "unknown action";
        QTest::newRow("array") << QByteArray("/api/?a=pub") << QByteArray("[1]") << object;
        QTest::newRow("not JSON") << QByteArray("/api/?a=pub") << QByteArray("{oops") << object;
        QTest::newRow("empty") << QByteArray("/api/?a=pub") << QByteArray() << object;
        // A bare string is valid JSON, yet not an object, so it is refused like the broken text.
        // This row also uses the path without its closing slash.
        QTest::newRow("string") << QByteArray("/api?a=pub") << QByteArray("\"x\"") << object;
        // 100,000 brackets opened and closed again: well balanced, but deep enough to exhaust the
        // stack of a parser that recurses once a level. The server must answer as for any other
        // unsuitable body.
        QTest::newRow("nested too deep")
            << QByteArray("/api/?a=pub")
            << QByteArray(QByteArray(100000, '[') + QByteArray(100000, ']')) << object;
    }
    void unknown_actions_and_bodies_that_are_not_objects() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        // Uses an HTTP client directly, because server_.api sends a JSON object and these bodies
        // are anything but that.
        httplib::SSLClient client("127.0.0.1", server_.port());
        client.set_ca_cert_path(server_.caFile().toStdString());
        client.enable_server_certificate_verification(true);
        const auto res = client.Post(path.toStdString(), body.toStdString(), "application/json");
        QVERIFY(res);
        // Refusals keep the status 200 and carry the error in the JSON, which is where the app
        // looks for it.
        QCOMPARE(res->status, 200);
        const QJsonObject reply =
            QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
        QCOMPARE(reply.value("ok").toBool(), false);
        QCOMPARE(error_of(reply), error);
    }

    // One limit, however the body is framed or encoded; the API answers a refusal in JSON, like
    // every other error, the control interface with 413.
    void bodies_are_taken_up_to_the_limit_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("framing");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error"); // of the API's answer; empty: it succeeds
        const auto limit = qsizetype(kMaxRequestBody);
        const QByteArray api("/api/?a=pub");
        // The size counts the body after decompression: the gzip row one byte over shrinks to very
        // little on the wire and must still be refused.
        for (const char* framing : {"length", "chunked", "gzip"}) {
            QTest::addRow("%s, at the limit", framing) << api << framing << limit << 200 << "";
            QTest::addRow("%s, a byte over", framing)
                << api << framing << limit + 1 << 200 << kTooLarge;
        }
        // The limit applies to the content of the part. The form around it adds bytes, yet this
        // row must get past the size check and fail for not being a JSON object.
        QTest::newRow("multipart, at the limit")
            << api << "multipart" << limit << 200
            << QStringLiteral("The request body must be a JSON object");
        QTest::newRow("multipart, a byte over")
            << api << "multipart" << limit + 1 << 200 << kTooLarge;
        QTest::newRow("control, chunked, at the limit")
            << QByteArray("/control/state") << "chunked" << limit << 200 << "";
        QTest::newRow("control, chunked, a byte over")
            << QByteArray("/control/state") << "chunked" << limit + 1 << 413 << "";
    }
    void bodies_are_taken_up_to_the_limit() {
        QFETCH(QByteArray, path);
        QFETCH(QString, framing);
        QFETCH(qsizetype, size);
        QFETCH(int, status);
        QFETCH(QString, error);
        // The body parses to an empty object, so a request within the limit succeeds without
        // changing any state.
        const auto res = send_body(server_, "POST", path.toStdString(),
                                   empty_object_of_size(std::size_t(size)), framing);
        QVERIFY(res);
        QCOMPARE(res->status, status);
        // The control interface refuses with the status alone, so there is no JSON reply to look
        // into.
        if (status != 200) return;
        const QJsonObject reply =
            QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
        QCOMPARE(error_of(reply), error);
        QCOMPARE(reply.value("ok").toBool(), error.isEmpty());
    }

    // Far over the limit, the body is dropped as it arrives instead of being gathered: the
    // server's memory stays within a small multiple of the limit.
    void an_oversized_body_is_dropped_as_it_arrives_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("framing");
        QTest::addColumn<int>("status"); // 0: the connection is shut without an answer
        QTest::newRow("api, chunked")
            << QByteArray("POST") << QByteArray("/api/?a=pub") << "chunked" << 200;
        // 50 MB of one repeated letter compress to a small fraction, so the declared length gives
        // no warning; the server has to count while it unpacks.
        QTest::newRow("api, gzip")
            << QByteArray("POST") << QByteArray("/api/?a=pub") << "gzip" << 200;
        QTest::newRow("control, chunked")
            << QByteArray("POST") << QByteArray("/control/state") << "chunked" << 413;
        // A path without a handler has to drop the body as well, before or while it answers 404.
        QTest::newRow("no route, chunked")
            << QByteArray("POST") << QByteArray("/nowhere") << "chunked" << 404;
        QTest::newRow("PUT, chunked")
            << QByteArray("PUT") << QByteArray("/nowhere") << "chunked" << 404;
        QTest::newRow("PRI, chunked")
            << QByteArray("PRI") << QByteArray("/api/?a=pub") << "chunked" << 0;
    }
    void an_oversized_body_is_dropped_as_it_arrives() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QString, framing);
        QFETCH(int, status);
        // A process of its own is needed because a peak never goes down: large requests made
        // earlier to the shared server would have raised it already and would hide the growth
        // measured here.
        DevServer fresh;
        QVERIFY(fresh.start(/*control=*/true));
        // One ordinary request first, so that the memory a first connection takes is part of the
        // starting value and not of the growth.
        QVERIFY(fresh.api("pub").value("ok").toBool());
        const qint64 before = zarnel::test::peak_kib(fresh.pid());
        // Shows that the peak could be read at all; otherwise a difference of two failed readings
        // would pass as no growth.
        QVERIFY(before > 0);
        // The temporary string lives until this whole statement ends, which covers the time
        // pieces_of reads from it.
        const auto res =
            send_body(fresh, method, path.toStdString(), std::string(kHugeBody, 'x'), framing);
        const qint64 growth = zarnel::test::peak_kib(fresh.pid()) - before;
        QVERIFY2(growth < kMemoryGrowthBoundKb,
                 qPrintable(QStringLiteral("the peak grew by %1 kB").arg(growth)));
        if (status == 0) {
            // No answer means that the client reports an error instead of a response.
            QVERIFY(!res);
        } else {
            QVERIFY(res);
            QCOMPARE(res->status, status);
            // The rows with status 200 are the API's. The body of x letters is not JSON, so this
            // message shows that the size is judged before the content.
            if (status == 200)
                QCOMPARE(
                    error_of(
                        QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object()),
                    kTooLarge);
        }
        // Refusing the body, or shutting the connection, must leave the server able to serve the
        // next request.
        QVERIFY(fresh.api("pub").value("ok").toBool());
    }

    void the_path_without_a_slash_works_too() {
        httplib::SSLClient client("127.0.0.1", server_.port());
        client.set_ca_cert_path(server_.caFile().toStdString());
        client.enable_server_certificate_verification(true);
        const auto res = client.Post("/api?a=pub", "{}", "application/json");
        QVERIFY(res);
        QVERIFY(QJsonDocument::fromJson(QByteArray::fromStdString(res->body))
                    .object()
                    .value("ok")
                    .toBool());
    }

    // A GET is refused although the action exists, but with status 200 and a JSON error, so a
    // client's reply parser copes with it.
    void a_get_on_the_api_is_answered_in_json_too() {
        httplib::SSLClient client("127.0.0.1", server_.port());
        client.set_ca_cert_path(server_.caFile().toStdString());
        client.enable_server_certificate_verification(true);
        const auto res = client.Get("/api/?a=pub");
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        const QJsonObject reply =
            QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
        QCOMPARE(reply.value("ok").toBool(), false);
        QVERIFY(!error_of(reply).isEmpty());
    }

    // Answers say the server's time, as HTTP servers do; a test running the app on a manual
    // clock turns that off.
    void answers_carry_the_date_unless_turned_off_data() {
        QTest::addColumn<bool>("stamps");
        QTest::newRow("stamped") << true;
        QTest::newRow("--no-date") << false;
    }
    void answers_carry_the_date_unless_turned_off() {
        QFETCH(bool, stamps);
        DevServer other;
        // Has to come before start, since the choice is passed to the process on its command line.
        other.setStampsDate(stamps);
        QVERIFY(other.start(/*control=*/false));
        httplib::SSLClient client("127.0.0.1", other.port());
        client.set_ca_cert_path(other.caFile().toStdString());
        client.enable_server_certificate_verification(true);
        // Taken before the request, and compared below with the time after it, so the server's
        // stamp must fall between the two.
        const std::time_t before = std::time(nullptr);
        const auto res = client.Post("/api/?a=pub", "{}", "application/json");
        QVERIFY(res);
        QCOMPARE(res->has_header("Date"), stamps);
        if (!stamps) return;
        const std::string date = res->get_header_value("Date");
        std::tm utc{};
        // strptime returns null when the text does not fit, and otherwise the place where it
        // stopped. Requiring the end of the string there refuses anything after GMT.
        const char* end = strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &utc);
        QVERIFY2(end && *end == '\0', date.c_str());
        // timegm reads the fields as UTC, where mktime would shift them by the local time zone.
        // The second of slack on each side allows for the header holding whole seconds.
        QVERIFY(timegm(&utc) >= before - 1);
        QVERIFY(timegm(&utc) <= std::time(nullptr) + 1);
    }

    void the_log_keeps_fields_and_envelope_apart_in_order() {
        QVERIFY(server_.clearLog());
        server_.api("login", {{"email", "x@zarnel.test"},
                              {"password", "p"},
                              {"_t", ""},
                              {"_l", "bn"},
                              {"_v", "1.0.27"},
                              {"_d", "Pixel / Android 14"}});
        // With a count of 1 the fault spoils the next pub request alone, so the last request of
        // this test is answered normally.
        QVERIFY(server_.fault("pub", "notjson", {{"count", 1}}));
        server_.api("pub", {{"_l", "en"}});
        httplib::SSLClient client("127.0.0.1", server_.port());
        client.set_ca_cert_path(server_.caFile().toStdString());
        // Sent with a client of its own because this body is not JSON; the request must be logged
        // all the same.
        client.Post("/api/?a=me", "not json", "application/json");
        const QJsonArray log = server_.log();
        // Three API requests were made. The control requests in between, for the fault and the log
        // itself, do not appear.
        QCOMPARE(log.size(), 3);
        const QJsonObject first = log[0].toObject();
        QCOMPARE(first.value("action").toString(), QStringLiteral("login"));
        QCOMPARE(first.value("fields").toObject(),
                 (QJsonObject{{"email", "x@zarnel.test"}, {"password", "p"}}));
        QCOMPARE(first.value("envelope").toObject(),
                 (QJsonObject{
                     {"_t", ""}, {"_l", "bn"}, {"_v", "1.0.27"}, {"_d", "Pixel / Android 14"}}));
        QVERIFY(first.value("fault").isNull());
        const QJsonObject second = log[1].toObject();
        QCOMPARE(second.value("fault").toString(), QStringLiteral("notjson"));
        QCOMPARE(second.value("envelope").toObject().value("_l").toString(), QStringLiteral("en"));
        // The key must be present with an explicit null: for a missing key Qt gives an undefined
        // value, whose isNull is false. So a reader can tell a token not sent from an empty one.
        QVERIFY(second.value("envelope").toObject().value("_t").isNull());
        const QJsonObject third = log[2].toObject();
        QCOMPARE(third.value("action").toString(), QStringLiteral("me"));
        // A body that cannot be read leaves both records null, not empty objects, which would look
        // like a request without fields.
        QVERIFY(third.value("fields").isNull());
        QVERIFY(third.value("envelope").isNull());
        const qint64 t0 = qint64(first.value("t").toDouble());
        // The time is in milliseconds. One in seconds, around 1.7 thousand million, would fall far
        // below this bound.
        QVERIFY(t0 > 1'600'000'000'000LL);
        QVERIFY(qint64(third.value("t").toDouble()) >= t0);
        QVERIFY(server_.clearLog());
        QCOMPARE(server_.log().size(), 0);
    }

    // Unless the server was started to show them (as the test suites start it), the control
    // log keeps no password, PIN, code or token: a local process reading it learns none.
    void the_log_shows_no_secrets_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QStringList>("secrets");
        // The last argument names the fields whose values must be hidden; every other field has to
        // appear in the log exactly as sent.
        const auto row = [](const char* action, QJsonObject fields, QStringList secrets) {
            QTest::addRow("%s", action) << QString::fromLatin1(action) << fields << secrets;
        };
        row("login", {{"email", "a@zarnel.test"}, {"password", "Pass1234"}, {"code", "123456"}},
            {"password", "code"});
        row("register", {{"email", "b@zarnel.test"}, {"password", "Pass1234"}, {"invite", "X"}},
            {"password"});
        row("set_pin", {{"old", "1234"}, {"new", "5678"}}, {"old", "new"});
        row("change_password", {{"old", "Pass1234"}, {"new", "Pass5678"}}, {"old", "new"});
        row("account_freeze", {{"password", "Pass1234"}}, {"password"});
        row("totp_enable", {{"code", "123456"}}, {"code"});
        row("totp_disable", {{"password", "Pass1234"}, {"code", "123456"}}, {"password", "code"});
        // The wallet's address stays readable and the PIN alone is hidden.
        row("wallet_add", {{"type", "bkash"}, {"address", "01712345678"}, {"pin", "1234"}},
            {"pin"});
        row("wallet_del", {{"id", 3}, {"pin", "1234"}}, {"pin"});
        row("push_reg", {{"token", "device-push-token"}}, {"token"});
        row("push_unreg", {{"token", "device-push-token"}}, {"token"});
        // A control row: with nothing secret in the fields, nothing but the session token may be
        // replaced.
        row("me", {{"x", "shown"}}, {});
    }
    void the_log_shows_no_secrets() {
        QFETCH(QString, action);
        QFETCH(QJsonObject, fields);
        QFETCH(QStringList, secrets);
        DevServer& hiding = hiding_secrets_;
        // The first row starts this server and the later rows reuse it, so any single row can also
        // be run alone.
        if (!hiding.running()) {
            hiding.setLogsSecrets(false);
            QVERIFY(hiding.start(/*control=*/true));
        }
        QVERIFY(hiding.clearLog());
        hiding.api(action, with_token(fields, QStringLiteral("a-session-token")));
        hiding.api(action, with_token(fields, QString())); // signed out: an empty token
        const QJsonArray log = hiding.log();
        QCOMPARE(log.size(), 2);
        const QString dump = QString::fromUtf8(QJsonDocument(log).toJson());
        // Each value is searched for together with its quotation marks. The PIN 1234 also occurs
        // inside the address 01712345678, which is rightly shown, and a bare search would trip
        // over it.
        for (const QString& secret : secrets)
            QVERIFY2(!dump.contains('"' + fields.value(secret).toString() + '"'), qPrintable(dump));
        QVERIFY(!dump.contains(QStringLiteral("a-session-token")));
        QJsonObject expected = fields;
        // The field keeps its name and has its value replaced, so a reader of the log still sees
        // that it was sent.
        for (const QString& secret : secrets)
            expected[secret] = QStringLiteral("[redacted]");
        QCOMPARE(log[0]["fields"].toObject(), expected);
        QCOMPARE(log[0]["envelope"]["_t"].toString(), QStringLiteral("[redacted]"));
        // An empty token is logged as empty and not as redacted, so the log still tells a
        // signed-out request from a signed-in one.
        QCOMPARE(log[1]["envelope"]["_t"].toString(), QString());
        // With --log-secrets, as these suites run, they are as sent.
        QVERIFY(server_.clearLog());
        server_.api(action, with_token(fields, QStringLiteral("a-session-token")));
        const QJsonArray shown = server_.log();
        QCOMPARE(shown[0]["fields"].toObject(), fields);
        QCOMPARE(shown[0]["envelope"]["_t"].toString(), QStringLiteral("a-session-token"));
    }

    // The command line refuses what it does not know, with a clear message, and --help says
    // what each option does.
    void the_command_line_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("said"); // the start of stdout (exit 0) or of stderr
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "usage: zarnel-devserver --state";
        // Asking for help wins over the other arguments: the required --state is missing here and
        // the exit code is still 0.
        QTest::newRow("--help with others")
            << QStringList{"--port", "1", "--help"} << 0 << "usage: zarnel-devserver --state";
        QTest::newRow("an unknown option") << QStringList{"--state", "x", "--verbose"} << 2
                                           << "zarnel-devserver: unknown option --verbose\n";
        QTest::newRow("a stray argument") << QStringList{"--state", "x", "extra"} << 2
                                          << "zarnel-devserver: unexpected argument extra\n";
        // --state stands last, so nothing is left to be its value.
        QTest::newRow("a missing value") << QStringList{"--control", "--state"} << 2
                                         << "zarnel-devserver: --state needs a value\n";
        // One more than 65535, the largest port number.
        QTest::newRow("a bad port") << QStringList{"--state", "x", "--port", "65536"} << 2
                                    << "zarnel-devserver: --port takes a number from 0 to 65535\n";
        QTest::newRow("a bad round trip") << QStringList{"--state", "x", "--link-rtt", "-5"} << 2
                                          << "zarnel-devserver: --link-rtt takes a number of "
                                             "milliseconds from 0 to 60000\n";
        QTest::newRow("no state") << QStringList{"--control"} << 2
                                  << "zarnel-devserver: --state DIR is required\n";
    }
    void the_command_line() {
        QFETCH(QStringList, args);
        QFETCH(int, exit_code);
        QFETCH(QString, said);
        QProcess server;
        server.start(zarnel::test::devServerBinary(), args);
        // These arguments must all make the process end by itself. A server that accepted them
        // would keep running, and the wait would time out after 10 seconds and fail the test.
        QVERIFY(server.waitForFinished(10000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), exit_code);
        // Help goes to standard output, where it can be piped; complaints go to standard error.
        const QString out = QString::fromUtf8(exit_code == 0 ? server.readAllStandardOutput()
                                                             : server.readAllStandardError());
        QVERIFY2(out.startsWith(said), qPrintable(out));
        if (exit_code == 0)
            for (const char* option : {"--state", "--port", "--control", "--demo", "--site-url",
                                       "--keep-alive", "--bad-cert", "--tls10-only", "--no-date",
                                       "--log-secrets", "--link-rtt", "--link-rate", "--help"})
                QVERIFY2(out.contains(QStringLiteral("\n  ") + option), option);
        else
            QVERIFY(out.contains(QStringLiteral("--help lists what each option does")));
    }

    void update_is_added_to_every_reply_while_set() {
        const QJsonObject update{{"url", "https://zarnel.test/get"}, {"version", "1.0.28"}};
        QVERIFY(server_.setState({{"update", update}}));
        QCOMPARE(server_.api("pub").value("update").toObject(), update);
        // Failed requests carry the announcement too, so an app that is too old to sign in still
        // learns of the update.
        const QJsonObject failed = server_.api("login", credentials("no@zarnel.test", "x"));
        QCOMPARE(failed.value("ok").toBool(), false);
        QCOMPARE(failed.value("update").toObject(), update);
        QCOMPARE(server_.api("nope").value("update").toObject(), update);
        // A state request changes the keys it names and leaves the rest, so the announcement set
        // before must survive this one.
        QVERIFY(server_.setState({{"pub", QJsonObject{{"lang", "x"}}}}));
        QCOMPARE(server_.api("pub").value("update").toObject(), update);
        // Null takes the announcement away; the key then disappears from the replies and does not
        // stay behind as null.
        QVERIFY(server_.setState({{"update", QJsonValue::Null}}));
        QVERIFY(!server_.api("pub").contains("update"));
    }

    void pub_and_cfg_overrides_merge_shallowly() {
        const QString token = register_member("overrides@zarnel.test");
        // Has one key where the default brand has five. The merge is one level deep, so this
        // object replaces the whole default brand and the other four keys must be gone.
        const QJsonObject brand{{"app_name", "Brandy"}};
        const QJsonObject update{{"version", "2.0"}};
        QVERIFY(server_.setState(
            {{"pub", QJsonObject{{"brand", brand}, {"lang", "bn"}, {"update", update}}},
             {"cfg", QJsonObject{{"notice", "Hello"}, {"coin", "USDT"}}}}));
        // A second request adds to the earlier overrides: the brand and language set above must
        // still hold when the replies are read below.
        QVERIFY(server_.setState({{"pub", QJsonObject{{"signup_bonus", 7}}}}));
        const QJsonObject pub = server_.api("pub").value("cfg").toObject();
        QCOMPARE(pub.value("brand").toObject(), brand);
        QCOMPARE(pub.value("lang").toString(), QStringLiteral("bn"));
        QCOMPARE(pub.value("signup_bonus").toDouble(), 7.0);
        QCOMPARE(pub.value("update").toObject(), update);
        // The overrides of `cfg` are for signed-in members and must not leak into the public
        // reply.
        QVERIFY(!pub.contains("notice"));
        // A key that nobody overrode keeps its default.
        QVERIFY(pub.value("push").isObject());
        const QJsonObject cfg = me(token).value("cfg").toObject();
        // The public overrides show up in the member's configuration as well, so one request
        // changes both places.
        QCOMPARE(cfg.value("brand").toObject(), brand);
        QCOMPARE(cfg.value("lang").toString(), QStringLiteral("bn"));
        QCOMPARE(cfg.value("signup_bonus").toDouble(), 7.0);
        QCOMPARE(cfg.value("notice").toString(), QStringLiteral("Hello"));
        QCOMPARE(cfg.value("coin").toString(), QStringLiteral("USDT"));
        QVERIFY2(!cfg.contains("update"), "the announcement is only for pub");
        // Null removes the key from the reply, default included; the reset further down brings the
        // default back.
        QVERIFY(server_.setState({{"cfg", QJsonObject{{"coin", QJsonValue::Null}}}}));
        QVERIFY(!me(token).value("cfg").toObject().contains("coin"));
        QVERIFY(server_.setState({{"reset", true}}));
        QCOMPARE(server_.api("pub")
                     .value("cfg")
                     .toObject()
                     .value("brand")
                     .toObject()
                     .value("app_name")
                     .toString(),
                 QStringLiteral("Zarnel"));
        QCOMPARE(me(token).value("cfg").toObject().value("coin").toString(), QStringLiteral("ZRC"));
    }

    void malformed_control_requests_are_refused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("fault without kind") << "/control/fault" << QJsonObject{{"action", "me"}};
        QTest::newRow("fault of unknown kind")
            << "/control/fault" << QJsonObject{{"action", "me"}, {"kind", "melt"}};
        QTest::newRow("fault without action") << "/control/fault" << QJsonObject{{"kind", "drop"}};
        QTest::newRow("state pub not object") << "/control/state" << QJsonObject{{"pub", 3}};
        QTest::newRow("state update not object")
            << "/control/state" << QJsonObject{{"update", "soon"}};
        QTest::newRow("account without e-mail")
            << "/control/account" << QJsonObject{{"password", "x"}};
        // Registered by initTestCase, so the control interface must refuse a second account for
        // the address.
        QTest::newRow("account taken")
            << "/control/account"
            << QJsonObject{{"email", "referrer@zarnel.test"}, {"password", "x"}};
        QTest::newRow("code of unknown account")
            << "/control/totp_code" << QJsonObject{{"email", "none@zarnel.test"}};
        // This account exists but was made without an authenticator, so there is no secret to
        // compute a code from.
        QTest::newRow("code without secret")
            << "/control/totp_code" << QJsonObject{{"email", "referrer@zarnel.test"}};
        QTest::newRow("expire unknown account")
            << "/control/expire_sessions" << QJsonObject{{"email", "none@zarnel.test"}};
    }
    void malformed_control_requests_are_refused() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        const QJsonObject reply = server_.control(path, body);
        QCOMPARE(reply.value("ok").toBool(), false);
        // The message matters as much as the refusal: a test that sets up its scenario wrongly is
        // told why.
        QVERIFY(!error_of(reply).isEmpty());
    }

    void listens_on_127_0_0_1_only() {
        QCOMPARE(listening_addresses("/proc/net/tcp", server_.port()), QStringList{"0100007F"});
        QCOMPARE(listening_addresses("/proc/net/tcp6", server_.port()), QStringList{});
        QVERIFY(tcp_connects("127.0.0.1", server_.port()));
        QVERIFY(!tcp_connects("127.0.0.2", server_.port()));
    }

    void a_client_trusting_another_ca_does_not_connect() {
        QTemporaryDir elsewhere;
        // Makes a second, unrelated CA in a temporary directory, which has to exist as long as the
        // client reads its file.
        const auto other = zarnel::devserver::ensure_certificates(elsewhere.path().toStdString());
        QVERIFY(other.ok);
        httplib::SSLClient client("127.0.0.1", server_.port());
        client.enable_server_certificate_verification(true);
        client.set_ca_cert_path(other.paths.ca_cert);
        const auto res = client.Post("/api/?a=pub", "{}", "application/json");
        QVERIFY(!res);
        // The exact error sets a refused certificate apart from a server that is simply not
        // reachable, which would also give no response.
        QCOMPARE(res.error(), httplib::Error::SSLServerVerification);
    }

    void state_persists_across_restart() {
        const QString token = register_member("persist@zarnel.test");
        QFile ca(server_.caFile());
        QVERIFY(ca.open(QIODevice::ReadOnly));
        // Kept to compare after the restart: if the server made a new CA each time, clients that
        // trust the old file could no longer connect.
        const QByteArray ca_pem = ca.readAll();
        // Overrides of the state live with the process and not in the database, so this notice has
        // to be gone after the restart, while the account, session and balance stay.
        QVERIFY(server_.setState({{"cfg", QJsonObject{{"notice", "gone after restart"}}}}));
        QVERIFY(server_.restart());
        QFile ca_again(server_.caFile());
        QVERIFY(ca_again.open(QIODevice::ReadOnly));
        QCOMPARE(ca_again.readAll(), ca_pem);
        QVERIFY(!sign_in("persist@zarnel.test").isEmpty());
        const QJsonObject reply = me(token);
        QVERIFY2(reply.value("ok").toBool(), "sessions are stored too");
        QCOMPARE(reply.value("cfg").toObject().value("notice").toString(), QString());
        QCOMPARE(reply.value("user").toObject().value("balance").toDouble(), 5.0);
    }

    void without_control_the_control_paths_are_404() {
        DevServer plain;
        QVERIFY(plain.start(/*control=*/false));
        httplib::SSLClient client("127.0.0.1", plain.port());
        client.set_ca_cert_path(plain.caFile().toStdString());
        client.enable_server_certificate_verification(true);
        for (const char* path :
             {"/control/fault", "/control/state", "/control/account", "/control/log/clear"}) {
            // One body serves every path; for the fault path it would be a valid order to drop all
            // requests.
            const auto res =
                client.Post(path, R"({"action":"*","kind":"drop"})", "application/json");
            QVERIFY(res);
            QCOMPARE(res->status, 404);
        }
        const auto log = client.Get("/control/log");
        QVERIFY(log);
        QCOMPARE(log->status, 404);
        // Shows that the fault posted above had no effect: the API still answers.
        QVERIFY(plain.api("pub").value("ok").toBool());
    }

    void demo_members_are_seeded_once() {
        DevServer demo;
        QVERIFY(demo.start(/*control=*/false, /*demo=*/true));
        const auto login_as = [&](const QJsonObject& fields) { return demo.api("login", fields); };
        const QJsonObject plain = login_as(credentials("demo@zarnel.test", "Demo1234"));
        QVERIFY(plain.value("ok").toBool());
        const QJsonObject user = demo.api("me", with_token({}, plain.value("token").toString()))
                                     .value("user")
                                     .toObject();
        QVERIFY(user.value("balance").toDouble() > 0);
        QCOMPARE(user.value("wallets").toArray().size(), 2);
        QVERIFY(user.value("pin_set").toBool());
        // The first wallet added becomes the default, and its numeric id is sent as text here.
        QCOMPARE(
            user.value("default_wallet").toString(),
            QString::number(user.value("wallets").toArray()[0].toObject().value("id").toInt()));
        QCOMPARE(error_of(login_as(credentials("secure@zarnel.test", "Secure1234"))),
                 QStringLiteral("2fa"));
        // The restart runs the seeding a second time on the same database; the count at the end
        // shows that it added no member again.
        QVERIFY(demo.restart());
        QJsonObject with_code = credentials("secure@zarnel.test", "Secure1234");
        // The demo account has a fixed secret, so the code can be computed here without the
        // control interface, which this server was started without.
        with_code["code"] = QString::fromStdString(zarnel::devserver::totp_now_code(
            "ZARNELDEMOSECRETKEYFORTOTPCODES2", std::time(nullptr)));
        QVERIFY(demo.api("login", with_code).value("ok").toBool());
        // demo, secure, admin, the two accounts that share the admin's address and the four
        // more of demo's team.
        QCOMPARE(query_texts(demo.stateDir(), "SELECT COUNT(*) FROM members WHERE email LIKE ?1",
                             "%zarnel.test"),
                 QStringList{"9"});
    }
};

// Runs the slots without a graphical session. The generated file included below is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDevserverApi)
#include "test_devserver_api.moc"
