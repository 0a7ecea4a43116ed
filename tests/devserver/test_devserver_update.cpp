// The update announcement with a package the server serves itself, and site answers that
// break off halfway, as a plain HTTP client sees them.
#include "support/devserver_process.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QTest>
#include <httplib.h>

using zarnel::test::DevServer;

namespace {

// The defaults stand for "nothing arrived": a status of -1 means that no response head was
// received.
struct Download {
    httplib::Error error = httplib::Error::Unknown;
    int status = -1;
    httplib::Headers headers;
    std::string body;

    bool has_header(const char* name) const { return headers.find(name) != headers.end(); }
    // Gives an empty string for an absent header, so has_header() is needed to tell absent from
    // empty.
    std::string header(const char* name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    // Hashes the bytes that really arrived and gives 64 lower-case hex digits, the form of the
    // announced digest.
    QString sha256() const {
        return QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromStdString(body), QCryptographicHash::Sha256)
                .toHex());
    }
};

// GETs `path` and keeps whatever arrives, also from an answer that breaks off.
Download get(const DevServer& server, const std::string& path) {
    httplib::SSLClient client("127.0.0.1", server.port());
    // The server's certificate comes from the test's own CA, so that CA has to be set for the
    // verification below to pass.
    client.set_ca_cert_path(server.caFile().toStdString());
    client.enable_server_certificate_verification(true);
    client.set_read_timeout(20);
    Download d;
    httplib::Request req;
    req.method = "GET";
    req.path = path;
    // Runs once the head is in and before the body. Status and headers are kept here because a
    // broken-off answer ends as an error without a response to read them from. Returning true lets
    // the body follow.
    req.response_handler = [&](const httplib::Response& res) {
        d.status = res.status;
        d.headers = res.headers;
        return true;
    };
    // Collects the body piece by piece, so the part that came before a break is kept.
    req.content_receiver = [&](const char* data, std::size_t size, std::uint64_t, std::uint64_t) {
        d.body.append(data, size);
        return true;
    };
    d.error = client.send(req).error();
    return d;
}

std::string path_of(const QJsonObject& update) {
    const QString apk = update.value("apk").toString();
    return apk.mid(apk.indexOf(QLatin1Char('/'), QStringLiteral("https://").size())).toStdString();
}

} // namespace

// Each test posts an announcement to the control side and then acts as a client of the same
// server. The control reply holds both the announcement as clients see it, under "update", and the
// true path and digest to compare it with.
class TestDevserverUpdate : public QObject {
    Q_OBJECT

    DevServer server_;

    QJsonObject announce(const QJsonObject& body) const {
        return server_.control(QStringLiteral("/control/update"), body);
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    // Qt runs this before each data row, so no row sees an earlier announcement.
    // refuses_malformed_requests depends on that when it expects none.
    void init() { server_.resetBetweenTests(); }

    void serves_the_announced_package_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("length");
        QTest::addColumn<int>("stall_ms");
        QTest::newRow("with its length") << 300000 << true << 0;
        QTest::newRow("chunked, no length") << 300000 << false << 0;
        // Shorter than the four signature bytes, so the check of the package's beginning is
        // skipped for this row.
        QTest::newRow("one byte") << 1 << true << 0;
        QTest::newRow("pausing halfway") << 100000 << true << 50;
    }
    // Downloads what was announced and compares length, digest and headers with the announcement,
    // whether the answer has a fixed length, is chunked or pauses on the way.
    void serves_the_announced_package() {
        QFETCH(int, size);
        QFETCH(bool, length);
        QFETCH(int, stall_ms);
        const QJsonObject answer =
            announce({{"size", size}, {"length", length}, {"stall_ms", stall_ms}});
        QVERIFY2(answer.value("ok").toBool(), qPrintable(answer.value("error").toString()));
        const QJsonObject update = answer.value("update").toObject();
        QCOMPARE(update.value("apk").toString(),
                 server_.siteUrl() + answer.value("path").toString());
        QCOMPARE(update.value("sha256").toString(), answer.value("sha256").toString());
        QCOMPARE(update.value("size").toInt(), size);
        QVERIFY(update.value("url").toString().startsWith("https://"));
        QVERIFY(!update.value("version").toString().isEmpty());

        const Download d = get(server_, path_of(update));
        QCOMPARE(d.error, httplib::Error::Success);
        QCOMPARE(d.status, 200);
        QCOMPARE(int(d.body.size()), size);
        QCOMPARE(d.sha256(), update.value("sha256").toString());
        // A chunked answer must not state a length, so the header's absence is checked as well as
        // its presence.
        QCOMPARE(d.has_header("Content-Length"), length);
        if (length) QCOMPARE(d.header("Content-Length"), std::to_string(size));
        // An APK is a ZIP archive, and these four bytes begin its first entry.
        if (size >= 4) QCOMPARE(d.body.substr(0, 4), std::string("PK\x03\x04", 4));
    }

    void announcement_rides_on_replies_or_the_public_configuration_data() {
        QTest::addColumn<QString>("in");
        QTest::newRow("every reply") << "reply";
        QTest::newRow("public configuration") << "pub";
    }
    // The announcement appears in one of two places, at the top of the reply or under cfg, and the
    // other has to stay empty. A missing key reads as an empty object, so both places can be read
    // either way.
    void announcement_rides_on_replies_or_the_public_configuration() {
        QFETCH(QString, in);
        const QJsonObject answer = announce({{"in", in}});
        QVERIFY(answer.value("ok").toBool());
        const QJsonObject pub = server_.api(QStringLiteral("pub"));
        const QJsonObject in_cfg = pub.value("cfg").toObject().value("update").toObject();
        const QJsonObject on_top = pub.value("update").toObject();
        QCOMPARE(in == "pub" ? in_cfg : on_top, answer.value("update").toObject());
        QVERIFY((in == "pub" ? on_top : in_cfg).isEmpty());
    }

    void announcement_fields_follow_the_request_data() {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QString>("digest"); // right, wrong or none
        QTest::addColumn<bool>("has_size");
        QTest::newRow("wrong digest") << QJsonObject{{"digest", "wrong"}} << "wrong" << true;
        QTest::newRow("no digest") << QJsonObject{{"digest", "none"}} << "none" << true;
        QTest::newRow("no size") << QJsonObject{{"announce_size", false}} << "right" << false;
        // Address and version are passed on as given, even with a scheme other than https; the
        // digest and size still describe the package.
        QTest::newRow("own page and version")
            << QJsonObject{{"url", "ftp://x.test/get"}, {"version", "3.1.4"}} << "right" << true;
    }
    // The announcement can be made to mislead, while the "sha256" beside it in the control reply
    // always tells the true digest.
    void announcement_fields_follow_the_request() {
        QFETCH(QJsonObject, request);
        QFETCH(QString, digest);
        QFETCH(bool, has_size);
        const QJsonObject answer = announce(request);
        QVERIFY(answer.value("ok").toBool());
        const QJsonObject update = answer.value("update").toObject();
        const QString truth = answer.value("sha256").toString();
        QCOMPARE(truth.size(), 64);
        if (digest == "none") QVERIFY(!update.contains("sha256"));
        if (digest == "right") QCOMPARE(update.value("sha256").toString(), truth);
        if (digest == "wrong") {
            // The wrong digest is still well-formed, so a client can refuse it only by comparing
            // it with the download.
            QCOMPARE(update.value("sha256").toString().size(), 64);
            QVERIFY(update.value("sha256").toString() != truth);
        }
        QCOMPARE(update.contains("size"), has_size);
        // Only rows that set these fields check them; for the others the server chooses the
        // values.
        for (const char* key : {"url", "version"})
            if (request.contains(key)) QCOMPARE(update.value(key), request.value(key));
        // Whatever the announcement claims, the package served is the one with the true digest.
        QCOMPARE(get(server_, path_of(update)).sha256(), truth);
    }

    // The whole length is promised (unless chunked), half of it comes, and the connection is
    // closed; the answers after the cut ones are whole.
    void cut_answers_break_off_halfway_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("length");
        QTest::newRow("package") << "update" << true;
        QTest::newRow("chunked package") << "update" << false;
        QTest::newRow("blob") << "blob" << true;
    }
    // "cuts" is the number of answers to break off. With 2, the first two downloads stop at
    // 100'000 of 200'000 bytes and the third is whole.
    void cut_answers_break_off_halfway() {
        QFETCH(QString, source);
        QFETCH(bool, length);
        constexpr int kSize = 200000;
        std::string path = "/cut/file.bin";
        if (source == "update") {
            const QJsonObject answer = announce({{"size", kSize}, {"cuts", 2}, {"length", length}});
            QVERIFY(answer.value("ok").toBool());
            path = path_of(answer.value("update").toObject());
        } else {
            const QJsonObject answer = server_.control(
                QStringLiteral("/control/blob"),
                {{"path", QString::fromStdString(path)}, {"size", kSize}, {"cuts", 2}});
            QVERIFY(answer.value("ok").toBool());
        }
        for (int cut = 0; cut < 2; ++cut) {
            const Download d = get(server_, path);
            QCOMPARE(d.status, 200);
            // The client has to see an error in the chunked case too: there no length is missed,
            // but the closing chunk never comes.
            QVERIFY(d.error != httplib::Error::Success);
            QCOMPARE(int(d.body.size()), kSize / 2);
            // The head promises all 200'000 bytes although half of them arrive.
            if (length) QCOMPARE(d.header("Content-Length"), std::to_string(kSize));
        }
        const Download whole = get(server_, path);
        QCOMPARE(whole.error, httplib::Error::Success);
        QCOMPARE(int(whole.body.size()), kSize);
    }

    void refuses_malformed_requests_data() {
        QTest::addColumn<QJsonObject>("request");
        QTest::newRow("size 0") << QJsonObject{{"size", 0}};
        QTest::newRow("negative size") << QJsonObject{{"size", -5}};
        QTest::newRow("fractional size") << QJsonObject{{"size", 10.5}};
        QTest::newRow("size as text") << QJsonObject{{"size", "1000"}};
        // One byte over the limit: 67'108'865.
        QTest::newRow("size past 64 MiB") << QJsonObject{{"size", 64 * 1024 * 1024 + 1}};
        QTest::newRow("unknown digest") << QJsonObject{{"digest", "maybe"}};
        QTest::newRow("unknown place") << QJsonObject{{"in", "cfg"}};
        QTest::newRow("negative cuts") << QJsonObject{{"cuts", -1}};
        QTest::newRow("length as text") << QJsonObject{{"length", "yes"}};
        QTest::newRow("version as number") << QJsonObject{{"version", 3}};
    }
    void refuses_malformed_requests() {
        QFETCH(QJsonObject, request);
        const QJsonObject answer = announce(request);
        // The default of true makes a reply without "ok" fail here instead of passing as a
        // refusal.
        QCOMPARE(answer.value("ok").toBool(true), false);
        QVERIFY(!answer.value("error").toString().isEmpty());
        // Nothing was announced.
        QVERIFY(!server_.api(QStringLiteral("pub")).contains("update"));
    }
};

QTEST_GUILESS_MAIN(TestDevserverUpdate)
#include "test_devserver_update.moc"
