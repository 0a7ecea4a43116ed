// How an answer body becomes a reply: every file of the JSON test suite, the
// values read, agreement with nlohmann-json's strict parser on mutated texts,
// and large bodies read on the reader's worker thread.
#include "logic/json_reply.h"
#include "logic/json_strict.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QThread>
#include <QtTest>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <random>

using namespace zarnel;

namespace {

QString suite_dir() {
    return QStringLiteral(ZARNEL_TESTDATA_DIR) + QStringLiteral("/jsontestsuite/test_parsing");
}

bool starts_as_object(const QByteArray& body) {
    return body.trimmed().startsWith('{');
}

// The test suite's "i_" files (either verdict allowed) that hold one JSON value
// by the strict rules: numbers that a double holds (rounded, or zero when too
// close to it) and nesting within the bound. The others are invalid UTF-8 or
// UTF-16, a byte order mark, half a surrogate pair, or a number past a double.
const QStringList kStrictImplementationDefined{
    "i_number_double_huge_neg_exp.json",   "i_number_real_underflow.json",
    "i_number_too_big_neg_int.json",       "i_number_too_big_pos_int.json",
    "i_number_very_big_negative_int.json", "i_structure_500_nested_arrays.json",
};

bool strict_verdict_expected(const QString& name) {
    if (name.startsWith(QLatin1String("y_"))) return true;
    if (name.startsWith(QLatin1String("n_"))) return false;
    return kStrictImplementationDefined.contains(name);
}

// A valid document nested `depth` deep, arrays and objects taking turns.
QByteArray nested(int depth) {
    QByteArray open, close;
    for (int i = 0; i < depth; ++i) {
        open += i % 2 ? "{\"k\":" : "[";
        close.prepend(i % 2 ? '}' : ']');
    }
    return open + '0' + close;
}

// The strict rules as nlohmann-json's strict parser applies them, with the same
// depth bound, refusing a byte order mark and NUL bytes: what every reply was
// checked against before it was read.
struct NlohmannDepth {
    using Json = nlohmann::json;
    int depth = 0;
    bool start_object(std::size_t) { return ++depth <= json::MAX_DEPTH; }
    bool start_array(std::size_t) { return ++depth <= json::MAX_DEPTH; }
    bool end_object() { return --depth, true; }
    bool end_array() { return --depth, true; }
    bool key(Json::string_t&) { return true; }
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }
};

bool nlohmann_strict(const QByteArray& text) {
    if (text.startsWith("\xEF\xBB\xBF") || text.contains('\0')) return false;
    NlohmannDepth sax;
    return nlohmann::json::sax_parse(text.begin(), text.end(), &sax,
                                     nlohmann::json::input_format_t::json, true);
}

// Equal values of the same kinds, an integer and a double told apart.
bool same(const QJsonValue& a, const QJsonValue& b) {
    if (a.type() != b.type()) return false;
    if (a.isDouble())
        return a.toVariant().typeId() == b.toVariant().typeId() && a.toVariant() == b.toVariant();
    if (a.isArray()) {
        const QJsonArray x = a.toArray(), y = b.toArray();
        if (x.size() != y.size()) return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!same(x.at(i), y.at(i))) return false;
        return true;
    }
    if (a.isObject()) {
        const QJsonObject x = a.toObject(), y = b.toObject();
        if (x.keys() != y.keys()) return false;
        for (const QString& k : x.keys())
            if (!same(x.value(k), y.value(k))) return false;
        return true;
    }
    return a == b;
}

QByteArray text_of(const QJsonValue& v) {
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
}

// Qt's reading of a valid text (it reads no bare value, so it reads it in an
// array), or nothing when Qt refuses it. Qt drops a U+FEFF that begins a string
// without escapes (values_read shows it kept): such texts are not compared.
std::optional<QJsonValue> qt_reading(const QByteArray& text) {
    if (text.contains("\xEF\xBB\xBF")) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    return doc.array().at(0);
}

// Bytes and pieces that the strict rules turn on.
const QList<QByteArray> kPieces{
    "{",
    "}",
    "[",
    "]",
    ":",
    ",",
    "\"",
    "\\",
    "/",
    "u",
    "0",
    "1",
    "9",
    "-",
    "+",
    ".",
    "e",
    "E",
    "a",
    "F",
    "t",
    "n",
    " ",
    "\t",
    "\n",
    "\r",
    "\x0b",
    QByteArray(1, '\0'),
    "\x1f",
    "\x7f",
    "\x80",
    "\xbf",
    "\xc0",
    "\xc1",
    "\xc2",
    "\xdf",
    "\xe0",
    "\xed",
    "\xef",
    "\xf0",
    "\xf4",
    "\xf5",
    "\xff",
    "\xEF\xBB\xBF",
    "\\u",
    "\\uD800",
    "\\uDC00",
    "\\uDBFF\\uDFFF",
    "\\u00e9",
    "\\x",
    "1e400",
    "1e-400",
    "-0",
    "0.",
    ".5",
    "2e308",
    "true",
    "false",
    "null",
    "\xe0\xa6\xb2",
    "\xf0\x9f\x98\x80",
    "\xed\xa0\x80",
    "\xf4\x90\x80\x80",
};

// `text` changed in one to three places: a piece put in or over it, a byte
// taken out, a stretch repeated, or its end cut off.
QByteArray mutated(QByteArray text, std::mt19937& random) {
    const auto pick = [&](qsizetype n) { return qsizetype(random() % std::max<qsizetype>(1, n)); };
    for (int edits = 1 + int(random() % 3); edits > 0; --edits) {
        const qsizetype at = pick(text.size() + 1);
        switch (random() % 5) {
        case 0:
            text.insert(at, kPieces.at(pick(kPieces.size())));
            break;
        case 1:
            if (at < text.size()) text.replace(at, 1, kPieces.at(pick(kPieces.size())));
            break;
        case 2:
            if (at < text.size()) text.remove(at, 1);
            break;
        case 3:
            text.insert(at, text.mid(pick(text.size()), 1 + pick(8)));
            break;
        case 4:
            text.truncate(at);
            break;
        }
    }
    return text;
}

QList<QByteArray> suite_texts() {
    QList<QByteArray> texts;
    const QDir dir(suite_dir());
    for (const QString& f : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(f));
        if (file.open(QIODevice::ReadOnly)) texts.append(file.readAll());
    }
    return texts;
}

// `ZARNEL_JSON_MUTATIONS` lengthens the mutated run (a short one in the suite),
// `ZARNEL_JSON_SEED` changes it.
int mutation_count() {
    const int n = qEnvironmentVariableIntValue("ZARNEL_JSON_MUTATIONS");
    return n > 0 ? n : 20000;
}

// A body of exactly `size` bytes: one object whose text pads it.
QByteArray padded_object(qsizetype size) {
    const QByteArray head = "{\"ok\":true,\"pad\":\"", tail = "\"}";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// Reads `body` through `reader` as the server client does, noting the thread
// that ran the caller's reading and the one that resumed the caller; of the
// record, the reading keeps the length of its padding.
struct ReadThreads {
    std::optional<QJsonObject> record;
    QThread* then_ran_on = nullptr;
    QThread* resumed_on = nullptr;
    bool done = false;
};

QCoro::Task<> read_noting_threads(ReplyReader& reader, QByteArray body, ReadThreads& out) {
    // Named before the co_await: g++ 12 destroys a lambda in its statement twice.
    ReplyReader::Then note = [&out](const QJsonObject& record) {
        out.then_ran_on = QThread::currentThread();
        return QJsonObject{{"pad", record.value("pad").toString().size()}};
    };
    out.record = co_await reader.read(std::move(body), std::move(note));
    out.resumed_on = QThread::currentThread();
    out.done = true;
}

} // namespace

class TestReplyParse : public QObject {
    Q_OBJECT
private slots:
    void suite_file_data() {
        QTest::addColumn<QString>("path");
        const QStringList files = QDir(suite_dir()).entryList({"*.json"}, QDir::Files, QDir::Name);
        QVERIFY2(files.size() > 300, "the JSON test suite is missing");
        for (const QString& f : files)
            QTest::newRow(qPrintable(f)) << QDir(suite_dir()).filePath(f);
    }
    void suite_file() {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray body = f.readAll();
        const QString name = QFileInfo(path).fileName();
        const std::optional<QJsonObject> reply = parse_reply_body(body);
        QCOMPARE(json::is_strict_json(body), strict_verdict_expected(name));
        QCOMPARE(nlohmann_strict(body), strict_verdict_expected(name)); // judged as ever
        if (name.startsWith(QLatin1String("y_")))
            QCOMPARE(reply.has_value(), starts_as_object(body));
        else if (name.startsWith(QLatin1String("n_")))
            QVERIFY2(!reply.has_value(), "invalid JSON was taken as a reply");
        else if (reply)
            QVERIFY(starts_as_object(body));
    }

    void strict_checker_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("object") << QByteArray(R"({"ok":true,"n":-1.5e+3})") << true;
        QTest::newRow("trailing dot") << QByteArray(R"({"n":2.})") << false;
        QTest::newRow("leading zero") << QByteArray(R"({"n":01})") << false;
        QTest::newRow("raw tab in string") << QByteArray("{\"s\":\"a\tb\"}") << false;
        QTest::newRow("trailing comma") << QByteArray(R"({"a":1,})") << false;
        QTest::newRow("overlong utf8") << QByteArray("{\"s\":\"\xC0\xAF\"}") << false;
        QTest::newRow("encoded surrogate") << QByteArray("{\"s\":\"\xED\xA0\x80\"}") << false;
        QTest::newRow("bengali") << QByteArray("{\"s\":\"\xE0\xA6\xB2\"}") << true;
        QTest::newRow("escaped surrogate pair") << QByteArray(R"({"s":"\uD83D\uDE00"})") << true;
        QTest::newRow("escaped lone surrogate") << QByteArray(R"({"s":"\uD800"})") << false;
        QTest::newRow("number past a double") << QByteArray(R"({"n":1e400})") << false;
        QTest::newRow("two values") << QByteArray("{} {}") << false;
        QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF{}") << false;
        QTest::newRow("deep") << QByteArray(100000, '[') << false;
        QTest::newRow("nested to the default limit") << nested(512) << true;
        QTest::newRow("nested one past the default limit") << nested(513) << false;
        QTest::newRow("nul after the value") << QByteArray("{\"a\":1}\0junk", 12) << false;
    }
    void strict_checker() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QCOMPARE(json::is_strict_json(text), valid);
    }

    void values_read_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("a name given twice: the later counts")
            << QByteArray(R"({"a":1,"a":"two"})") << QJsonValue(QJsonObject{{"a", "two"}});
        QTest::newRow("a whole number with a fraction is an integer")
            << QByteArray("[1.0,-0.0,1E2,0.1e1]")
            << QJsonValue(QJsonArray{qint64(1), qint64(0), qint64(100), qint64(1)});
        QTest::newRow("integers past a double's precision stay exact")
            << QByteArray("[9007199254740993,-9223372036854775808]")
            << QJsonValue(QJsonArray{qint64(9007199254740993), qint64(INT64_MIN)});
        QTest::newRow("past qint64: a double")
            << QByteArray("[9223372036854775808,123123123123123123123123123123,0.5]")
            << QJsonValue(QJsonArray{9223372036854775808.0, 1.2312312312312312e29, 0.5});
        QTest::newRow("too close to zero for a double: zero")
            << QByteArray("[1e-400,-2e-324,4.9e-324]")
            << QJsonValue(QJsonArray{qint64(0), qint64(0), 4.9406564584124654e-324});
        QTest::newRow("escapes")
            << QByteArray(
                   "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\",\"\\u00e9\\uD83D\\uDE00\",\"a\\u0000b\"]")
            << QJsonValue(QJsonArray{QStringLiteral("\"\\/\b\f\n\r\t"),
                                     QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80"),
                                     QString::fromUtf16(u"a\0b", 3)});
        QTest::newRow("UTF-8 names and texts")
            << QByteArray("{\"\xe0\xa6\xb2\":\"\xe0\xa6\xb2\xf0\x9f\x98\x80\"}")
            << QJsonValue(QJsonObject{{QString::fromUtf8("\xe0\xa6\xb2"),
                                       QString::fromUtf8("\xe0\xa6\xb2\xf0\x9f\x98\x80")}});
        QTest::newRow("U+FEFF where a string begins, and after an escape")
            << QByteArray("[\"\xEF\xBB\xBFx\",\"\\u0041\xEF\xBB\xBF\"]")
            << QJsonValue(QJsonArray{QChar(0xFEFF) + QStringLiteral("x"),
                                     QStringLiteral("A") + QChar(0xFEFF)});
        QTest::newRow("nested, every kind")
            << QByteArray(R"( {"a" : [ {"b":[]} , {} ] ,"c":{"d":null,"e":true,"f":false}} )")
            << QJsonValue(QJsonObject{
                   {"a", QJsonArray{QJsonObject{{"b", QJsonArray()}}, QJsonObject()}},
                   {"c", QJsonObject{{"d", QJsonValue::Null}, {"e", true}, {"f", false}}}});
        QTest::newRow("a bare value") << QByteArray(R"( "x" )") << QJsonValue("x");
    }
    void values_read() {
        QFETCH(QByteArray, text);
        QFETCH(QJsonValue, value);
        const std::optional<QJsonValue> read = json::read_strict(text);
        QVERIFY(read);
        QVERIFY2(same(*read, value), text_of(*read) + " instead of " + text_of(value));
    }

    // The verdict of nlohmann-json's strict parser on texts a byte or a few away
    // from the suite's, and where it accepts, the values Qt's reader builds.
    void agrees_with_the_strict_rules_on_mutated_texts() {
        const QList<QByteArray> seeds = suite_texts();
        QVERIFY(seeds.size() > 300);
        std::mt19937 random(qEnvironmentVariableIntValue("ZARNEL_JSON_SEED"));
        int accepted = 0;
        for (int i = 0; i < mutation_count(); ++i) {
            const QByteArray text = mutated(seeds.at(int(random() % seeds.size())), random);
            const std::optional<QJsonValue> read = json::read_strict(text);
            QVERIFY2(read.has_value() == nlohmann_strict(text),
                     text.toPercentEncoding().constData());
            if (!read) continue;
            ++accepted;
            if (const std::optional<QJsonValue> qt = qt_reading(text))
                QVERIFY2(same(*read, *qt), text.toPercentEncoding().constData());
        }
        QVERIFY2(accepted > mutation_count() / 50, "too few mutated texts were valid");
    }

    void stop_ends_the_reading() {
        std::atomic<bool> stop = false;
        QVERIFY(json::read_strict(R"({"a":[1,2]})", json::MAX_DEPTH, &stop));
        stop = true;
        QVERIFY(!json::read_strict(R"({"a":[1,2]})", json::MAX_DEPTH, &stop));
        QVERIFY(!json::read_strict("1", json::MAX_DEPTH, &stop));
    }

    // Small bodies are read on the interface thread, larger ones on the worker;
    // either way the caller's reading runs where the record was read and the
    // caller is resumed on the interface thread with the record.
    void large_bodies_are_read_on_the_worker_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("on_worker");
        QTest::newRow("at the threshold") << READ_ON_WORKER_BYTES << false;
        QTest::newRow("a byte over") << READ_ON_WORKER_BYTES + 1 << true;
        QTest::newRow("a megabyte") << qsizetype(1 << 20) << true;
    }
    void large_bodies_are_read_on_the_worker() {
        QFETCH(qsizetype, size);
        QFETCH(bool, on_worker);
        ReplyReader reader;
        const QByteArray body = padded_object(size);
        QCOMPARE(body.size(), size);
        ReadThreads seen;
        QCoro::Task<> reading = read_noting_threads(reader, body, seen);
        QTRY_VERIFY(seen.done);
        QVERIFY(seen.record);
        QCOMPARE(*seen.record, (QJsonObject{{"pad", size - 20}})); // what the reading kept
        QCOMPARE(seen.then_ran_on != QThread::currentThread(), on_worker);
        QCOMPARE(seen.resumed_on, QThread::currentThread());
    }

    void refused_bodies_give_nothing_on_the_worker_too_data() {
        QTest::addColumn<QByteArray>("body");
        const QByteArray large = padded_object(READ_ON_WORKER_BYTES * 4);
        QTest::newRow("an array") << "[" + large + "]";
        QTest::newRow("a trailing dot") << large.chopped(1) + ",\"n\":2.}";
        QTest::newRow("cut short") << large.chopped(1);
    }
    void refused_bodies_give_nothing_on_the_worker_too() {
        QFETCH(QByteArray, body);
        ReplyReader reader;
        ReadThreads seen;
        QCoro::Task<> reading = read_noting_threads(reader, body, seen);
        QTRY_VERIFY(seen.done);
        QVERIFY(!seen.record);
        QCOMPARE(seen.then_ran_on, nullptr);
    }

    // The deepest nesting allowed fits in the worker's stack.
    void deepest_reply_on_the_worker() {
        const QByteArray body = "{\"pad\":\"" + QByteArray(READ_ON_WORKER_BYTES, 'x') +
                                "\",\"k\":" + nested(json::MAX_DEPTH - 1) + "}";
        ReplyReader reader;
        ReadThreads seen;
        QCoro::Task<> reading = read_noting_threads(reader, body, seen);
        QTRY_VERIFY(seen.done);
        QVERIFY(seen.record);
        QVERIFY(seen.then_ran_on != QThread::currentThread());
    }

    // A reader that goes while its worker reads takes the reading with it: the
    // caller goes on at once with nothing (it is not left suspended), and
    // nothing is handed back to what is gone.
    void a_reading_ends_with_its_reader() {
        QSemaphore reading_started, go_on;
        auto reader = std::make_unique<ReplyReader>();
        std::optional<std::optional<QJsonObject>> resumed;
        auto wait = [](ReplyReader& r, QByteArray body, QSemaphore& started, QSemaphore& go,
                       std::optional<std::optional<QJsonObject>>& told) -> QCoro::Task<> {
            ReplyReader::Then hold = [&started, &go](const QJsonObject& record) {
                started.release();
                go.acquire();
                return record;
            };
            told = co_await r.read(std::move(body), std::move(hold));
        };
        QCoro::Task<> task =
            wait(*reader, padded_object(READ_ON_WORKER_BYTES * 2), reading_started, go_on, resumed);
        QVERIFY(reading_started.tryAcquire(1, 10000));
        go_on.release();
        reader.reset();
        QVERIFY(resumed);
        QVERIFY(!*resumed);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(task.isReady());
    }

    void oversized_body_is_refused() {
        QByteArray body = "{\"pad\":\"";
        body += QByteArray(MAX_REPLY_BYTES, 'x');
        body += "\"}";
        QVERIFY(!parse_reply_body(body));
    }
};

QTEST_GUILESS_MAIN(TestReplyParse)
#include "test_reply_parse.moc"
