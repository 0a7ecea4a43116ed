#pragma once
// A server answer's body read into its reply record, in one strict reading
// (logic/json_strict.h): a small body on the interface thread, a large one on
// a worker thread of the reader, its record handed back to the interface
// thread whole. Nothing else crosses: the worker never touches widgets or the
// session, and what it read belongs to the interface thread once handed back.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zarnel {

inline constexpr qint64 MAX_REPLY_BYTES = 8 * 1024 * 1024;

// Bodies larger than this are read on the worker. From about here on,
// reading a body costs the interface thread more than handing it over and
// taking its record back (bench_list_pages measures both: about 0.04 ms
// either way at 2 to 4 KiB on the desktop).
inline constexpr qsizetype READ_ON_WORKER_BYTES = 4 * 1024;

// The reply record a body holds, or nothing when it is not one JSON object (or
// not JSON at all, or over MAX_REPLY_BYTES). When `stop` turns true the
// reading ends early, with nothing.
std::optional<QJsonObject> parse_reply_body(QByteArrayView body,
                                            const std::atomic<bool>* stop = nullptr);

// Owns the readings on its worker: when it closes or goes, those still
// running stop, their records are dropped, and whoever waits for them goes on
// at once with nothing, as with a reply that goes with its request holder.
class ReplyReader : public QObject {
public:
    // What the caller reads from the record, run where the record was read
    // (on the worker for a large body), so that its own reading of a long
    // list does not fall to the interface thread either. It must touch
    // nothing but the record and what it builds from it. What it returns is
    // handed back in the record's place: the rest is freed where it was read,
    // and freeing a long list costs a good part of what building it did.
    using Then = std::function<QJsonObject(const QJsonObject& record)>;

    // Bodies larger than `on_worker_above` bytes are read on the worker.
    explicit ReplyReader(qsizetype on_worker_above = READ_ON_WORKER_BYTES,
                         QObject* parent = nullptr);
    ~ReplyReader() override;

    // The record of `body` (parse_reply_body), or what `then` made of it.
    QCoro::Task<std::optional<QJsonObject>> read(QByteArray body, Then then = {});
    // Ends every reading now (see above); later ones are read as before.
    void close();

private:
    struct Reading;
    class HandBack;

    void start(const std::shared_ptr<Reading>& reading);
    void hand_back(const std::shared_ptr<Reading>& reading);

    const qsizetype on_worker_above_;
    QThreadPool worker_;
    QList<std::shared_ptr<Reading>> on_worker_;
};

} // namespace zarnel
