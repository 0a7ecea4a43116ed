// The least a launch that waits for its replies can cost: the empty window plus HTTPS POSTs
// to BASE?a=ACTION, one after the other, each answer shown in a label, then one more
// event-loop turn. By default one `pub` with the body {}; `--actions me,ledger --token T` is
// the signed-in launch's floor: the member, then the ledger, each with the session token.
// `--visit ACTION` is a page visit's floor: once the launch's answers are shown, one more
// request on the same connection, its answer shown, and "visit <ms>" printed for it.
#include <QApplication>
#include <QCommandLineParser>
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

// --help prints the options and stops; an unknown option is an error.
Args parse_args(const QApplication& app) {
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("The least a launch that waits for its replies can cost."));
    p.addHelpOption();
    const QCommandLineOption base({QStringLiteral("base-url")},
                                  QStringLiteral("The service (ends in api/)."),
                                  QStringLiteral("URL"));
    const QCommandLineOption ca({QStringLiteral("ca-file")},
                                QStringLiteral("Its root certificate (PEM)."),
                                QStringLiteral("PEM"));
    const QCommandLineOption actions({QStringLiteral("actions")},
                                     QStringLiteral("The actions, one after the other (pub)."),
                                     QStringLiteral("A,B,..."), QStringLiteral("pub"));
    const QCommandLineOption token({QStringLiteral("token")}, QStringLiteral("The session token."),
                                   QStringLiteral("T"));
    const QCommandLineOption visit({QStringLiteral("visit")},
                                   QStringLiteral("One more action after them."),
                                   QStringLiteral("ACTION"));
    p.addOptions({base, ca, actions, token, visit});
    p.process(app);
    return {p.value(base), p.value(ca), p.value(actions).split(u',', Qt::SkipEmptyParts),
            p.value(token), p.value(visit)};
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
    const Args args = parse_args(app);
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
