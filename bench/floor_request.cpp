// The least a launch that waits for one reply can cost: the empty window plus one HTTPS
// POST of {} to BASE?a=pub, its answer shown in a label, then one more event-loop turn.
#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

struct Args {
    QString base_url;
    QString ca_file;
};

Args parse_args(const QStringList& args) {
    Args out;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--base-url"))
            out.base_url = args[++i];
        else if (args[i] == QLatin1String("--ca-file"))
            out.ca_file = args[++i];
    }
    return out;
}

QNetworkRequest pub_request(const Args& args) {
    QNetworkRequest req(QUrl(args.base_url + QStringLiteral("?a=pub")));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QSslConfiguration tls = req.sslConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(args.ca_file));
    req.setSslConfiguration(tls);
    return req;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const Args args = parse_args(QApplication::arguments());
    if (args.base_url.isEmpty() || args.ca_file.isEmpty()) {
        std::fprintf(stderr, "usage: bench_floor_request --base-url URL --ca-file PEM\n");
        return 2;
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* answer = new QLabel(&window);
    answer->setWordWrap(true);
    layout->addWidget(answer);
    window.resize(450, 800);
    window.show();

    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.post(pub_request(args), QByteArrayLiteral("{}"));
    int status = 0;
    QObject::connect(reply, &QNetworkReply::finished, &app, [&] {
        status = reply->error() == QNetworkReply::NoError ? 0 : 1;
        if (status) std::fprintf(stderr, "%s\n", qPrintable(reply->errorString()));
        answer->setText(QString::fromUtf8(reply->readAll()));
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    const int loop = app.exec();
    return loop ? loop : status;
}
