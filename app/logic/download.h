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

// One GET of `url` into the file `path` (replaced), owned by the request
// holder: it runs on when whoever started it is gone, until it ends or its
// time-out passes. Only http and https URLs are fetched.
class FileDownload final : public QObject {
    Q_OBJECT
public:
    FileDownload(Net& net, Clock& clock, const QUrl& url, const QString& path, int timeout_ms);
    ~FileDownload() override;

    // False when the request could not be made (a URL of another kind, a file
    // that cannot be written); such a download never runs.
    bool started() const { return started_; }
    bool running() const { return started_ && !ended_; }
    qint64 received() const { return received_; }
    // The body's length as the answer states it, or -1 when it states none.
    qint64 reported_length() const { return reported_; }
    // Ended with HTTP status 200 and the whole body in the file.
    bool succeeded() const { return succeeded_; }

signals:
    void finished();

private:
    void write_arrived();
    void end();

    QPointer<QNetworkReply> reply_;
    QFile file_;
    bool started_ = false;
    bool ended_ = false;
    bool succeeded_ = false;
    bool write_failed_ = false;
    std::shared_ptr<bool> timed_out_ = std::make_shared<bool>(false);
    qint64 received_ = 0;
    qint64 reported_ = -1;
};

// The SHA-256 of the file as lower-case hex, or "" when it cannot be read
// (or `owner` went away before the end). The file is read in pieces with a
// turn of the event loop between them (logic/wait.h `next_turn`), so the
// interface keeps drawing while a large file is hashed.
QCoro::Task<QString> sha256_file(QString path, const QObject* owner);

} // namespace zarnel
