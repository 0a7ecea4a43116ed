#pragma once
// The server client and the request holder: every request in flight is owned
// here, so no page change or frame rebuild cancels one.
#include "logic/run_config.h"

#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslCertificate>
#include <functional>
#include <qcoro/qcorotask.h>

namespace zarnel {

class Busy;
class Clock;
class Session;

inline constexpr qint64 MAX_REPLY_BYTES = 8 * 1024 * 1024;

// "Network problem, please try again": no usable answer came.
QJsonObject failure_record();
bool is_ok(const QJsonObject& reply);
QString error_of(const QJsonObject& reply);
// The reply's error for a toast: "Error" when the reply carries none.
QString error_text(const QJsonObject& reply);

// The server's answer body as a reply object, or nothing when it is not a
// JSON object (or not JSON at all).
std::optional<QJsonObject> parse_reply_body(const QByteArray& body);

// The time an HTTP Date header names, in Unix seconds, in any of the three
// forms a server may send ("Sun, 06 Nov 1994 08:49:37 GMT" and the obsolete
// "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994"); nothing
// for anything else. A two-digit year is the latest one with those digits
// that is not more than 50 years after `now` (Unix seconds).
std::optional<double> http_date(const QByteArray& value, double now);

class Net : public QObject {
    Q_OBJECT
public:
    Net(const RunConfig& run, Session& session, Busy& busy, Clock& clock, QString dev_name,
        QObject* parent = nullptr);
    ~Net() override;

    // What the rest of the app does when an answer announces an update or
    // says that the session is over.
    std::function<void(const QJsonObject&)> on_update;
    std::function<void()> on_signed_out;

    // Sends one action; always returns a reply record, never throws. Without a
    // time-out, the action's own (logic/protocol.h). The request reaches the
    // server at most once: a connection lost after sending is a failure, not a
    // reason to send again.
    QCoro::Task<QJsonObject> api(QString action, QJsonObject fields = {}, double timeout = -1);
    // Reloads the member's records; true when they were applied (never after
    // the session changed while the answer was on its way, nor over the
    // answer to a `me` asked later).
    QCoro::Task<bool> refresh();
    // Fetches the public configuration and makes it current.
    QCoro::Task<> fetch_brand(double timeout = 8.0);

    QNetworkAccessManager& nam() { return nam_; }
    // Applies the run's TLS trust (extra roots) to any request made here.
    void prepare(QNetworkRequest& req) const;
    const QString& dev_name() const { return dev_name_; }
    int in_flight() const { return in_flight_; }
    // The run is over: every request in flight ends now as a failure (its
    // waiter goes on at once), and none is sent from now on. Downloads into
    // files end as well.
    void close();

private:
    QCoro::Task<std::optional<QByteArray>> exchange(const QString& action, const QByteArray& body,
                                                    double timeout);

    RunConfig run_;
    Session& session_;
    Busy& busy_;
    Clock& clock_;
    QString dev_name_;
    QNetworkAccessManager nam_;
    QList<QSslCertificate> extra_roots_;
    int in_flight_ = 0;
    bool closed_ = false;
};

} // namespace zarnel
