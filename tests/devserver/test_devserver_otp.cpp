// One-time codes against the RFC vectors, base32, and password storage.
#include "crypto.h"
#include "totp.h"

#include <QFile>
#include <QTest>

using namespace zarnel::devserver;

namespace {

// Copies the characters one for one, with no hex or base32 decoding, so the key columns of the
// vector files must hold the keys as plain text.
Bytes ascii_bytes(const QByteArray& text) {
    return Bytes(text.begin(), text.end());
}

// Rows of a tab-separated vector file, header skipped.
QList<QList<QByteArray>> read_tsv(const QString& name) {
    QFile file(QStringLiteral(ZARNEL_TESTDATA_DIR "/rfc-vectors/") + name);
    // A file that cannot be opened looks like one without rows; the row counts checked in the
    // _data functions turn that into a failure.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QList<QByteArray>> rows;
    file.readLine();
    while (!file.atEnd()) {
        // trimmed() takes off the line end but also a trailing tab, so a row whose last column is
        // empty comes out one field short.
        const QByteArray line = file.readLine().trimmed();
        if (!line.isEmpty()) rows.append(line.split('\t'));
    }
    return rows;
}

// Anything but the two names listed means SHA-1, a misspelt name included.
OtpHash hash_named(const QByteArray& name) {
    if (name == "SHA256") return OtpHash::Sha256;
    if (name == "SHA512") return OtpHash::Sha512;
    return OtpHash::Sha1;
}

constexpr std::int64_t kMidStep = 1111111109; // 29 s into its 30 s step

} // namespace

// The slots call the crypto and one-time-code functions directly, with no server running. A slot
// that has a _data partner runs once for each row the partner adds.
class TestDevserverOtp : public QObject {
    Q_OBJECT

private slots:
    void hotp_rfc4226_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<quint64>("counter");
        QTest::addColumn<QByteArray>("code");
        const auto rows = read_tsv(QStringLiteral("hotp_rfc4226_appendixD.tsv"));
        // Appendix D covers the counters 0 to 9, hence ten rows. The count is checked before any
        // row is indexed, so an absent file stops here.
        QVERIFY2(rows.size() == 10, "RFC 4226 appendix D vectors missing");
        for (const auto& row : rows)
            QTest::newRow(row[0].constData()) << row[1] << row[0].toULongLong() << row[5];
    }
    void hotp_rfc4226() {
        QFETCH(QByteArray, key);
        QFETCH(quint64, counter);
        QFETCH(QByteArray, code);
        QCOMPARE(QByteArray::fromStdString(hotp(ascii_bytes(key), counter)), code);
    }

    void totp_rfc6238_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QByteArray>("hash");
        QTest::addColumn<QByteArray>("code8");
        QTest::addColumn<QByteArray>("code6");
        const auto rows = read_tsv(QStringLiteral("totp_rfc6238_appendixB.tsv"));
        // Six times with three hash functions each make 18 rows. The time column is 64 bits wide
        // because the largest time, 20000000000, does not fit in 32.
        QVERIFY2(rows.size() == 18, "RFC 6238 appendix B vectors missing");
        for (const auto& row : rows)
            QTest::addRow("%s %s", row[0].constData(), row[4].constData())
                << row[5] << row[0].toLongLong() << row[4] << row[3] << row[6];
    }
    void totp_rfc6238() {
        QFETCH(QByteArray, key);
        QFETCH(qint64, time);
        QFETCH(QByteArray, hash);
        QFETCH(QByteArray, code8);
        QFETCH(QByteArray, code6);
        const Bytes k = ascii_bytes(key);
        // Both codes come from one truncated HMAC value, taken modulo 10^8 and modulo 10^6, so
        // code6 has to equal the last six digits of code8.
        QCOMPARE(QByteArray::fromStdString(totp(k, time, 8, hash_named(hash))), code8);
        QCOMPARE(QByteArray::fromStdString(totp(k, time, 6, hash_named(hash))), code6);
    }

    // The server's codes are SHA-1, six digits; a code from the step before or after counts.
    void verify_window_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("two steps early") << -2 << false;
        QTest::newRow("one step early") << -1 << true;
        QTest::newRow("same step") << 0 << true;
        QTest::newRow("one step late") << 1 << true;
        QTest::newRow("two steps late") << 2 << false;
    }
    void verify_window() {
        QFETCH(int, steps);
        QFETCH(bool, accepted);
        const std::string secret = base32_encode(ascii_bytes("12345678901234567890"));
        // Whole steps keep the 29 s offset: steps = -1 gives 1111111079, again second 29 but of
        // the step before. The rows therefore measure distance in steps, not in seconds.
        const std::string code = totp_now_code(secret, kMidStep + steps * kTotpStepSeconds);
        // Without this check an empty code would let the two refused rows pass for the wrong
        // reason.
        QCOMPARE(code.size(), std::size_t{6});
        QCOMPARE(totp_verify(secret, code, kMidStep), accepted);
    }

    void verify_rejects_malformed_data() {
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<QByteArray>("code");
        const QByteArray good =
            QByteArray::fromStdString(base32_encode(ascii_bytes("12345678901234567890")));
        QTest::newRow("empty code") << good << QByteArray();
        // The code for kMidStep is 081804, so this row and the three after it are each one small
        // edit away from a code that would be accepted.
        QTest::newRow("five digits") << good << QByteArray("08180");
        QTest::newRow("seven digits") << good << QByteArray("0818040");
        QTest::newRow("letter") << good << QByteArray("08180a");
        QTest::newRow("padded") << good << QByteArray(" 081804");
        QTest::newRow("empty secret") << QByteArray() << QByteArray("081804");
        // None of 0, 1, 8, 9 and ! belongs to the base32 alphabet, which is A-Z and 2-7.
        QTest::newRow("not base32") << QByteArray("0189!") << QByteArray("081804");
    }
    void verify_rejects_malformed() {
        QFETCH(QByteArray, secret);
        QFETCH(QByteArray, code);
        QVERIFY(!totp_verify(secret.toStdString(), code.toStdString(), kMidStep));
    }

    // The encoder writes no "=" padding: n bytes give 8n/5 characters, rounded up. For "f" (0x66)
    // the bits split into 01100 and 110, the second filled up to 11000; that is 12 and 24, or M
    // and Y.
    void base32_rfc4648_data() {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("f") << QByteArray("f") << QByteArray("MY");
        QTest::newRow("fo") << QByteArray("fo") << QByteArray("MZXQ");
        QTest::newRow("foo") << QByteArray("foo") << QByteArray("MZXW6");
        QTest::newRow("foob") << QByteArray("foob") << QByteArray("MZXW6YQ");
        QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("MZXW6YTB");
        QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("MZXW6YTBOI");
    }
    void base32_rfc4648() {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, encoded);
        QCOMPARE(QByteArray::fromStdString(base32_encode(ascii_bytes(plain))), encoded);
        const auto decoded = base32_decode(encoded.toStdString());
        // QVERIFY leaves the function on failure, so *decoded is read only when there is a value.
        QVERIFY(decoded);
        QCOMPARE(*decoded, ascii_bytes(plain));
    }

    void base32_round_trip() {
        // The number of bits left over at the end depends on the length modulo 5; lengths 0 to 41
        // go through each remainder at least eight times.
        for (std::size_t length = 0; length <= 41; ++length) {
            const Bytes bytes = random_bytes(length);
            QCOMPARE(bytes.size(), length);
            const auto back = base32_decode(base32_encode(bytes));
            QVERIFY(back);
            QCOMPARE(*back, bytes);
        }
    }

    // What people type from an authenticator app's screen.
    void base32_decode_is_lenient_about_case_spaces_and_padding() {
        QCOMPARE(base32_decode("mzxw 6ytb oi======"), base32_decode("MZXW6YTBOI"));
        QVERIFY(!base32_decode("MZXW1"));
        // Padding is accepted at the end of the text only; letters after it make the whole input
        // invalid.
        QVERIFY(!base32_decode("MZ=XW"));
    }

    void new_totp_secret_is_160_bits() {
        const std::string secret = new_totp_secret();
        // 160 bits at five per character are exactly 32 characters, with nothing left to pad.
        QCOMPARE(secret.size(), std::size_t{32});
        QCOMPARE(base32_decode(secret)->size(), std::size_t{20});
        QVERIFY(secret != new_totp_secret());
    }

    void password_verifies_only_the_right_one() {
        const std::string stored = hash_password("Secret123");
        QVERIFY(verify_password("Secret123", stored));
        QVERIFY(!verify_password("secret123", stored));
        QVERIFY(!verify_password("Secret1234", stored));
        QVERIFY(!verify_password("", stored));
    }

    void password_hashes_are_salted() {
        const std::string a = hash_password("Secret123");
        const std::string b = hash_password("Secret123");
        QVERIFY(a != b);
        QVERIFY(verify_password("Secret123", a));
        QVERIFY(verify_password("Secret123", b));
        // A record has four fields parted by "$": scheme, iteration count, salt and hash, the last
        // two in hex. Verifying takes just the password and this text.
        const QList<QByteArray> parts = QByteArray::fromStdString(a).split('$');
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0], QByteArray("pbkdf2-sha256"));
        QVERIFY(parts[1].toInt() >= 100000);
        QCOMPARE(parts[2].size(), 32); // 16 bytes of salt
        QCOMPARE(parts[3].size(), 64);
    }

    void password_rejects_damaged_records_data() {
        QTest::addColumn<QByteArray>("stored");
        const QByteArray good = QByteArray::fromStdString(hash_password("Secret123", 1000));
        const QList<QByteArray> p = good.split('$');
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("other scheme") << QByteArray("md5$" + p[1] + "$" + p[2] + "$" + p[3]);
        QTest::newRow("zero iterations") << QByteArray(p[0] + "$0$" + p[2] + "$" + p[3]);
        // The undamaged count is 1000, the same value as 1e3, so a parser that took floating-point
        // text would accept this record.
        QTest::newRow("iterations not a number") << QByteArray(p[0] + "$1e3$" + p[2] + "$" + p[3]);
        QTest::newRow("salt not hex") << QByteArray(p[0] + "$" + p[1] + "$zz$" + p[3]);
        QTest::newRow("missing hash") << QByteArray(p[0] + "$" + p[1] + "$" + p[2]);
        // A last digit 0 becomes 1 and any other becomes 0, so the hash is sure to differ while
        // its length and form stay right.
        QTest::newRow("hash changed")
            << QByteArray(good.left(good.size() - 1) + (good.endsWith('0') ? "1" : "0"));
    }
    void password_rejects_damaged_records() {
        QFETCH(QByteArray, stored);
        QVERIFY(!verify_password("Secret123", stored.toStdString()));
    }

    void session_tokens_are_32_random_bytes_in_hex() {
        const std::string token = new_session_token();
        QCOMPARE(token.size(), std::size_t{64});
        QVERIFY(from_hex(token));
        QVERIFY(token != new_session_token());
        QCOMPARE(sha256_hex("abc"),
                 std::string("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    void random_codes_use_upper_case_letters_and_digits() {
        // The characters are drawn at random, so one code proves little; 50 codes of 8 check 400
        // of them.
        for (int i = 0; i < 50; ++i) {
            const QString code = QString::fromStdString(random_code(8));
            QCOMPARE(code.size(), 8);
            for (const QChar c : code)
                QVERIFY2((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'), qPrintable(code));
        }
    }
};

QTEST_GUILESS_MAIN(TestDevserverOtp)
#include "test_devserver_otp.moc"
