// A server the app must not trust: an expired certificate, one not valid yet,
// one for another host, a self-signed one, one from an unknown authority, and
// a server that offers TLS 1.0 alone. The launch check and a sign-in both end
// in the app's failure state, and the server's request log shows that no
// request (so no token and no password) ever reached it.
#include "logic/net.h"
#include "support/member.h"
#include "support/tap.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslError>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

const QString kPassword = QStringLiteral("Secret123");
const QByteArray kCachedConfig = R"({"signup_bonus":5,"brand":{"app_name":"Zarnel"}})";

// What the test itself does to reach a server the app refuses: it trusts the
// development CA, lets every certificate through and accepts TLS 1.0, and
// notes the handshake errors it let through.
class LenientClient {
public:
    explicit LenientClient(const DevServer& server) : server_(server) {}

    QJsonObject post(const QString& path, const QJsonObject& body) {
        QNetworkRequest req(QUrl(server_.siteUrl() + path));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        return finish(nam_.post(prepared(req), QJsonDocument(body).toJson()));
    }
    QJsonObject get(const QString& path) {
        QNetworkRequest req(QUrl(server_.siteUrl() + path));
        return finish(nam_.get(prepared(req)));
    }
    QJsonArray api_log() { return get(QStringLiteral("/control/log")).value("requests").toArray(); }
    QJsonArray files_log() {
        return get(QStringLiteral("/control/files/log")).value("requests").toArray();
    }

    QList<QSslError::SslError> errors; // every handshake error let through, in order
    bool tls10 = false;                // the last answer came over TLS 1.0

private:
    QNetworkRequest prepared(QNetworkRequest req) const {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(server_.caFile()));
        tls.setProtocol(QSsl::AnyProtocol);
        // OpenSSL 3 signs no TLS 1.0 handshake above security level 0.
        tls.setBackendConfigurationOption("MinProtocol", QByteArray("TLSv1"));
        tls.setBackendConfigurationOption("CipherString", QByteArray("DEFAULT:@SECLEVEL=0"));
        req.setSslConfiguration(tls);
        return req;
    }
    QJsonObject finish(QNetworkReply* reply) {
        QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                         [this, reply](const QList<QSslError>& list) {
                             for (const QSslError& e : list)
                                 if (!errors.contains(e.error())) errors.append(e.error());
                             reply->ignoreSslErrors();
                         });
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !done.wait(30000)) qWarning("LenientClient: no answer");
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        tls10 = reply->sslConfiguration().sessionProtocol() == QSsl::TlsV1_0;
        QT_WARNING_POP
        const QJsonObject out = QJsonDocument::fromJson(reply->readAll()).object();
        if (reply->error() != QNetworkReply::NoError)
            qWarning("LenientClient: %s", qPrintable(reply->errorString()));
        reply->deleteLater();
        return out;
    }

    const DevServer& server_;
    QNetworkAccessManager nam_;
};

bool idle(AppRun& r) {
    return app_idle(r.app->net());
}

} // namespace

class TestCerts : public QObject {
    Q_OBJECT
    DevServer server;
    int seq = 0;

private slots:
    void cleanup() { server.stop(); }

    void refused_server_gets_nothing_data() {
        QTest::addColumn<QStringList>("server_args");
        QTest::addColumn<QList<QSslError::SslError>>("handshake_errors");
        QTest::addColumn<bool>("tls10");
        QTest::addColumn<bool>("refused");
        using E = QSslError;
        // The first row shows that the log check sees the app's requests when
        // the certificate is sound.
        QTest::newRow("trusted (control)")
            << QStringList() << QList<E::SslError>() << false << false;
        QTest::newRow("expired") << QStringList{"--bad-cert", "expired"}
                                 << QList<E::SslError>{E::CertificateExpired} << false << true;
        QTest::newRow("not yet valid")
            << QStringList{"--bad-cert", "not-yet-valid"}
            << QList<E::SslError>{E::CertificateNotYetValid} << false << true;
        QTest::newRow("wrong host name")
            << QStringList{"--bad-cert", "wrong-host"} << QList<E::SslError>{E::HostNameMismatch}
            << false << true;
        QTest::newRow("self-signed")
            << QStringList{"--bad-cert", "self-signed"}
            << QList<E::SslError>{E::SelfSignedCertificate} << false << true;
        QTest::newRow("unknown authority")
            << QStringList{"--bad-cert", "unknown-ca"}
            << QList<E::SslError>{E::UnableToGetLocalIssuerCertificate,
                                  E::UnableToVerifyFirstCertificate}
            << false << true;
        QTest::newRow("TLS 1.0 only")
            << QStringList{"--tls10-only"} << QList<E::SslError>() << true << true;
    }
    void refused_server_gets_nothing() {
        QFETCH(QStringList, server_args);
        QFETCH(QList<QSslError::SslError>, handshake_errors);
        QFETCH(bool, tls10);
        QFETCH(bool, refused);
        server.setExtraArgs(server_args);
        QVERIFY(server.start());

        // The server really presents that fault, and it answers and logs
        // whoever gets past it.
        LenientClient lenient(server);
        const QString email = QStringLiteral("cert%1@zarnel.test").arg(++seq);
        QVERIFY(lenient
                    .post(QStringLiteral("/control/account"),
                          {{"email", email}, {"password", kPassword}})
                    .value("ok")
                    .toBool());
        const QString token =
            lenient
                .post(QStringLiteral("/api/?a=login"), {{"email", email}, {"password", kPassword}})
                .value("token")
                .toString();
        QVERIFY(!token.isEmpty());
        QCOMPARE(lenient.tls10, tls10);
        QCOMPARE(lenient.errors, handshake_errors);
        QCOMPARE(requests_of(lenient.api_log(), QStringLiteral("login")).size(), 1);
        QVERIFY(lenient.post(QStringLiteral("/control/log/clear"), {}).value("ok").toBool());

        // A signed-in launch: the session check, which carries the token.
        AppRun in(server);
        in.write_file(QStringLiteral("s.cfg"), member_cfg("zh"));
        in.write_file(QStringLiteral("pub.json"), kCachedConfig);
        in.memory.value = token;
        in.start();
        QVERIFY(in.rested());
        QCOMPARE(in.result(), refused ? Launch::Result::Offline : Launch::Result::Ok);
        if (refused) {
            QCOMPARE(in.page(), QStringLiteral("offline"));
            const QStringList shown = [&] {
                QStringList texts;
                for (QLabel* l : in.app->root().page()->findChildren<QLabel*>())
                    if (l->isVisible()) texts << l->text();
                return texts;
            }();
            QVERIFY2(shown.contains(QStringLiteral("无法连接网络")), // "No internet connection"
                     qPrintable(shown.join(" | ")));
            QCOMPARE(in.memory.value, token); // the member stays signed in for the next try
            in.linger();
        }
        QVERIFY(idle(in));

        // A sign-in: the request that carries the password.
        AppRun out(server);
        out.write_file(QStringLiteral("s.cfg"), member_cfg("en"));
        out.write_file(QStringLiteral("pub.json"), kCachedConfig);
        out.start();
        QVERIFY(out.rested());
        QCOMPARE(out.page(), QStringLiteral("login"));
        QWidget* page = out.app->root().page();
        auto* email_field = must<QLineEdit>(page, QStringLiteral("email"));
        auto* password_field = must<QLineEdit>(page, QStringLiteral("password"));
        QVERIFY(email_field && password_field);
        email_field->setText(email);
        password_field->setText(kPassword);
        QCoreApplication::processEvents();
        QVERIFY(tap(must(page, QStringLiteral("login_btn"))));
        if (refused) {
            QVERIFY(out.settle([&] { return !toast_texts(out.app->root()).isEmpty(); }));
            QCOMPARE(out.page(), QStringLiteral("login"));
            QVERIFY(out.memory.value.isEmpty());
            out.linger();
        } else {
            QVERIFY(out.settle([&] { return out.page() == QLatin1String("home"); }));
        }
        QVERIFY(idle(out));

        const QJsonArray log = lenient.api_log();
        if (!refused) {
            QCOMPARE(requests_of(log, QStringLiteral("me")).size(), 2);
            QCOMPARE(requests_of(log, QStringLiteral("login")).size(), 1);
            return;
        }
        QVERIFY2(log.isEmpty(), QJsonDocument(log).toJson().constData());
        QCOMPARE(lenient.files_log().size(), 0);
    }
};

QTEST_MAIN(TestCerts)
#include "test_rel_certs.moc"
