// Runs zarnel-devserver as a child process for a test and talks to its control interface.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zarnel::test {

// The server built in this tree; defined (below) where the build passes ZARNEL_DEVSERVER_BIN.
QString devServerBinary();

class DevServer {
public:
    explicit DevServer(QString binary = devServerBinary());
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Starts the server on a free port with this instance's state directory and waits up to
    // 15 s for it to listen. False (with a warning printed) when it does not come up.
    bool start(bool control = true, bool demo = false);
    // Arguments added to every later start, such as {"--keep-alive", "1"}.
    void setExtraArgs(const QStringList& args) { extra_args_ = args; }
    // Answers carry the server's Date header (later starts). Off by default: the app's tests run
    // on a manual clock far from the real one, which would read as a phone hours off.
    void setStampsDate(bool on) { stamps_date_ = on; }
    // The control log shows passwords, codes and tokens as the app sent them (later starts). On
    // by default: the suites check what the app sends.
    void setLogsSecrets(bool on) { logs_secrets_ = on; }
    // Stops and starts again with the same flags and state directory.
    bool restart();
    // SIGTERM, then waits for the process to end.
    void stop();
    bool running() const;

    QString baseUrl() const; // https://127.0.0.1:PORT/api/
    QString siteUrl() const; // https://127.0.0.1:PORT
    QString caFile() const;
    int port() const { return port_; }
    // The server's process id, 0 when it is not running (to read its memory use from /proc).
    qint64 pid() const { return running() ? process_->processId() : 0; }
    QString stateDir() const { return state_.path(); }

    // Blocking HTTPS calls to /control/..., verifying the server against its CA. A transport
    // failure or a reply that is not a JSON object gives {"ok":false,"error":...}.
    QJsonObject control(const QString& path, const QJsonObject& body = {}) const;
    QJsonObject controlGet(const QString& path) const;
    // One blocking API call, POST /api/?a=ACTION with `fields` as the body (add the envelope
    // fields yourself when a test needs them).
    QJsonObject api(const QString& action, const QJsonObject& fields = {}) const;

    // `extra` adds ms, status, body, headers, count, size, chunked.
    bool fault(const QString& action, const QString& kind, const QJsonObject& extra = {}) const;
    bool clearFaults() const;
    // Between tests: no faults, no scenario state, an empty request log.
    void resetBetweenTests() const {
        clearFaults();
        setState(QJsonObject{{QStringLiteral("reset"), true}});
        clearLog();
    }
    QJsonArray log() const;
    bool clearLog() const;
    bool setState(const QJsonObject& state) const;
    // The reply of /control/account: ok, id and totp_secret.
    QJsonObject createAccount(const QString& email, const QString& password, bool totp = false,
                              double balance = 0) const;
    QString totpCode(const QString& email) const;
    bool expireSessions(const QString& email) const;
    // What confirmed buy orders do: {"id": N or "*", "mode", "polls", "outcome", "msg"}; "*" sets
    // the default for orders taken from now on.
    bool setTaskScenario(const QJsonObject& scenario) const;
    // `decision` "approve" (completes and credits) or "reject" (with `reason`).
    bool resolveReview(qint64 id, const QString& decision, const QString& reason = {}) const;
    // The member's daily limits; 0 means none.
    bool setLimits(const QString& email, int tasks, double amount) const;
    // Replaces the member's sell orders and waiting amount: `sells` holds "waiting" and "sells".
    bool setSells(const QString& email, const QJsonObject& sells) const;

private:
    bool waitForReady();
    QJsonObject postJson(const QString& path, const QJsonObject& body) const;

    QString binary_;
    QTemporaryDir state_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    QString ca_file_;
    bool control_ = true;
    QStringList extra_args_;
    bool stamps_date_ = false;
    bool logs_secrets_ = true;
    bool demo_ = false;
};

// The entries of a request log that name `action`.
inline QJsonArray requests_of(const QJsonArray& log, const QString& action) {
    QJsonArray out;
    for (const QJsonValue& e : log)
        if (e.toObject().value(QStringLiteral("action")) == action) out.append(e);
    return out;
}

// GETs of the site file `path` that `server` answered (its files log).
inline int site_requests(const DevServer& server, const QString& path) {
    int n = 0;
    const QJsonArray log = server.controlGet(QStringLiteral("/control/files/log"))
                               .value(QStringLiteral("requests"))
                               .toArray();
    for (const QJsonValue& e : log)
        n += e.toObject().value(QStringLiteral("path")).toString() == path;
    return n;
}

#ifdef ZARNEL_DEVSERVER_BIN
inline QString devServerBinary() {
    return QStringLiteral(ZARNEL_DEVSERVER_BIN);
}
#endif

} // namespace zarnel::test
