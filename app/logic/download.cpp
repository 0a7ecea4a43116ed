#include "logic/download.h"

#include "logic/clock.h"
#include "logic/net.h"
#include "platform/wait.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <algorithm>
#include <limits>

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

qint64 download_bound(qint64 announced_size, qint64 ceiling) {
    if (announced_size <= 0) return ceiling;
    return announced_size +
           std::min(ANNOUNCED_SIZE_MARGIN, std::numeric_limits<qint64>::max() - announced_size);
}

FileDownload::FileDownload(Net& net, Clock& clock, const QUrl& url, const QString& path,
                           int timeout_ms, qint64 max_bytes)
    : QObject(&net), file_(path), max_bytes_(max_bytes) {
    if (!fetchable(url) || !file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QNetworkRequest req(url);
    // The bytes exactly as served, so that their count is the stated length.
    req.setRawHeader("Accept-Encoding", "identity");
    net.prepare(req);
    reply_ = net.nam().get(req);
    reply_->setReadBufferSize(DOWNLOAD_BUFFER_BYTES);
    started_ = true;
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        bool known = false;
        const qint64 len = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        reported_ = known && len >= 0 ? len : -1;
        // Stated longer than it may be: not a byte of it is wanted.
        if (reported_ > max_bytes_) give_up();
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

void FileDownload::give_up() {
    over_bound_ = true;
    if (reply_) reply_->abort();
}

void FileDownload::write_arrived() {
    if (!reply_ || write_failed_ || over_bound_) return;
    const QByteArray bytes = reply_->readAll();
    if (bytes.isEmpty()) return;
    if (bytes.size() > max_bytes_ - received_) return give_up();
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
    succeeded_ = answered_200 && flushed && !write_failed_ && !over_bound_ && !*timed_out_;
    // What a failed attempt wrote is of no use, and may be large.
    if (!succeeded_) file_.remove();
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
