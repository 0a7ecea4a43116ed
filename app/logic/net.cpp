#include "logic/net.h"

#include "i18n/lang.h"
#include "logic/actions_account.h"
#include "logic/busy.h"
#include "logic/clock.h"
#include "logic/json.h"
#include "logic/protocol.h"
#include "logic/session.h"
#include "platform/wait.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimeZone>
#include <cstring>

namespace zarnel {

QJsonObject failure_record() {
    return QJsonObject{{QStringLiteral("ok"), false},
                       {QStringLiteral("error"), QStringLiteral("নেটওয়ার্ক সমস্যা, আবার চেষ্টা করুন")}};
}

bool is_ok(const QJsonObject& reply) {
    return json::flag(reply, QStringLiteral("ok"), false);
}

QString error_of(const QJsonObject& reply) {
    return json::str(reply, QStringLiteral("error"));
}

QString error_text(const QJsonObject& reply) {
    const QString e = error_of(reply);
    return e.isEmpty() ? QStringLiteral("Error") : e;
}

QJsonObject reply_envelope(const QJsonObject& reply) {
    QJsonObject kept;
    for (const char* key : {"ok", "error", "update"})
        if (const QJsonValue v = reply.value(QLatin1StringView(key)); !v.isUndefined())
            kept.insert(QLatin1StringView(key), v);
    return kept;
}

namespace {

constexpr qint64 UNIX_EPOCH_JULIAN_DAY = 2440588;

// 1 to 12 for an English month abbreviation, 0 for anything else.
int month_number(const QString& name) {
    static const QStringList months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return int(months.indexOf(name)) + 1;
}

std::optional<double> unix_seconds(int year, int month, int day, int h, int m, int s) {
    const QDate date(year, month, day);
    // 60 is a leap second.
    if (!date.isValid() || h > 23 || m > 59 || s > 60) return std::nullopt;
    const qint64 days = date.toJulianDay() - UNIX_EPOCH_JULIAN_DAY;
    return double(days * 86400 + h * 3600 + m * 60 + s);
}

} // namespace

std::optional<double> http_date(const QByteArray& value, double now) {
    static const QRegularExpression imf(
        QStringLiteral("^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\\d{2}) ([A-Z][a-z]{2}) (\\d{4}) "
                       "(\\d{2}):(\\d{2}):(\\d{2}) GMT$"));
    static const QRegularExpression rfc850(
        QStringLiteral("^(?:Mon|Tues|Wednes|Thurs|Fri|Satur|Sun)day, (\\d{2})-([A-Z][a-z]{2})-"
                       "(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2}) GMT$"));
    static const QRegularExpression asctime(
        QStringLiteral("^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) ([A-Z][a-z]{2}) ([ \\d]\\d) "
                       "(\\d{2}):(\\d{2}):(\\d{2}) (\\d{4})$"));
    const QString text = QString::fromLatin1(value.trimmed());
    const auto n = [](const QRegularExpressionMatch& m, int i) {
        return m.captured(i).trimmed().toInt();
    };
    if (const auto m = imf.match(text); m.hasMatch())
        return unix_seconds(n(m, 3), month_number(m.captured(2)), n(m, 1), n(m, 4), n(m, 5),
                            n(m, 6));
    if (const auto m = rfc850.match(text); m.hasMatch()) {
        const int now_year =
            QDateTime::fromSecsSinceEpoch(qint64(now), QTimeZone::utc()).date().year();
        int year = now_year - now_year % 100 + n(m, 3);
        if (year > now_year + 50) year -= 100;
        return unix_seconds(year, month_number(m.captured(2)), n(m, 1), n(m, 4), n(m, 5), n(m, 6));
    }
    if (const auto m = asctime.match(text); m.hasMatch())
        return unix_seconds(n(m, 6), month_number(m.captured(1)), n(m, 2), n(m, 3), n(m, 4),
                            n(m, 5));
    return std::nullopt;
}

Net::Net(const RunConfig& run, Session& session, Busy& busy, Clock& clock, QString dev_name,
         QObject* parent)
    : QObject(parent), run_(run), session_(session), busy_(busy), clock_(clock),
      dev_name_(std::move(dev_name)) {
    if (!run_.ca_file.isEmpty()) extra_roots_ = QSslCertificate::fromPath(run_.ca_file);
    // Redirects are answers like any other, never followed.
    nam_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

void Net::prepare(QNetworkRequest& req) const {
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    // HTTP/1.1 only: see open_service_connection in app.cpp.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (extra_roots_.isEmpty()) return;
    QSslConfiguration tls = req.sslConfiguration();
    tls.addCaCertificates(extra_roots_);
    req.setSslConfiguration(tls);
}

namespace {

// A complete HTTP answer came, whatever its status: only transport-level
// failures (connection, TLS, protocol) leave no answer.
bool has_answer(QNetworkReply* reply) {
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return false;
    const int e = reply->error();
    return e == QNetworkReply::NoError || (e >= 200 && e < 300) || (e >= 400 && e < 500);
}

void cap_size(QNetworkReply* reply) {
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        bool known = false;
        const qint64 len = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && len > MAX_REPLY_BYTES) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply](qint64 received, qint64 total) {
                         if (received > MAX_REPLY_BYTES || total > MAX_REPLY_BYTES) reply->abort();
                     });
}

// A request body that can be read once and never again. When a connection
// dies after the request went out, Qt sends the same request again by itself
// (several times, and unseen by the caller), which for an order, a payment
// confirmation or a wallet would do it twice. Qt only resends what it can
// read a second time: with this body, not buffered by Qt, the exchange ends
// as a failure instead. A connection Qt finds closed before writing anything
// is simply reopened, as the body was not read yet.
class OneShotBody final : public QIODevice {
public:
    OneShotBody(QByteArray bytes, QObject* parent) : QIODevice(parent), bytes_(std::move(bytes)) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override {
        return bytes_.size() - at_ + QIODevice::bytesAvailable();
    }
    bool atEnd() const override { return at_ >= bytes_.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* data, qint64 max) override {
        const qint64 n = std::min<qint64>(max, bytes_.size() - at_);
        if (n <= 0) return -1;
        std::memcpy(data, bytes_.constData() + at_, size_t(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 at_ = 0;
};

} // namespace

QCoro::Task<std::optional<QByteArray>> Net::exchange(const QString& action, const QByteArray& body,
                                                     double timeout) {
    QNetworkRequest req(QUrl(run_.base_url + QStringLiteral("?a=") + action));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    prepare(req);
    auto* upload = new OneShotBody(body, nullptr);
    QPointer<QNetworkReply> reply = nam_.post(req, upload);
    upload->setParent(reply);
    auto gave_up = std::make_shared<bool>(false);
    // One deadline for the whole exchange: Qt's own time-out only notices silence.
    clock_.after(int(timeout * 1000), reply, [reply, gave_up] {
        *gave_up = true;
        if (reply) reply->abort();
    });
    cap_size(reply);
    // Ends with the answer, or with the reply itself (the request holder gone).
    if (!reply->isFinished() && !co_await until(reply.data(), &QNetworkReply::finished))
        co_return std::nullopt;
    std::optional<QByteArray> answer;
    if (!*gave_up && has_answer(reply)) {
        answer = reply->readAll();
        // Every answer says what the server's clock shows; one without a
        // readable Date changes nothing.
        if (const auto date = http_date(reply->rawHeader("Date"), clock_.unix_now()))
            clock_.heard_server_time(*date);
    }
    reply->deleteLater();
    co_return answer;
}

QCoro::Task<QJsonObject> Net::api(QString action, QJsonObject fields, double timeout) {
    co_return co_await call(std::move(action), std::move(fields), timeout, ReplyReader::Then());
}

QCoro::Task<QJsonObject> Net::call(QString action, QJsonObject fields, double timeout,
                                   ReplyReader::Then then) {
    // The run is over: nothing more goes out.
    if (closed_) co_return failure_record();
    if (timeout < 0) timeout = proto::action(action).timeout;
    fields.insert(QStringLiteral("_t"), session_.envelope_token());
    fields.insert(QStringLiteral("_l"), i18n::lang());
    fields.insert(QStringLiteral("_v"), QString::fromLatin1(APPV));
    fields.insert(QStringLiteral("_d"), dev_name_);
    const bool busy_marked = BUSYMSG().contains(action);
    if (busy_marked) busy_.begin(action);
    ++in_flight_;
    const QByteArray request = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    const std::optional<QByteArray> body = co_await exchange(action, request, timeout);
    if (busy_marked) busy_.end();
    std::optional<QJsonObject> reply;
    if (body) reply = co_await reader_.read(*body, std::move(then));
    --in_flight_;
    if (!reply) co_return failure_record();
    if (json::has_rec(*reply, QStringLiteral("update")) && on_update)
        on_update(json::rec(*reply, QStringLiteral("update")));
    // Only the session the request was sent for has ended: an answer for one
    // given up meanwhile must not sign out the member who signed in since.
    if (proto::Outcome::of(*reply).kind == proto::ReplyError::Auth &&
        session_.holds_token(json::str(fields, QStringLiteral("_t"))) &&
        action != QLatin1String("me") && on_signed_out)
        on_signed_out();
    co_return *reply;
}

QCoro::Task<bool> Net::refresh() {
    // The records belong to the session they were asked for: after a
    // sign-out, or another member's sign-in, meanwhile they are nobody's.
    const quint64 asked_in = session_.generation();
    const quint64 asked = session_.ask_me();
    const proto::MeReply r = co_await proto::me(*this);
    if (!r.outcome.ok || session_.generation() != asked_in) co_return false;
    co_return session_.apply_me(r.body, asked);
}

void Net::close() {
    closed_ = true;
    // Each request still out goes with its reply, and whoever waits for it
    // goes on at once with a failure, while everything around is still whole.
    QList<QPointer<QNetworkReply>> out;
    for (QNetworkReply* r : nam_.findChildren<QNetworkReply*>())
        out.append(r);
    for (const QPointer<QNetworkReply>& r : out)
        delete r.data();
    reader_.close();
}

Net::~Net() {
    close();
}

QCoro::Task<> Net::fetch_brand(double timeout) {
    const proto::PubReply r = co_await proto::pub(*this, timeout);
    if (!r.outcome.ok) co_return;
    // A reply without a configuration record changes nothing.
    session_.set_pub(r.cfg);
    const QJsonObject c = r.cfg.toObject();
    if (json::has_rec(c, QStringLiteral("update")) && on_update)
        on_update(json::rec(c, QStringLiteral("update")));
}

} // namespace zarnel
