/*
 * Checks how numbers, times and e-mail addresses become display text. A slot ending in _data fills
 * a table of inputs and expected texts, and Qt Test runs the slot of the matching name once per
 * row. Many inputs are QJsonValue, so wrong types, null and unreadable text are tried beside
 * proper numbers. One test instead feeds a file of awkward strings through the formatters and
 * checks only the shape of the results. The time zone test changes the process environment and
 * puts it back through a guard object.
 */
#include "logic/format.h"
#include "logic/json.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <ctime>
#include <limits>

// <ctime> declares struct tm globally, so the formatting functions are named one by one.
using zarnel::fmt;
using zarnel::fmt_gain;
using zarnel::fmt_n;
using zarnel::mask_email;
using zarnel::tm;

namespace {

// JSON has no spelling for these, so they go to the formatters as plain doubles in tests of their
// own, not as table rows.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Either form may appear: digits, or the short form of values beyond the limits.
const QRegularExpression
    MONEY(QStringLiteral("^-?(\\d{1,3}(,\\d{3})*\\.\\d\\d|\\d\\.\\de\\d{2,3})$"));
const QRegularExpression COUNT(QStringLiteral("^-?(\\d+(\\.\\d\\d)?|\\d\\.\\de\\d{2,3})$"));
// Checks widths and separators only, not whether the month or hour exists.
const QRegularExpression STAMP(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

// Wraps the characters in a JSON string, so a row can tell the text "12.5" from the number 12.5.
QJsonValue text(const char* s) {
    return QJsonValue(QString::fromUtf8(s));
}

// Gives an empty array when the file cannot be opened and also when it does not parse, so the
// caller must check for emptiness before looping.
QJsonArray naughty_strings() {
    QFile file(QStringLiteral(ZARNEL_TESTDATA_DIR "/blns/blns.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

// Sets the process time zone for the lifetime of the guard.
class TimeZone {
public:
    // The old value is read in the initializer list, before the body overwrites TZ. qgetenv gives
    // an empty result for an unset variable as well as an empty one, so had_ records which it was.
    explicit TimeZone(const QByteArray& zone)
        : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        // Changing the variable is not enough by itself: tzset makes the C library read TZ again.
        qputenv("TZ", zone);
        tzset();
    }
    // An absent TZ selects the system's own zone, which an empty one does not, so a variable that
    // was not there is removed again.
    ~TimeZone() {
        if (had_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray saved_;
    bool had_;
};

} // namespace

class TestFormat : public QObject {
    Q_OBJECT

private slots:
    void money_data();
    void money();
    void money_non_finite();
    void gain_data();
    void gain();
    void count_data();
    void count();
    void count_non_finite();
    void time_data();
    void time();
    void time_any_zone_data();
    void time_any_zone();
    void email_data();
    void email();
    void naughty_inputs();
    void server_number_data();
    void server_number();
};

// Money has two decimals and commas between groups of three. From 1e13 on, in either direction,
// the short form takes over, and input that is not a number counts as zero.
void TestFormat::money_data() {
    QTest::addColumn<QJsonValue>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("groups") << QJsonValue(1234567.891) << "1,234,567.89";
    QTest::newRow("negative whole") << QJsonValue(-5) << "-5.00";
    QTest::newRow("zero") << QJsonValue(0) << "0.00";
    QTest::newRow("hundred") << QJsonValue(100) << "100.00";
    QTest::newRow("three digits") << QJsonValue(999) << "999.00";
    QTest::newRow("four digits") << QJsonValue(1000) << "1,000.00";
    QTest::newRow("six digits") << QJsonValue(123456) << "123,456.00";
    QTest::newRow("negative grouped") << QJsonValue(-1234.5) << "-1,234.50";
    // Rounding has to come before grouping: 999.999 becomes 1000.00, which needs a comma that the
    // unrounded digits do not.
    QTest::newRow("carry into new group") << QJsonValue(999.999) << "1,000.00";
    // The double nearest to 2.675 is slightly smaller (2.67499999...), so it rounds down. 0.125 in
    // the next row is stored exactly, a true tie, and goes to the even digit.
    QTest::newRow("stored 2.675 is below") << QJsonValue(2.675) << "2.67";
    QTest::newRow("half to even") << QJsonValue(0.125) << "0.12";
    // The sign follows the value before rounding, so -0.001 keeps its minus. Negative zero is not
    // less than zero and gets none.
    QTest::newRow("sign from unrounded") << QJsonValue(-0.001) << "-0.00";
    QTest::newRow("negative zero") << QJsonValue(-0.0) << "0.00";
    QTest::newRow("text") << text("12.5") << "12.50";
    QTest::newRow("text with spaces") << text(" 7 ") << "7.00";
    QTest::newRow("text grouped is not a number") << text("1,000") << "0.00";
    QTest::newRow("text not a number") << text("abc") << "0.00";
    QTest::newRow("empty text") << text("") << "0.00";
    // QString's own number parsing accepts "nan" and "inf", so text can also yield a non-finite
    // value; it must end as zero.
    QTest::newRow("text nan") << text("nan") << "0.00";
    QTest::newRow("text inf") << text("-inf") << "0.00";
    QTest::newRow("null") << QJsonValue() << "0.00";
    QTest::newRow("bool") << QJsonValue(true) << "0.00";
    QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}}) << "0.00";
    // Just under the limit, neighbouring doubles are about 0.002 apart, so two decimals are still
    // meaningful here.
    QTest::newRow("last one in full") << QJsonValue(9999999999999.99) << "9,999,999,999,999.99";
    QTest::newRow("limit") << QJsonValue(1e13) << "1.0e13";
    QTest::newRow("negative limit") << QJsonValue(-1e13) << "-1.0e13";
    QTest::newRow("short form rounds") << QJsonValue(1.26e14) << "1.3e14";
    QTest::newRow("1e15") << QJsonValue(1e15) << "1.0e15";
    QTest::newRow("1e300") << QJsonValue(1e300) << "1.0e300";
    QTest::newRow("-1e300") << QJsonValue(-1e300) << "-1.0e300";
    QTest::newRow("largest double")
        << QJsonValue(-std::numeric_limits<double>::max()) << "-1.8e308";
    QTest::newRow("text 1e300") << text("1e300") << "1.0e300";
    QTest::newRow("smallest double") << QJsonValue(5e-324) << "0.00";
    QTest::newRow("smallest negative double") << QJsonValue(-5e-324) << "-0.00";
}

void TestFormat::money() {
    QFETCH(QJsonValue, in);
    QFETCH(QString, out);
    QCOMPARE(fmt(in), out);
}

void TestFormat::money_non_finite() {
    QCOMPARE(fmt(NaN), QStringLiteral("0.00"));
    QCOMPARE(fmt(INF), QStringLiteral("0.00"));
    QCOMPARE(fmt(-INF), QStringLiteral("0.00"));
}

// A gain carries "+", a loss only its own "-": never both.
void TestFormat::gain_data() {
    QTest::addColumn<QJsonValue>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("gain") << QJsonValue(12.5) << "+12.50";
    // Zero counts as a gain, and so does unreadable text, which is read as zero.
    QTest::newRow("zero") << QJsonValue(0) << "+0.00";
    QTest::newRow("loss") << QJsonValue(-123456.789) << "-123,456.79";
    // The sign is decided before rounding: the digits shown are zero, yet no "+" may appear.
    QTest::newRow("loss under a cent") << QJsonValue(-0.001) << "-0.00";
    QTest::newRow("loss as text") << text("-7") << "-7.00";
    QTest::newRow("loss in the short form") << QJsonValue(-1e300) << "-1.0e300";
    QTest::newRow("not a number") << text("x") << "+0.00";
}

void TestFormat::gain() {
    QFETCH(QJsonValue, in);
    QFETCH(QString, out);
    QCOMPARE(fmt_gain(in), out);
}

// Counts are never grouped. A whole value has no decimals, any other has two, and the short form
// starts at 1e21 rather than at the 1e13 of money.
void TestFormat::count_data() {
    QTest::addColumn<QJsonValue>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("whole") << QJsonValue(5) << "5";
    QTest::newRow("whole double") << QJsonValue(5.0) << "5";
    QTest::newRow("whole text") << text("5.0") << "5";
    QTest::newRow("fraction") << QJsonValue(5.5) << "5.50";
    QTest::newRow("rounded, not grouped") << QJsonValue(1234.567) << "1234.57";
    QTest::newRow("million") << QJsonValue(1000000) << "1000000";
    QTest::newRow("negative") << QJsonValue(-2) << "-2";
    QTest::newRow("negative fraction") << QJsonValue(-2.5) << "-2.50";
    QTest::newRow("zero") << QJsonValue(0) << "0";
    QTest::newRow("negative zero") << QJsonValue(-0.0) << "0";
    // Whether decimals appear depends on the value, not on the rounded digits: 0.001 is not whole,
    // so it gives 0.00 and not 0.
    QTest::newRow("tiny fraction") << QJsonValue(0.001) << "0.00";
    // 1e20 is also past the range of 64-bit integers, so the digits cannot come from a cast to
    // one.
    QTest::newRow("beyond 2^53") << QJsonValue(1e20) << "100000000000000000000";
    QTest::newRow("text not a number") << text("ten") << "0";
    QTest::newRow("null") << QJsonValue() << "0";
    // The largest double below 1e21: doubles here are 131072 apart, and 1e21 - 131072 is this
    // number.
    QTest::newRow("last one in full")
        << QJsonValue(999999999999999868928.0) << "999999999999999868928";
    QTest::newRow("limit") << QJsonValue(1e21) << "1.0e21";
    QTest::newRow("1e300") << QJsonValue(1e300) << "1.0e300";
    QTest::newRow("-1e300") << QJsonValue(-1e300) << "-1.0e300";
    QTest::newRow("text 1e300") << text("1e300") << "1.0e300";
    QTest::newRow("smallest double") << QJsonValue(5e-324) << "0.00";
}

void TestFormat::count() {
    QFETCH(QJsonValue, in);
    QFETCH(QString, out);
    QCOMPARE(fmt_n(in), out);
}

void TestFormat::count_non_finite() {
    QCOMPARE(fmt_n(NaN), QStringLiteral("0"));
    QCOMPARE(fmt_n(INF), QStringLiteral("0"));
    QCOMPARE(fmt_n(-INF), QStringLiteral("0"));
}

void TestFormat::time_data() {
    QTest::addColumn<QJsonValue>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("zero") << QJsonValue(0) << "-";
    QTest::newRow("negative") << QJsonValue(-5) << "-";
    QTest::newRow("empty text") << text("") << "-";
    QTest::newRow("not a number") << text("yesterday") << "-";
    QTest::newRow("null") << QJsonValue() << "-";
    QTest::newRow("known") << QJsonValue(1700000000) << "2023-11-14 22:13:20";
    QTest::newRow("fraction dropped") << QJsonValue(1700000000.9) << "2023-11-14 22:13:20";
    QTest::newRow("numeric text") << text("1700000000") << "2023-11-14 22:13:20";
    QTest::newRow("first second") << QJsonValue(1) << "1970-01-01 00:00:01";
    // The test for "no time" looks at the value before the fraction is dropped: 0.5 is above zero,
    // so it shows second 0, while 0 itself shows "-".
    QTest::newRow("under a second") << QJsonValue(0.5) << "1970-01-01 00:00:00";
    QTest::newRow("end of day") << QJsonValue(86399) << "1970-01-01 23:59:59";
    QTest::newRow("leap day") << QJsonValue(951782400) << "2000-02-29 00:00:00";
    QTest::newRow("past 2038") << QJsonValue(4102444800.0) << "2100-01-01 00:00:00";
    QTest::newRow("last four-digit year") << QJsonValue(253402300799.0) << "9999-12-31 23:59:59";
    // One second after the previous row the year would need five digits, which the fixed layout
    // cannot hold.
    QTest::newRow("five-digit year") << QJsonValue(253402300800.0) << "-";
    QTest::newRow("milliseconds by mistake") << QJsonValue(1.7e15) << "-";
    QTest::newRow("huge") << QJsonValue(1e300) << "-";
}

void TestFormat::time() {
    QFETCH(QJsonValue, in);
    QFETCH(QString, out);
    QCOMPARE(tm(in), out);
}

// Stamps are in UTC whatever the process zone is. In Dhaka, six hours ahead, local time would turn
// 22:13:20 into 04:13:20 of the next day.
void TestFormat::time_any_zone_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("Dhaka") << QByteArray("Asia/Dhaka");
    QTest::newRow("Los Angeles") << QByteArray("America/Los_Angeles");
    QTest::newRow("Kiritimati") << QByteArray("Pacific/Kiritimati");
    // POSIX offsets count westward, so -9:30 means nine and a half hours ahead of UTC. This form
    // needs no zone database.
    QTest::newRow("POSIX offset") << QByteArray("XYZ-9:30");
}

void TestFormat::time_any_zone() {
    QFETCH(QByteArray, zone);
    // Must be a named object: it lives until the function ends, also when a failed QCOMPARE
    // returns early, so the next row starts with the old zone.
    const TimeZone guard(zone);
    QCOMPARE(tm(1700000000), QStringLiteral("2023-11-14 22:13:20"));
    QCOMPARE(tm(951782400), QStringLiteral("2000-02-29 00:00:00"));
}

// At most two characters before the first "@" stay, then four stars whatever the real length. Text
// without "@" is returned unchanged.
void TestFormat::email_data() {
    QTest::addColumn<QJsonValue>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("usual") << text("abcdef@example.com") << "ab****@example.com";
    QTest::newRow("two-character local") << text("ab@x.io") << "ab****@x.io";
    QTest::newRow("no at sign") << text("not-an-address") << "not-an-address";
    QTest::newRow("empty") << text("") << "";
    QTest::newRow("one-character local") << text("a@x.com") << "a****@x.com";
    QTest::newRow("empty local") << text("@x.com") << "****@x.com";
    QTest::newRow("only at sign") << text("@") << "****@";
    QTest::newRow("empty domain") << text("abc@") << "ab****@";
    QTest::newRow("second at drops rest") << text("abc@d.com@evil.com") << "ab****@d.com";
    QTest::newRow("two at signs together") << text("abc@@x") << "ab****@";
    // Characters are counted as code points: the vowel sign after the second letter is a third one
    // and is masked.
    QTest::newRow("bengali local") << text("আমিনুল@x.com") << "আম****@x.com";
    // Two characters, each of two UTF-16 units.
    QTest::newRow("two emoji stay whole") << text("😀😀x@y") << "😀😀****@y";
    // The part kept is three UTF-16 units long; cutting after two would split the emoji's
    // surrogate pair.
    QTest::newRow("emoji second stays whole") << text("a😀b@y") << "a😀****@y";
    QTest::newRow("number read as text") << QJsonValue(12345) << "12345";
    QTest::newRow("null") << QJsonValue() << "";
    QTest::newRow("object") << QJsonValue(QJsonObject{{"e", "a@b"}}) << "";
}

void TestFormat::email() {
    QFETCH(QJsonValue, in);
    QFETCH(QString, out);
    QCOMPARE(mask_email(in), out);
    // The text overload must agree with the JSON one. Other types are left out because toString()
    // makes them empty, which would not match the row for 12345.
    if (in.isString()) QCOMPARE(mask_email(in.toString()), out);
}

// A number the server sent, as text: its shortest exact form, the digits
// that read back as the same number and no more, in plain decimals unless
// those would run past 24 characters.
void TestFormat::server_number_data() {
    QTest::addColumn<double>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("2.3") << 2.3 << "2.3";
    QTest::newRow("0.1") << 0.1 << "0.1";
    QTest::newRow("5") << 5.0 << "5";
    QTest::newRow("2.5") << 2.5 << "2.5";
    QTest::newRow("1e-7") << 1e-7 << "0.0000001";
    QTest::newRow("negative") << -0.25 << "-0.25";
    // The sum is not the double nearest to 0.3, so all 17 digits are needed to read it back.
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.30000000000000004";
    // Written out this takes 22 characters, within the limit of 24; 1.25e-30 would take 34 and
    // keeps its exponent.
    QTest::newRow("large whole") << 1e21 << "1000000000000000000000";
    QTest::newRow("1e300") << 1e300 << "1e+300";
    QTest::newRow("smallest") << 5e-324 << "5e-324";
    QTest::newRow("tiny") << 1.25e-30 << "1.25e-30";
}

void TestFormat::server_number() {
    QFETCH(double, in);
    QFETCH(QString, out);
    QCOMPARE(zarnel::json::text_of(QJsonValue(in)), out);
}

// Whatever text the server sends, the results keep their shape.
void TestFormat::naughty_inputs() {
    const QJsonArray corpus = naughty_strings();
    // Without this a missing or broken corpus file would let the loop pass without checking
    // anything.
    QVERIFY(!corpus.isEmpty());
    for (const QJsonValue& v : corpus) {
        const QString s = v.toString();
        QVERIFY2(MONEY.match(fmt(v)).hasMatch(), qPrintable(s));
        QVERIFY2(COUNT.match(fmt_n(v)).hasMatch(), qPrintable(s));
        const QString stamp = tm(v);
        QVERIFY2(stamp == QLatin1String("-") || STAMP.match(stamp).hasMatch(), qPrintable(s));
        const QString masked = mask_email(v);
        if (s.contains(QLatin1Char('@')))
            QVERIFY2(masked.contains(QLatin1String("****@")), qPrintable(s));
        else
            QCOMPARE(masked, s);
    }
}

QTEST_GUILESS_MAIN(TestFormat)
#include "test_format.moc"
