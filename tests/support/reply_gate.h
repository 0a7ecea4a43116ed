#pragma once
// A holding proxy in front of the local server's API. The app's requests go
// on to the server at once, but every answer is held here until the test
// releases it, so the replies of requests in flight together reach the app in
// exactly the order a test chooses, on the manual clock, without a real wait.
// The proxy speaks TLS with the server's own certificate, so the app trusts it
// as it trusts the server.
#include "support/devserver_process.h"

#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>

namespace zarnel::test {

class ReplyGate {
public:
    // One request the app sent through the gate.
    struct Exchange {
        int id = 0;
        QString action;
        QByteArray request;       // the body the app sent
        QPointer<QSslSocket> app; // the app's connection; gone when it gave up
        bool answered = false;    // the server's answer is here
        bool delivered = false;   // and went on to the app
        bool failed = false;      // the server left no answer: the app gets none either
        int status = 0;
        QByteArray content_type;
        QByteArray date; // the server's Date header, "" when it sent none
        QByteArray body;
    };

    // With `tls` false the app talks plain HTTP to the gate (the gate still
    // talks TLS to the server): no handshakes on the app's side, for suites
    // that start hundreds of apps.
    explicit ReplyGate(const DevServer& server, bool tls = true) : server_(server), tls_(tls) {
        QFile cert(server.stateDir() + QStringLiteral("/server.pem"));
        QFile key(server.stateDir() + QStringLiteral("/server.key"));
        if (cert.open(QIODevice::ReadOnly)) cert_ = QSslCertificate(cert.readAll());
        if (key.open(QIODevice::ReadOnly)) key_ = QSslKey(key.readAll(), QSsl::Ec);
        listener_.gate = this;
        upstream_tls_ = QSslConfiguration::defaultConfiguration();
        upstream_tls_.addCaCertificates(QSslCertificate::fromPath(server.caFile()));
    }
    ReplyGate(const ReplyGate&) = delete;
    ReplyGate& operator=(const ReplyGate&) = delete;

    // False when the certificate did not load or no port was free.
    bool listen() {
        if (tls_ && (cert_.isNull() || key_.isNull())) {
            qWarning("ReplyGate: the server's certificate or key did not load");
            return false;
        }
        return listener_.listen(QHostAddress::LocalHost, 0);
    }
    // Where the app sends its actions instead of the server.
    QString baseUrl() const {
        return QStringLiteral("%1://127.0.0.1:%2/api/")
            .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(listener_.serverPort());
    }

    // Answers go to the app as soon as they come from the server.
    bool pass_through = false;
    // The Date header the app gets, from the server's ("" when it sent none):
    // nothing leaves it out. Unset: the server's own, as it is.
    std::function<std::optional<QByteArray>(const QByteArray&)> date;

    // Answers the gate gives itself instead of the server's: a JSON body for
    // the action and the body the app sent, or nothing to ask the server.
    std::function<std::optional<QByteArray>(const QString&, const QByteArray&)> answer_here;

    // Requests on their way to the server or back.
    int upstream() const { return upstream_; }
    // Answers held for an app that still waits for them, in arrival order.
    QList<const Exchange*> held() const {
        QList<const Exchange*> out;
        for (const auto& e : exchanges_)
            if (e->answered && e->app) out.append(e.get());
        return out;
    }
    // Every request sent through the gate so far, in the order the app sent them.
    const std::vector<std::unique_ptr<Exchange>>& all() const { return exchanges_; }

    // Hands answer `id` to the app; false when it is not held (or the app gave up).
    bool release(int id) {
        for (auto& e : exchanges_)
            if (e->id == id && e->answered && e->app) {
                deliver(*e);
                return true;
            }
        return false;
    }
    void release_all() {
        for (const Exchange* e : held())
            release(e->id);
    }
    // Requests the app gave up on (it timed out) before their answer went to it.
    QList<const Exchange*> abandoned() const {
        QList<const Exchange*> out;
        for (const auto& e : exchanges_)
            if (!e->delivered && !e->app) out.append(e.get());
        return out;
    }

private:
    // The app's side of one connection: bytes until a whole request is in.
    struct Conn {
        QByteArray in;
    };

    class Listener final : public QTcpServer {
    public:
        ReplyGate* gate = nullptr;

    protected:
        void incomingConnection(qintptr fd) override { gate->accept(fd); }
    };

    void accept(qintptr fd) {
        auto* s = new QSslSocket(&listener_);
        if (!s->setSocketDescriptor(fd)) {
            delete s;
            return;
        }
        QObject::connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
        auto conn = std::make_shared<Conn>();
        QObject::connect(s, &QSslSocket::readyRead, s, [this, s, conn] {
            conn->in += s->readAll();
            take_requests(s, *conn);
        });
        QObject::connect(s, &QSslSocket::errorOccurred, s, [s](QAbstractSocket::SocketError) {
            if (s->state() != QAbstractSocket::ConnectedState) s->deleteLater();
        });
        if (!tls_) return;
        s->setLocalCertificate(cert_);
        s->setPrivateKey(key_);
        s->startServerEncryption();
    }

    // Cuts whole requests (head and a Content-Length body) off the front of
    // `conn.in` and sends each on.
    void take_requests(QSslSocket* s, Conn& conn) {
        for (;;) {
            const qsizetype head_end = conn.in.indexOf("\r\n\r\n");
            if (head_end < 0) return;
            const QList<QByteArray> lines = conn.in.left(head_end).split('\n');
            qsizetype length = 0;
            for (const QByteArray& line : lines.mid(1)) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                    length = line.mid(colon + 1).trimmed().toLongLong();
            }
            const qsizetype total = head_end + 4 + length;
            if (conn.in.size() < total) return;
            const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
            const QByteArray body = conn.in.mid(head_end + 4, length);
            conn.in.remove(0, total);
            send_on(s, start.value(0), start.value(1), body);
        }
    }

    void send_on(QSslSocket* s, const QByteArray& method, const QByteArray& target,
                 const QByteArray& body) {
        auto e = std::make_unique<Exchange>();
        e->id = ++last_id_;
        e->app = s;
        const QUrl url(server_.siteUrl() + QString::fromLatin1(target));
        e->action = QUrlQuery(url).queryItemValue(QStringLiteral("a"));
        e->request = body;
        Exchange* ex = e.get();
        exchanges_.push_back(std::move(e));
        if (answer_here) {
            if (std::optional<QByteArray> own = answer_here(ex->action, body)) {
                ex->answered = true;
                ex->status = 200;
                ex->content_type = "application/json";
                ex->body = *own;
                if (pass_through) deliver(*ex);
                return;
            }
        }
        QNetworkRequest req(url);
        req.setSslConfiguration(upstream_tls_);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* r = nam_.sendCustomRequest(req, method, body);
        ++upstream_;
        QObject::connect(r, &QNetworkReply::finished, r, [this, r, ex] {
            --upstream_;
            const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            ex->answered = true;
            ex->failed = !status.isValid();
            ex->status = status.toInt();
            ex->content_type = r->rawHeader("Content-Type");
            ex->date = r->rawHeader("Date");
            ex->body = r->readAll();
            r->deleteLater();
            if (pass_through && ex->app) deliver(*ex);
        });
    }

    void deliver(Exchange& e) {
        QPointer<QSslSocket> s = e.app;
        e.app = nullptr;
        if (!s) return;
        e.delivered = true;
        if (e.failed) {
            s->abort();
            return;
        }
        const std::optional<QByteArray> date = this->date ? this->date(e.date) : e.date;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(e.status) + " Answer\r\n";
        if (!e.content_type.isEmpty()) out += "Content-Type: " + e.content_type + "\r\n";
        if (date && !date->isEmpty()) out += "Date: " + *date + "\r\n";
        out += "Content-Length: " + QByteArray::number(e.body.size()) + "\r\n\r\n" + e.body;
        s->write(out);
    }

    const DevServer& server_;
    bool tls_;
    QSslCertificate cert_;
    QSslKey key_;
    QSslConfiguration upstream_tls_;
    Listener listener_;
    QNetworkAccessManager nam_;
    std::vector<std::unique_ptr<Exchange>> exchanges_;
    int last_id_ = 0;
    int upstream_ = 0;
};

} // namespace zarnel::test
