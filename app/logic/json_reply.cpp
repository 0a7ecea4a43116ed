#include "logic/json_reply.h"

#include "logic/json_strict.h"

#include <coroutine>
#include <utility>

namespace zarnel {

std::optional<QJsonObject> parse_reply_body(QByteArrayView body, const std::atomic<bool>* stop) {
    if (body.size() > MAX_REPLY_BYTES) return std::nullopt;
    const std::optional<QJsonValue> value = json::read_strict(body, json::MAX_DEPTH, stop);
    if (!value || !value->isObject()) return std::nullopt;
    return value->toObject();
}

namespace {

constexpr uint WORKER_STACK_BYTES = 2 * 1024 * 1024;

std::optional<QJsonObject> read_then(QByteArrayView body, const ReplyReader::Then& then,
                                     const std::atomic<bool>* stop) {
    std::optional<QJsonObject> record = parse_reply_body(body, stop);
    if (record && then) record = then(*record);
    return record;
}

} // namespace

// One body on its way through the worker. The worker writes `record` before it
// hands the reading back; the interface thread reads it only after.
struct ReplyReader::Reading {
    Reading(QByteArray b, Then t) : body(std::move(b)), then(std::move(t)) {}

    const QByteArray body;
    const Then then;
    std::atomic<bool> stop = false;
    std::optional<QJsonObject> record;
    std::coroutine_handle<> waiting; // the coroutine that asked, resumed at the hand-back
};

// Suspends the asking coroutine while the worker reads, and gives it the record.
class ReplyReader::HandBack {
public:
    HandBack(ReplyReader& reader, std::shared_ptr<Reading> reading)
        : reader_(reader), reading_(std::move(reading)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        reading_->waiting = waiting;
        reader_.start(reading_);
    }
    std::optional<QJsonObject> await_resume() { return std::move(reading_->record); }

private:
    ReplyReader& reader_;
    std::shared_ptr<Reading> reading_;
};

ReplyReader::ReplyReader(qsizetype on_worker_above, QObject* parent)
    : QObject(parent), on_worker_above_(on_worker_above) {
    // One at a time is enough: large replies are few, and a second one waits
    // no longer than the interface thread would have taken to read it.
    worker_.setMaxThreadCount(1);
    // The deepest reply takes about 200 KiB of stack (1.5 MiB with the
    // address sanitizer); a thread's default stack differs from one system to
    // another, so it is set here.
    worker_.setStackSize(WORKER_STACK_BYTES);
}

ReplyReader::~ReplyReader() {
    close();
}

void ReplyReader::close() {
    for (const std::shared_ptr<Reading>& reading : on_worker_)
        reading->stop = true;
    worker_.clear();
    worker_.waitForDone();
    // Each caller goes on at once with nothing; a hand-back already posted
    // finds its reading ended.
    const QList<std::shared_ptr<Reading>> ended = std::exchange(on_worker_, {});
    for (const std::shared_ptr<Reading>& reading : ended) {
        reading->record.reset();
        if (const std::coroutine_handle<> waiting = std::exchange(reading->waiting, {}))
            waiting.resume();
    }
}

QCoro::Task<std::optional<QJsonObject>> ReplyReader::read(QByteArray body, Then then) {
    if (body.size() <= on_worker_above_) co_return read_then(body, then, nullptr);
    co_return co_await HandBack(*this, std::make_shared<Reading>(std::move(body), std::move(then)));
}

void ReplyReader::start(const std::shared_ptr<Reading>& reading) {
    on_worker_.append(reading);
    // The worker only reads `this` to post to it; the destructor waits for the worker first.
    worker_.start([this, reading] {
        reading->record = read_then(reading->body, reading->then, &reading->stop);
        QMetaObject::invokeMethod(
            this, [this, reading] { hand_back(reading); }, Qt::QueuedConnection);
    });
}

void ReplyReader::hand_back(const std::shared_ptr<Reading>& reading) {
    if (!on_worker_.removeOne(reading)) return; // ended by close()
    std::exchange(reading->waiting, {}).resume();
}

} // namespace zarnel
