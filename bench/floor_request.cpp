// The least a launch that waits for its replies can cost: the empty window plus HTTPS POSTs
// to BASE?a=ACTION, one after the other, each answer shown in a label, then one more
// event-loop turn. By default one `pub` with the body {}; `--actions me,ledger --token T` is
// the signed-in launch's floor: the member, then the ledger, each with the session token.
// `--visit ACTION` is a page visit's floor: once the launch's answers are shown, one more
// request on the same connection, its answer shown, and "visit <ms>" printed for it.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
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
#include <functional>

namespace {

struct Args {
    QString base_url;
    QString ca_file;
    QStringList actions{QStringLiteral("pub")};
    QString token;
    QString visit;
};

Args parse_args(const QStringList& args) {
    Args out;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--base-url"))
            out.base_url = args[++i];
        else if (args[i] == QLatin1String("--ca-file"))
            out.ca_file = args[++i];
        else if (args[i] == QLatin1String("--actions"))
            out.actions = args[++i].split(u',', Qt::SkipEmptyParts);
        else if (args[i] == QLatin1String("--token"))
            out.token = args[++i];
        else if (args[i] == QLatin1String("--visit"))
            out.visit = args[++i];
    }
    return out;
}

QNetworkRequest request_for(const Args& args, const QString& action) {
    QNetworkRequest req(QUrl(args.base_url + QStringLiteral("?a=") + action));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QSslConfiguration tls = req.sslConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(args.ca_file));
    req.setSslConfiguration(tls);
    return req;
}

QByteArray body_for(const Args& args) {
    if (args.token.isEmpty()) return QByteArrayLiteral("{}");
    return QJsonDocument(QJsonObject{{QStringLiteral("_t"), args.token}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const Args args = parse_args(QApplication::arguments());
    if (args.base_url.isEmpty() || args.ca_file.isEmpty() || args.actions.isEmpty()) {
        std::fprintf(stderr, "usage: bench_floor_request --base-url URL --ca-file PEM "
                             "[--actions A,B,...] [--token T] [--visit ACTION]\n");
        return 2;
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QList<QLabel*> answers;
    QStringList actions = args.actions;
    if (!args.visit.isEmpty()) actions << args.visit;
    for (int i = 0; i < actions.size(); ++i) {
        answers.append(new QLabel(&window));
        answers.last()->setWordWrap(true);
        layout->addWidget(answers.last());
    }
    window.resize(450, 800);
    window.show();

    QNetworkAccessManager nam;
    int status = 0;
    int next = 0;
    QElapsedTimer visit;
    std::function<void()> send_next = [&] {
        QLabel* answer = answers.at(next);
        if (next == args.actions.size()) visit.start();
        QNetworkReply* reply = nam.post(request_for(args, actions.at(next++)), body_for(args));
        QObject::connect(reply, &QNetworkReply::finished, &app, [&, reply, answer] {
            if (reply->error() != QNetworkReply::NoError) {
                status = 1;
                std::fprintf(stderr, "%s\n", qPrintable(reply->errorString()));
            }
            answer->setText(QString::fromUtf8(reply->readAll()));
            reply->deleteLater();
            if (next < actions.size()) {
                send_next();
                return;
            }
            if (visit.isValid()) {
                // Laid out and drawn, as a page visit ends.
                window.repaint();
                std::printf("visit %.1f\n", double(visit.nsecsElapsed()) / 1e6);
            }
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        });
    };
    send_next();
    const int loop = app.exec();
    return loop ? loop : status;
}
