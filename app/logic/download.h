#pragma once
// Large downloads that go straight into a file as they arrive, and the
// digest of a file read in pieces, both without holding up the interface.
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace zarnel {

class Clock;
class Net;

// The most a download may bring when nothing announced its size, by kind.
inline constexpr qint64 PACKAGE_CEILING_BYTES = 256LL * 1024 * 1024;
inline constexpr qint64 INTRO_CEILING_BYTES = 64LL * 1024 * 1024;
// What an announced size may be exceeded by.
inline constexpr qint64 ANNOUNCED_SIZE_MARGIN = 64 * 1024;
// The part of an answer that may wait in memory to be written: reading stops
// while this much is unwritten, so a link faster than the disk costs no memory.
inline constexpr qint64 DOWNLOAD_BUFFER_BYTES = 256 * 1024;

// The byte bound of one download: the announced size and its margin when a
// size above 0 was announced, else the ceiling of its kind.
qint64 download_bound(qint64 announced_size, qint64 ceiling);

// One GET of `url` into the file `path` (replaced), owned by the request
// holder: it runs on when whoever started it is gone, until it ends or its
// time-out passes. Only http and https URLs are fetched. An answer longer than
// `max_bytes` is cut off there; a download that does not succeed removes its
// file as it ends.
class FileDownload final : public QObject {
    Q_OBJECT
public:
    FileDownload(Net& net, Clock& clock, const QUrl& url, const QString& path, int timeout_ms,
                 qint64 max_bytes);
    ~FileDownload() override;

    // False when the request could not be made (a URL of another kind, a file
    // that cannot be written); such a download never runs.
    bool started() const { return started_; }
    bool running() const { return started_ && !ended_; }
    qint64 received() const { return received_; }
    // The body's length as the answer states it, or -1 when it states none.
    qint64 reported_length() const { return reported_; }
    // Ended with HTTP status 200 and the whole body, within the bound, in the file.
    bool succeeded() const { return succeeded_; }

signals:
    void finished();

private:
    void write_arrived();
    void end();
    void give_up();

    QPointer<QNetworkReply> reply_;
    QFile file_;
    bool started_ = false;
    bool ended_ = false;
    bool succeeded_ = false;
    bool write_failed_ = false;
    bool over_bound_ = false;
    qint64 max_bytes_ = 0;
    std::shared_ptr<bool> timed_out_ = std::make_shared<bool>(false);
    qint64 received_ = 0;
    qint64 reported_ = -1;
};

// The SHA-256 of the file as lower-case hex, or "" when it cannot be read
// (or `owner` went away before the end). The file is read in pieces with a
// turn of the event loop between them (platform/wait.h `next_turn`), so the
// interface keeps drawing while a large file is hashed.
QCoro::Task<QString> sha256_file(QString path, const QObject* owner);

} // namespace zarnel
