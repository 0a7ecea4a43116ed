// Each injected fault as a plain HTTP client sees it, and how faults are aimed and spent.
#include "support/devserver_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>
#include <atomic>
#include <chrono>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <thread>

using zarnel::test::DevServer;

namespace {

// The start of the body a drip answer sends. The drip test leaves after five bytes, so it compares
// only the prefix {"ok" with what it received.
const std::string kDripStart = "{\"ok\":true,\"drip\":\"";
// These are 32 bytes, exactly half of the 64 that the drop fault promises in Content-Length. The
// string stops inside a JSON value, so the part that arrives cannot be parsed as a complete
// answer.
const std::string kDropHalf = "{\"ok\":true,\"note\":\"this reply is";

// Holds what one request produced, even when it failed halfway. A status of -1 means that no
// response head came in at all, so a failed connection cannot be mistaken for an HTTP answer.
struct RawAnswer {
    httplib::Error error = httplib::Error::Unknown;
    int status = -1;
    httplib::Headers headers;
    std::string body;

    // Lookup ignores case, as httplib's header map does. An absent header reads as an empty
    // string, which lets a test compare with "" to mean "not sent"; has_header tells absent from
    // empty.
    std::string header(const char* name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    bool has_header(const char* name) const { return headers.find(name) != headers.end(); }
};

// Checks the server's certificate against the CA file the server itself provides, so the tests run
// over verified TLS. Each call makes a new client and therefore a new connection; the 20 second
// read timeout ends a test whose answer stalls.
std::unique_ptr<httplib::SSLClient> client_for(const DevServer& server) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", server.port());
    client->set_ca_cert_path(server.caFile().toStdString());
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(20);
    return client;
}

// POSTs {} to the action and keeps whatever arrives, also from an answer that breaks off.
// The client gives up once `give_up_after` body bytes have come.
RawAnswer post_raw(const DevServer& server, const std::string& action,
                   std::size_t give_up_after = std::string::npos,
                   const httplib::Headers& headers = {}) {
    // When a request fails, httplib's result carries no response. The two callbacks below
    // therefore copy the status, headers and body into raw while they arrive, and a broken answer
    // can still be inspected afterwards.
    RawAnswer raw;
    httplib::Request req;
    req.method = "POST";
    req.path = "/api/?a=" + action;
    // This assignment replaces the whole header collection, so it has to come before set_header
    // adds the content type.
    req.headers = headers;
    req.body = "{}";
    req.set_header("Content-Type", "application/json");
    // Runs once the response head has been read and before the body. Returning true lets the body
    // follow; false would cancel the request.
    req.response_handler = [&](const httplib::Response& res) {
        raw.status = res.status;
        raw.headers = res.headers;
        return true;
    };
    req.content_receiver = [&](const char* data, std::size_t size, std::uint64_t, std::uint64_t) {
        raw.body.append(data, size);
        // The piece is appended before the limit is tested, so the byte that reaches the limit is
        // kept. With a limit of 5 and single bytes, the fifth gives 5 < 5, which is false, and
        // httplib ends with Error::Canceled. The default npos is never reached.
        return raw.body.size() < give_up_after;
    };
    // send() blocks until the exchange is over, so the callbacks may refer to the local raw. The
    // temporary client is destroyed at the end of this statement, which closes its connection.
    raw.error = client_for(server)->send(req).error();
    return raw;
}

// The false argument turns off parse exceptions: malformed or empty text comes back as a discarded
// value, and this returns false instead of throwing.
bool is_json_object(const std::string& text) {
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    return !parsed.is_discarded() && parsed.is_object();
}

// Gives a discarded value for text that is not JSON. Calling value() on anything but an object
// throws, so callers either expect an object or ask is_discarded() first.
nlohmann::json json_of(const std::string& text) {
    return nlohmann::json::parse(text, nullptr, false);
}

} // namespace

class TestDevserverFaults : public QObject {
    Q_OBJECT

    DevServer server_;

    // Sends both settings together and takes the echoed rtt_ms as proof that they arrived. The
    // link belongs to the shared server_, so a test that slows it sets 0, 0 again for the tests
    // after it.
    bool set_link(int rtt_ms, long long rate) {
        const QJsonObject set =
            server_.control("/control/link", {{"rtt_ms", rtt_ms}, {"rate", double(rate)}});
        return set.value("ok").toBool() && set.value("rtt_ms").toInt() == rtt_ms;
    }

private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    // Qt Test runs this before each test function and each data row, so a fault left unspent by
    // one case does not reach the next. The server process itself is shared.
    void init() { QVERIFY(server_.clearFaults()); }

    void delay_answers_normally_after_the_pause() {
        QVERIFY(server_.fault("pub", "delay", {{"ms", 700}, {"count", 1}}));
        // The clock starts before the connection is made, so the measured time includes the TLS
        // handshake. Only a lower bound can be checked from it.
        const auto started = std::chrono::steady_clock::now();
        const RawAnswer delayed = post_raw(server_, "pub");
        const auto waited = std::chrono::steady_clock::now() - started;
        QVERIFY(waited >= std::chrono::milliseconds(700));
        QCOMPARE(delayed.status, 200);
        QVERIFY(json_of(delayed.body).value("ok", false));
    }

    // Its own server, so that stopping it releases the held requests at once.
    void delayed_answers_do_not_hold_up_other_requests() {
        constexpr int kDelayed = 40;
        DevServer busy;
        QVERIFY(busy.start());
        // No count is given, so the fault holds for all forty requests. The 60 second pause is far
        // longer than the 10 second wait below, so none of them can get its regular answer before
        // the probe is done.
        QVERIFY(busy.fault("me", "delay", {{"ms", 60000}}));
        std::atomic<int> finished{0};
        std::vector<std::thread> clients;
        for (int i = 0; i < kDelayed; ++i)
            clients.emplace_back([&] {
                // The threads share busy and finished by reference; both outlive them because the
                // threads are joined before the function ends. The answer is ignored, since
                // stopping the server breaks it off.
                post_raw(busy, "me");
                ++finished;
            });
        // Every delayed request has reached the server before the probe goes out.
        QTRY_COMPARE_WITH_TIMEOUT(busy.log().size(), kDelayed, 10000);
        const QJsonObject probe = busy.api("pub");
        // Read before stop(), because stopping releases the held clients and each of them then
        // raises the counter.
        const int finished_before_probe = finished;
        // Stopping comes before joining: otherwise join() would sit until the clients ran into
        // their own read timeout.
        busy.stop();
        for (auto& c : clients)
            c.join();
        // Checked only after the joins, since a failing QVERIFY returns at once and destroying a
        // thread that is still joinable terminates the process.
        QVERIFY(probe.value("ok").toBool());
        QCOMPARE(finished_before_probe, 0);
    }

    void html500_is_an_html_error_page() {
        QVERIFY(server_.fault("me", "html500"));
        const RawAnswer raw = post_raw(server_, "me");
        // The error describes the transport only. A complete answer with status 500 is still
        // Success here, which separates this fault from drop.
        QCOMPARE(raw.error, httplib::Error::Success);
        QCOMPARE(raw.status, 500);
        // rfind with position 0 is a prefix test, so a charset after the media type is accepted.
        QVERIFY(raw.header("Content-Type").rfind("text/html", 0) == 0);
        QVERIFY(raw.body.rfind("<!DOCTYPE html>", 0) == 0);
        QVERIFY(!is_json_object(raw.body));
    }

    void notjson_is_a_200_that_is_not_json() {
        QVERIFY(server_.fault("me", "notjson"));
        const RawAnswer raw = post_raw(server_, "me");
        QCOMPARE(raw.status, 200);
        QVERIFY(!raw.body.empty());
        // Both JSON parsers have to reject the body, because one could be more lenient than the
        // other. The non-empty check above shows that a real body was refused, not a missing one.
        QVERIFY(json_of(raw.body).is_discarded());
        QVERIFY(QJsonDocument::fromJson(QByteArray::fromStdString(raw.body)).isNull());
    }

    // Status line and headers arrive, Content-Length says 64, half the body comes, and then the
    // connection is closed without a TLS close_notify.
    void drop_breaks_off_after_half_the_promised_body() {
        QVERIFY(server_.fault("me", "drop"));
        const RawAnswer raw = post_raw(server_, "me");
        // The head arrived intact, so status and headers were already stored when the body broke
        // off. Only the error at the end reveals it: 32 of 64 bytes came, which httplib reports as
        // Read.
        QCOMPARE(raw.status, 200);
        QCOMPARE(raw.header("Content-Length"), std::string("64"));
        QCOMPARE(raw.body, kDropHalf);
        QCOMPARE(raw.error, httplib::Error::Read);
    }

    // What the app's network stack makes of it: an error, with the partial body still readable.
    void drop_is_a_closed_connection_for_qt() {
        QVERIFY(server_.fault("me", "drop"));
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(server_.baseUrl() + "?a=me"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // The server's CA is added to the default configuration for this request alone, so other
        // requests in the process keep their usual trust settings.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromPath(server_.caFile()));
        request.setSslConfiguration(ssl);
        QNetworkReply* reply = manager.post(request, QByteArray("{}"));
        // The reply finishes through the event loop, which first runs inside done.wait(), so a spy
        // created after post() still catches the signal.
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(20000));
        QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->readAll(), QByteArray::fromStdString(kDropHalf));
        reply->deleteLater();
    }

    void canned_answers_exactly_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QJsonObject>("headers");
        QTest::newRow("JSON error with 500")
            << 500 << QStringLiteral("{\"ok\":false,\"error\":\"boom\"}")
            << QJsonObject{{"Content-Type", "application/json"}};
        // The last character is one QChar but two bytes in UTF-8. The body has 17 characters and
        // 18 bytes, so this row fails if the length is counted in characters.
        QTest::newRow("teapot, own header")
            << 418 << QString::fromUtf8("short and stout \xc3\xa4")
            << QJsonObject{{"Content-Type", "text/plain"}, {"X-Test", "yes"}};
        // The client is not told to follow redirects, so it reports the 302 itself and the target
        // is never contacted.
        QTest::newRow("redirect") << 302 << QString()
                                  << QJsonObject{{"Location", "https://127.0.0.1:1/elsewhere"}};
        // The fault asks for a length of 999 with a two-byte body; the answer must carry 2, or the
        // client would wait for bytes that never come.
        QTest::newRow("own length ignored")
            << 200 << "{}" << QJsonObject{{"Content-Length", "999"}, {"X-Test", "yes"}};
    }
    void canned_answers_exactly() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QJsonObject, headers);
        QVERIFY(server_.fault("me", "canned",
                              {{"status", status}, {"body", body}, {"headers", headers}}));
        const RawAnswer raw = post_raw(server_, "me");
        QCOMPARE(raw.error, httplib::Error::Success);
        QCOMPARE(raw.status, status);
        QCOMPARE(QByteArray::fromStdString(raw.body), body.toUtf8());
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            // The one header the server sets itself. It is skipped here and compared with the real
            // byte count after the loop.
            if (it.key() == "Content-Length") continue;
            QCOMPARE(raw.header(it.key().toLatin1()), it.value().toString().toStdString());
        }
        QCOMPARE(raw.header("Content-Length"), std::to_string(body.toUtf8().size()));
    }

    void drip_sends_one_byte_at_a_time_until_the_client_leaves() {
        // Cleared first so that entry 0 of the log, read at the end, is the drip request and not
        // one from an earlier test.
        QVERIFY(server_.clearLog());
        QVERIFY(server_.fault("me", "drip", {{"ms", 100}}));
        const auto started = std::chrono::steady_clock::now();
        const RawAnswer raw = post_raw(server_, "me", 5);
        const auto waited = std::chrono::steady_clock::now() - started;
        QCOMPARE(raw.status, 200);
        QCOMPARE(raw.header("Transfer-Encoding"), std::string("chunked"));
        QVERIFY(!raw.has_header("Content-Length"));
        QCOMPARE(raw.body, kDripStart.substr(0, 5));
        QCOMPARE(raw.error, httplib::Error::Canceled);
        // Five bytes at 100 ms each make 500 ms, so the pause comes before the first byte too;
        // pauses only between bytes would give 400 ms.
        QVERIFY(waited >= std::chrono::milliseconds(500));
        // An abandoned drip must not leave the server stuck: the next ordinary request is still
        // answered.
        QVERIFY(server_.api("pub").value("ok").toBool());
        QCOMPARE(server_.log()[0].toObject().value("fault").toString(), QStringLiteral("drip"));
    }

    void drip_with_a_size_ends_as_a_json_object() {
        // With a size the drip ends by itself, so post_raw needs no limit: 40 bytes at 5 ms each,
        // closing as valid JSON.
        QVERIFY(server_.fault("me", "drip", {{"ms", 5}, {"size", 40}}));
        const RawAnswer raw = post_raw(server_, "me");
        QCOMPARE(raw.error, httplib::Error::Success);
        QCOMPARE(raw.body.size(), std::size_t{40});
        QVERIFY(json_of(raw.body).value("ok", false));
    }

    void big_data() {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("expected");
        QTest::newRow("with length") << false << 3'000'000 << 3'000'000;
        QTest::newRow("chunked") << true << 3'000'000 << 3'000'000;
        // Three bytes cannot hold the {"ok":true,...} object, so the answer grows to its minimum
        // of 20 bytes and stays valid JSON.
        QTest::newRow("below the smallest object") << false << 3 << 20;
    }
    void big() {
        QFETCH(bool, chunked);
        QFETCH(int, size);
        QFETCH(int, expected);
        QVERIFY(server_.fault("me", "big", {{"size", size}, {"chunked", chunked}}));
        // Asking for compression must not change what goes over the wire.
        const RawAnswer raw =
            post_raw(server_, "me", std::string::npos, {{"Accept-Encoding", "gzip, deflate, br"}});
        QCOMPARE(raw.error, httplib::Error::Success);
        QCOMPARE(raw.status, 200);
        QVERIFY(!raw.has_header("Content-Encoding"));
        // header() returns "" for an absent header, so this pair also checks that an answer
        // carries either a length or chunked encoding, not both.
        QCOMPARE(raw.header("Content-Length"), chunked ? std::string() : std::to_string(expected));
        QCOMPARE(raw.header("Transfer-Encoding"), chunked ? std::string("chunked") : std::string());
        QCOMPARE(raw.body.size(), std::size_t(expected));
        QVERIFY(json_of(raw.body).value("ok", false));
    }

    void count_limits_a_fault_to_the_next_requests() {
        // The me request in between gets its normal 200 and uses up nothing: the second pub
        // request still fails, and the third is back to normal.
        QVERIFY(server_.fault("pub", "html500", {{"count", 2}}));
        QCOMPARE(post_raw(server_, "pub").status, 500);
        QCOMPARE(post_raw(server_, "me").status, 200);
        QCOMPARE(post_raw(server_, "pub").status, 500);
        QCOMPARE(post_raw(server_, "pub").status, 200);
    }

    void an_action_fault_wins_over_star_and_a_later_one_replaces_it() {
        // The star applies to actions without a fault of their own, including names the server
        // does not know, such as "anything" below.
        QVERIFY(server_.fault("*", "notjson"));
        QVERIFY(server_.fault("me", "html500"));
        QCOMPARE(post_raw(server_, "me").status, 500);
        QVERIFY(!is_json_object(post_raw(server_, "pub").body));
        QVERIFY(!is_json_object(post_raw(server_, "anything").body));
        // Replaces html500 for the same action: 201 shows that the newer fault answers, and that
        // the two do not queue up behind each other.
        QVERIFY(server_.fault("me", "canned", {{"status", 201}, {"body", "{}"}}));
        QCOMPARE(post_raw(server_, "me").status, 201);
        QVERIFY(server_.clearFaults());
        QVERIFY(is_json_object(post_raw(server_, "pub").body));
        QVERIFY(is_json_object(post_raw(server_, "me").body));
    }

    void control_paths_are_never_faulted() {
        // The drop stays in force through all the calls below, so clearing the log, setting state
        // and reading the log would each fail if the star reached the control paths. The log must
        // also hold the pub request alone.
        QVERIFY(server_.fault("*", "drop"));
        QVERIFY(server_.clearLog());
        QVERIFY(!server_.api("pub").value("ok").toBool());
        QVERIFY(server_.setState({}));
        const QJsonArray log = server_.log();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].toObject().value("fault").toString(), QStringLiteral("drop"));
    }

    // ---------------------------------------------------------------- a slow link

    // A new connection waits two round trips (its handshakes), every request one more; only
    // lower bounds are checked, since a busy machine is only ever slower.
    void a_slow_link_adds_its_round_trips() {
        using namespace std::chrono;
        QVERIFY(set_link(150, 0));
        // The client is kept in a variable because post_raw opens a connection per call. With
        // keep-alive the second request reuses the first one's connection and pays one round trip,
        // 150 ms, in place of three, 450 ms.
        auto client = client_for(server_);
        client->set_keep_alive(true);
        auto started = steady_clock::now();
        QCOMPARE(client->Post("/api/?a=pub", "{}", "application/json")->status, 200);
        QVERIFY(steady_clock::now() - started >= milliseconds(3 * 150));
        started = steady_clock::now();
        const auto again = client->Post("/api/?a=pub", "{}", "application/json");
        QVERIFY(steady_clock::now() - started >= milliseconds(150));
        QVERIFY(json_of(again->body).value("ok", false));
        QVERIFY(set_link(0, 0));
    }

    // Bodies go out at the link's byte rate: API answers (the faults' too) and site files.
    void a_slow_link_paces_the_bytes_data() {
        QTest::addColumn<QString>("what");
        QTest::addRow("an API answer") << "api";
        QTest::addRow("a fault's answer") << "big";
        QTest::addRow("a site file") << "blob";
        QTest::addRow("a chunked site file") << "chunked";
    }
    void a_slow_link_paces_the_bytes() {
        using namespace std::chrono;
        QFETCH(QString, what);
        // 24 KiB at 48 KiB per second takes 500 ms. The whole transfer must then last at least
        // 9/10 of that, 450 ms.
        constexpr long long kRate = 48 * 1024;
        constexpr std::size_t kSize = 24 * 1024;
        // The padding alone is kSize characters, so the answer around it is somewhat larger. That
        // is why the received size is checked with >= below.
        if (what == QLatin1String("api"))
            QVERIFY(server_.setState({{"pub", QJsonObject{{"padding", QString(kSize, 'p')}}}}));
        if (what == QLatin1String("big"))
            QVERIFY(server_.fault("pub", "big", {{"size", qint64(kSize)}, {"count", 1}}));
        const bool site_file = what == QLatin1String("blob") || what == QLatin1String("chunked");
        if (site_file)
            QVERIFY(server_
                        .control("/control/blob", {{"path", "/paced.bin"},
                                                   {"size", qint64(kSize)},
                                                   {"chunked", what == "chunked"}})
                        .value("ok")
                        .toBool());
        QVERIFY(set_link(0, kRate));
        httplib::Request req;
        req.method = site_file ? "GET" : "POST";
        req.path = site_file ? "/paced.bin" : "/api/?a=pub";
        if (!site_file) req.body = "{}";
        std::size_t received = 0;
        steady_clock::time_point first_byte{};
        req.content_receiver = [&](const char*, std::size_t size, std::uint64_t, std::uint64_t) {
            // Nothing received yet means this is the first piece; its arrival starts the second
            // clock.
            if (received == 0) first_byte = steady_clock::now();
            received += size;
            return true;
        };
        const auto started = steady_clock::now();
        QCOMPARE(client_for(server_)->send(req).error(), httplib::Error::Success);
        const auto done = steady_clock::now();
        // Link and state are put back before the timing checks, so that a failure there does not
        // leave later tests on a slow link.
        QVERIFY(set_link(0, 0));
        QVERIFY(server_.setState({{"reset", true}}));
        QVERIFY(received >= kSize);
        // The whole body at the rate, and most of it after the first bytes arrived: paced, not
        // held back and sent in one piece.
        QVERIFY(done - started >= milliseconds(1000 * kSize / kRate * 9 / 10));
        // At least 350 ms. The bound is looser than the one above because the piece that starts
        // this clock already brought part of the body with it.
        QVERIFY(done - first_byte >= milliseconds(1000 * kSize / kRate * 7 / 10));
    }

    // Each connection a client opens is counted once, at its handshake, however many requests
    // it carries; one that carries none is counted as unused; the control interface's own
    // connections (every call of this fixture opens one) are left out.
    void connections_are_counted_at_their_handshake() {
        QVERIFY(server_.control("/control/connections/clear").value("ok").toBool());
        auto client = client_for(server_);
        client->set_keep_alive(true);
        // Two requests over one kept-alive connection must add a single handshake; the socket
        // below adds the second.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(client->Post("/api/?a=pub", "{}", "application/json")->status, 200);
        QSslSocket idle;
        QSslConfiguration tls = idle.sslConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(server_.caFile()));
        idle.setSslConfiguration(tls);
        idle.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(server_.port()));
        // Blocks until the TLS handshake is complete, which is the moment that counts. The socket
        // then closes without having sent a request, so it is the one reported as unused.
        QVERIFY(idle.waitForEncrypted(10000));
        idle.disconnectFromHost();
        QCOMPARE(server_.controlGet("/control/connections"),
                 (QJsonObject{{"ok", true}, {"handshakes", 2}, {"unused", 1}}));
        QVERIFY(server_.control("/control/connections/clear").value("ok").toBool());
        // The first client still exists here, so a connection opened before the clearing is not
        // counted again.
        QCOMPARE(server_.controlGet("/control/connections"),
                 (QJsonObject{{"ok", true}, {"handshakes", 0}, {"unused", 0}}));
    }

    void the_link_is_set_by_a_start_option_or_the_control_interface() {
        using namespace std::chrono;
        DevServer slow;
        slow.setExtraArgs({"--link-rtt", "200", "--link-rate", "1000000"});
        QVERIFY(slow.start());
        // A call without fields changes nothing and reports the current setting, which here comes
        // from the start options.
        QCOMPARE(slow.control("/control/link"),
                 (QJsonObject{{"ok", true}, {"rtt_ms", 200}, {"rate", 1000000}}));
        const auto started = steady_clock::now();
        QVERIFY(slow.api("pub").value("ok").toBool());
        // One round trip is the least a request pays, on a new connection or a reused one, so the
        // bound holds either way.
        QVERIFY(steady_clock::now() - started >= milliseconds(200));
        // An absent field keeps its value; mistyped ones are refused and change nothing.
        QCOMPARE(slow.control("/control/link", {{"rate", 0}}),
                 (QJsonObject{{"ok", true}, {"rtt_ms", 200}, {"rate", 0}}));
        QCOMPARE(slow.control("/control/link", {{"rtt_ms", "slow"}}).value("error").toString(),
                 QStringLiteral("\"rtt_ms\" and \"rate\" must be numbers"));
        // Reads the setting once more after the refused call: still 200.
        QCOMPARE(slow.control("/control/link").value("rtt_ms").toInt(), 200);
    }
};

// Runs without a GUI but with an application object, which Qt's network classes need for their
// event loop. The .moc include below is required because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TestDevserverFaults)
#include "test_devserver_faults.moc"
