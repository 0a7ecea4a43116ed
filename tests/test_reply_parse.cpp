// How an answer body becomes a reply: every file of the JSON test suite.
#include "logic/json_strict.h"
#include "logic/net.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace zarnel;

namespace {

QString suite_dir() {
    return QStringLiteral(ZARNEL_TESTDATA_DIR) + QStringLiteral("/jsontestsuite/test_parsing");
}

bool starts_as_object(const QByteArray& body) {
    return body.trimmed().startsWith('{');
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

    void oversized_body_is_refused() {
        QByteArray body = "{\"pad\":\"";
        body += QByteArray(MAX_REPLY_BYTES, 'x');
        body += "\"}";
        QVERIFY(!parse_reply_body(body));
    }
};

QTEST_GUILESS_MAIN(TestReplyParse)
#include "test_reply_parse.moc"
