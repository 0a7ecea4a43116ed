#include "platform/desktop/keychain_token_store.h"

#include "platform/wait.h"

#include <QDir>
#include <QFile>
#include <qt6keychain/keychain.h>

namespace zarnel {

namespace {

const QString kService = QStringLiteral("Zarnel");

// A data directory that does not exist yet or holds nothing: a first launch,
// whose key store entry can hold no token of it.
bool is_new(const QString& dir) {
    return QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

KeychainTokenStore::KeychainTokenStore(const QString& data_dir, QObject* parent)
    : TokenStore(parent), key_(QStringLiteral("session-token:") + data_dir),
      mark_path_(QDir(data_dir).filePath(MARK_FILE)), new_dir_(is_new(data_dir)) {}

QCoro::Task<QString> KeychainTokenStore::read() {
    if (!known_) {
        const Mark m = mark();
        if (m == Mark::None || (m == Mark::Absent && new_dir_)) known_ = QString();
    }
    if (known_) {
        // Kept for the next launch, whose directory is no longer new.
        if (known_->isEmpty()) set_mark(Mark::None);
        co_return QString(*known_);
    }
    auto* job = new QKeychain::ReadPasswordJob(kService, this);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key_);
    job->start();
    // The job is this store's: it ends with it.
    if (!co_await until(job, &QKeychain::Job::finished, this)) co_return QString();
    const QKeychain::Error error = job->error();
    const QString token = error == QKeychain::NoError ? job->textData() : QString();
    job->deleteLater();
    // Only a key store that answered says what it holds; an unreachable one is asked again.
    if (error == QKeychain::NoError || error == QKeychain::EntryNotFound) {
        known_ = token;
        set_mark(token.isEmpty() ? Mark::None : Mark::Stored);
    }
    co_return token;
}

void KeychainTokenStore::write(const QString& token) {
    if (!running_ && known_ == token) {
        emit settled(); // held already: nothing to apply
        return;
    }
    // Before the key store has it: a launch that finds the mark asks the key store.
    if (!token.isEmpty()) set_mark(Mark::Stored);
    queued_ = token;
    if (!running_) start_next();
}

void KeychainTokenStore::start_next() {
    if (!queued_) {
        running_ = false;
        emit settled();
        return;
    }
    running_ = true;
    const QString token = *queued_;
    queued_.reset();
    known_.reset();
    QKeychain::Job* job;
    if (token.isEmpty()) {
        job = new QKeychain::DeletePasswordJob(kService, this);
    } else {
        auto* w = new QKeychain::WritePasswordJob(kService, this);
        w->setTextData(token);
        job = w;
    }
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(key_);
    connect(job, &QKeychain::Job::finished, this, [this, token](QKeychain::Job* done) {
        const QKeychain::Error error = done->error();
        finished(token, error == QKeychain::NoError ||
                            (token.isEmpty() && error == QKeychain::EntryNotFound));
    });
    job->start();
}

void KeychainTokenStore::finished(const QString& token, bool applied) {
    // A later write queued meanwhile decides what is held.
    if (applied && !queued_) {
        known_ = token;
        // A token that could not be removed stays findable, as it is still there.
        if (token.isEmpty()) set_mark(Mark::None);
    }
    start_next();
}

KeychainTokenStore::Mark KeychainTokenStore::mark() const {
    QFile f(mark_path_);
    if (!f.open(QIODevice::ReadOnly)) return Mark::Absent;
    const QByteArray text = f.read(16);
    // Anything else (a write cut short) counts as no mark: the key store is asked.
    return text == "none" ? Mark::None : text == "stored" ? Mark::Stored : Mark::Absent;
}

void KeychainTokenStore::set_mark(Mark m) const {
    if (m == mark()) return;
    QFile f(mark_path_);
    // A mark that cannot be written leaves the key store asked at the next launch.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(m == Mark::Stored ? "stored" : "none");
}

} // namespace zarnel
