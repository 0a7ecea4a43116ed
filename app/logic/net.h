#pragma once
// The server client and the request holder: every request in flight is owned
// here, so no page change or frame rebuild cancels one.
#include "logic/json_reply.h"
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

// "Network problem, please try again": no usable answer came.
QJsonObject failure_record();
bool is_ok(const QJsonObject& reply);
QString error_of(const QJsonObject& reply);
// The reply's error for a toast: "Error" when the reply carries none.
QString error_text(const QJsonObject& reply);
// What the server client itself reads of every reply: `ok`, `error` and `update`.
QJsonObject reply_envelope(const QJsonObject& reply);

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
    // The same, with the reply read by `read`, a function of the reply record
    // alone: for a large reply it runs on the worker that read the text, so it
    // touches nothing else.
    template <class Reply>
    QCoro::Task<Reply> api(QString action, QJsonObject fields, Reply (*read)(const QJsonObject&),
                           double timeout = -1) {
        auto typed = std::make_shared<std::optional<Reply>>();
        // Named before the co_await: g++ 12 destroys a lambda in its statement twice.
        ReplyReader::Then then = [read, typed](const QJsonObject& r) {
            typed->emplace(read(r));
            return reply_envelope(r);
        };
        const QJsonObject reply =
            co_await call(std::move(action), std::move(fields), timeout, std::move(then));
        co_return *typed ? std::move(**typed) : read(reply);
    }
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
    // Requests sent whose reply has not been handed to its caller yet: on its
    // way, or being read.
    int in_flight() const { return in_flight_; }
    // The run is over: every request in flight ends now as a failure (its
    // waiter goes on at once), and none is sent from now on. Downloads into
    // files end as well.
    void close();

private:
    QCoro::Task<QJsonObject> call(QString action, QJsonObject fields, double timeout,
                                  ReplyReader::Then then);
    QCoro::Task<std::optional<QByteArray>> exchange(const QString& action, const QByteArray& body,
                                                    double timeout);

    RunConfig run_;
    Session& session_;
    Busy& busy_;
    Clock& clock_;
    QString dev_name_;
    QNetworkAccessManager nam_;
    QList<QSslCertificate> extra_roots_;
    ReplyReader reader_;
    int in_flight_ = 0;
    bool closed_ = false;
};

} // namespace zarnel
