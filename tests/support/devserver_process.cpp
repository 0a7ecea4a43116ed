/*
 * Runs the test server as a child process and talks to it over HTTPS on 127.0.0.1. A start
 * launches the binary and waits for one READY line on its standard output, which supplies the port
 * and the CA file that the URLs and requests then use. The test helpers below it all go through
 * control, controlGet or api, which end in a JSON object whether or not the server answered. Port
 * 0 marks a server that is not up, so requests need a successful start first.
 */
#include "devserver_process.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>
#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>

namespace zarnel::test {

namespace {

// Applies twice in one start: once for the process to launch, then afresh for its READY line, so a
// failing start can take about 30 s.
constexpr int kReadyTimeoutMs = 15000;
constexpr int kStopTimeoutMs = 10000;
// In seconds, as httplib takes it, unlike the two limits above.
constexpr time_t kControlTimeoutSeconds = 30;

// Gives local failures an "ok" of false and an "error" text, so callers that read "ok" need no
// separate path for them.
QJsonObject failure(const QString& message) {
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}};
}

// The HTTP status does not decide the outcome: a JSON object is handed back even from a 500 reply,
// and the status shows up only in the error for another kind of body, cut to its first 200 bytes.
QJsonObject parse_reply(const httplib::Result& result) {
    if (!result)
        return failure(QStringLiteral("no answer: %1")
                           .arg(QString::fromStdString(httplib::to_string(result.error()))));
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(result->body));
    if (!doc.isObject())
        return failure(QStringLiteral("HTTP %1, not a JSON object: %2")
                           .arg(result->status)
                           .arg(QString::fromStdString(result->body.substr(0, 200))));
    return doc.object();
}

// Each request gets its own client, so nothing carries over a restart, when the port can change.
// The server's certificate must verify against `ca_file`.
std::unique_ptr<httplib::SSLClient> verified_client(int port, const QString& ca_file) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    client->set_ca_cert_path(ca_file.toStdString());
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(kControlTimeoutSeconds);
    return client;
}

} // namespace

DevServer::DevServer(QString binary) : binary_(std::move(binary)) {}

DevServer::~DevServer() {
    stop();
}

// Replaces a server already running, and keeps both flags for restart(). The state directory is
// the same one on every start of this object. True means the READY line was read and its port
// accepted.
bool DevServer::start(bool control, bool demo) {
    stop();
    control_ = control;
    demo_ = demo;
    if (!state_.isValid()) {
        qWarning("DevServer: no temporary state directory");
        return false;
    }
    // Port 0 lets the system pick a free port; the real number comes back in the READY line.
    QStringList args{QStringLiteral("--state"), state_.path(), QStringLiteral("--port"),
                     QStringLiteral("0")};
    if (control) args << QStringLiteral("--control");
    if (demo) args << QStringLiteral("--demo");
    if (!stamps_date_) args << QStringLiteral("--no-date");
    if (logs_secrets_) args << QStringLiteral("--log-secrets");
    args << extra_args_;
    process_ = std::make_unique<QProcess>();
    // A test that crashes must not leave its server running.
    process_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Only the error output goes through to the test's own; standard output stays piped, since
    // waitForReady() reads it.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(binary_, args);
    if (!process_->waitForStarted(kReadyTimeoutMs)) {
        qWarning("DevServer: cannot start %s: %s", qPrintable(binary_),
                 qPrintable(process_->errorString()));
        process_.reset();
        return false;
    }
    if (waitForReady()) return true;
    // The child may still be running without having reported properly, so it is ended here, which
    // also puts the port back to 0.
    stop();
    return false;
}

bool DevServer::waitForReady() {
    const QDeadlineTimer deadline(kReadyTimeoutMs);
    // Output can arrive in pieces, so this waits for a whole line. A line already buffered is
    // accepted even if the process has since exited.
    while (!process_->canReadLine()) {
        if (process_->state() != QProcess::Running || deadline.hasExpired()) {
            qWarning("DevServer: no READY line within %d ms", kReadyTimeoutMs);
            return false;
        }
        // Waits at least 1 ms, and the loop's own check then ends the wait once the deadline is
        // past.
        process_->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    const QString line = QString::fromUtf8(process_->readLine()).trimmed();
    const QStringList parts = line.split(QLatin1Char(' '));
    bool port_ok = false;
    if (parts.size() >= 3 && parts[0] == QLatin1String("READY")) {
        port_ = parts[1].toInt(&port_ok);
        // Rejoins a path that contains spaces: "READY 40123 /tmp/my dir/ca.pem" splits into four
        // parts, and the last two become "/tmp/my dir/ca.pem".
        ca_file_ = parts.mid(2).join(QLatin1Char(' '));
    }
    if (!port_ok || port_ <= 0) {
        qWarning("DevServer: unexpected first line: %s", qPrintable(line));
        return false;
    }
    return true;
}

// The port may differ afterwards, so URLs fetched before must be asked for again.
bool DevServer::restart() {
    stop();
    return start(control_, demo_);
}

// Does nothing without a process, so repeated calls are fine. SIGTERM gets 10 s before the kill.
// The CA path is left as it was; only the port is reset.
void DevServer::stop() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(kStopTimeoutMs)) {
            qWarning("DevServer: no exit after SIGTERM, killing it");
            process_->kill();
            process_->waitForFinished(kStopTimeoutMs);
        }
    }
    process_.reset();
    port_ = 0;
}

// Tells that the child is alive, not that it has reported READY.
bool DevServer::running() const {
    return process_ && process_->state() == QProcess::Running;
}

QString DevServer::baseUrl() const {
    return siteUrl() + QStringLiteral("/api/");
}

QString DevServer::siteUrl() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(port_);
}

QString DevServer::caFile() const {
    return ca_file_;
}

QJsonObject DevServer::control(const QString& path, const QJsonObject& body) const {
    return postJson(path, body);
}

QJsonObject DevServer::controlGet(const QString& path) const {
    if (port_ <= 0) return failure(QStringLiteral("the server is not running"));
    return parse_reply(verified_client(port_, ca_file_)->Get(path.toStdString()));
}

// The action is percent-encoded to stay one query value: "a&b" is sent as "a%26b".
QJsonObject DevServer::api(const QString& action, const QJsonObject& fields) const {
    return postJson(
        QStringLiteral("/api/?a=") + QString::fromLatin1(QUrl::toPercentEncoding(action)), fields);
}

QJsonObject DevServer::postJson(const QString& path, const QJsonObject& body) const {
    if (port_ <= 0) return failure(QStringLiteral("the server is not running"));
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return parse_reply(verified_client(port_, ca_file_)
                           ->Post(path.toStdString(), json.toStdString(), "application/json"));
}

// `action` and `kind` are written last, so they win over the same keys in `extra`. A reply without
// a boolean "ok" counts as false.
bool DevServer::fault(const QString& action, const QString& kind, const QJsonObject& extra) const {
    QJsonObject body = extra;
    body[QStringLiteral("action")] = action;
    body[QStringLiteral("kind")] = kind;
    return control(QStringLiteral("/control/fault"), body).value(QStringLiteral("ok")).toBool();
}

bool DevServer::clearFaults() const {
    return control(QStringLiteral("/control/faults/clear")).value(QStringLiteral("ok")).toBool();
}

// An empty array can mean a failed request as well as an empty log.
QJsonArray DevServer::log() const {
    return controlGet(QStringLiteral("/control/log")).value(QStringLiteral("requests")).toArray();
}

bool DevServer::clearLog() const {
    return control(QStringLiteral("/control/log/clear")).value(QStringLiteral("ok")).toBool();
}

bool DevServer::setState(const QJsonObject& state) const {
    return control(QStringLiteral("/control/state"), state).value(QStringLiteral("ok")).toBool();
}

QJsonObject DevServer::createAccount(const QString& email, const QString& password, bool totp,
                                     double balance) const {
    return control(QStringLiteral("/control/account"), {{QStringLiteral("email"), email},
                                                        {QStringLiteral("password"), password},
                                                        {QStringLiteral("totp"), totp},
                                                        {QStringLiteral("balance"), balance}});
}

// Empty when the request fails or the reply has no "code" string.
QString DevServer::totpCode(const QString& email) const {
    return control(QStringLiteral("/control/totp_code"), {{QStringLiteral("email"), email}})
        .value(QStringLiteral("code"))
        .toString();
}

bool DevServer::expireSessions(const QString& email) const {
    return control(QStringLiteral("/control/expire_sessions"), {{QStringLiteral("email"), email}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool DevServer::setTaskScenario(const QJsonObject& scenario) const {
    return control(QStringLiteral("/control/task"), scenario).value(QStringLiteral("ok")).toBool();
}

bool DevServer::resolveReview(qint64 id, const QString& decision, const QString& reason) const {
    return control(QStringLiteral("/control/review"), {{QStringLiteral("id"), id},
                                                       {QStringLiteral("decision"), decision},
                                                       {QStringLiteral("reason"), reason}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool DevServer::setLimits(const QString& email, int tasks, double amount) const {
    return control(QStringLiteral("/control/limits"), {{QStringLiteral("email"), email},
                                                       {QStringLiteral("tasks"), tasks},
                                                       {QStringLiteral("amount"), amount}})
        .value(QStringLiteral("ok"))
        .toBool();
}

// `email` replaces one already in `sells`.
bool DevServer::setSells(const QString& email, const QJsonObject& sells) const {
    QJsonObject body = sells;
    body[QStringLiteral("email")] = email;
    return control(QStringLiteral("/control/sells"), body).value(QStringLiteral("ok")).toBool();
}

} // namespace zarnel::test
