#include "logic/download.h"

#include "logic/clock.h"
#include "logic/net.h"
#include "logic/wait.h"

#include <QCryptographicHash>
#include <QNetworkReply>

namespace zarnel {

namespace {

// A piece hashes in about a millisecond: the interface never waits longer.
constexpr qint64 HASH_PIECE_BYTES = 1024 * 1024;

bool fetchable(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ||
            scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0);
}

} // namespace

FileDownload::FileDownload(Net& net, Clock& clock, const QUrl& url, const QString& path,
                           int timeout_ms)
    : QObject(&net), file_(path) {
    if (!fetchable(url) || !file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QNetworkRequest req(url);
    // The bytes exactly as served, so that their count is the stated length.
    req.setRawHeader("Accept-Encoding", "identity");
    net.prepare(req);
    reply_ = net.nam().get(req);
    started_ = true;
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        bool known = false;
        const qint64 len = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        reported_ = known && len >= 0 ? len : -1;
    });
    connect(reply_, &QNetworkReply::readyRead, this, &FileDownload::write_arrived);
    connect(reply_, &QNetworkReply::finished, this, &FileDownload::end);
    // One deadline for the whole transfer: Qt's own time-out only notices silence.
    clock.after(timeout_ms, reply_, [reply = reply_, timed_out = timed_out_] {
        *timed_out = true;
        if (reply) reply->abort();
    });
}

FileDownload::~FileDownload() {
    if (!reply_) return;
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
}

void FileDownload::write_arrived() {
    if (!reply_ || write_failed_) return;
    const QByteArray bytes = reply_->readAll();
    if (bytes.isEmpty()) return;
    if (file_.write(bytes) != bytes.size()) {
        // A full disk: the rest would be lost as well.
        write_failed_ = true;
        reply_->abort();
        return;
    }
    received_ += bytes.size();
}

void FileDownload::end() {
    if (ended_ || !reply_) return;
    write_arrived();
    ended_ = true;
    const bool answered_200 =
        reply_->error() == QNetworkReply::NoError &&
        reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    const bool flushed = file_.flush();
    file_.close();
    succeeded_ = answered_200 && flushed && !write_failed_ && !*timed_out_;
    reply_->disconnect(this);
    reply_->deleteLater();
    reply_ = nullptr;
    emit finished();
}

QCoro::Task<QString> sha256_file(QString path, const QObject* owner) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) co_return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!f.atEnd()) {
        const QByteArray piece = f.read(HASH_PIECE_BYTES);
        if (piece.isEmpty()) co_return QString(); // a read error before the end
        hash.addData(piece);
        if (!co_await next_turn(owner)) co_return QString();
    }
    co_return QString::fromLatin1(hash.result().toHex());
}

} // namespace zarnel
