/*
 * Reads and writes one key store entry through asynchronous jobs. write() leaves its value in
 * queued_, and start_next runs one write job at a time, called again as each finishes, whether it
 * succeeded or not. If B and C are written while A is being stored, C replaces B and is stored
 * next.
 */
#include "logic/token_store.h"

#include "logic/wait.h"

#include <qt6keychain/keychain.h>

namespace zarnel {

namespace {
const QString kService = QStringLiteral("Zarnel");
}

KeychainTokenStore::KeychainTokenStore(const QString& data_dir, QObject* parent)
    : TokenStore(parent), key_(QStringLiteral("session-token:") + data_dir) {}

QCoro::Task<QString> KeychainTokenStore::read() {
    auto* job = new QKeychain::ReadPasswordJob(kService, this);
    // The error and text are read after the wait, so the job must not delete itself on finishing.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key_);
    job->start();
    // The job is this store's: it ends with it.
    if (!co_await until(job, &QKeychain::Job::finished, this)) co_return QString();
    const QString token = job->error() == QKeychain::NoError ? job->textData() : QString();
    job->deleteLater();
    co_return token;
}

void KeychainTokenStore::write(const QString& token) {
    queued_ = token;
    if (!running_) start_next();
}

void KeychainTokenStore::start_next() {
    if (!queued_) {
        // Cleared before the signal, so idle() is already true in slots of settled().
        running_ = false;
        emit settled();
        return;
    }
    running_ = true;
    const QString token = *queued_;
    // Emptied before the job starts, so a value found here later is a newer write.
    queued_.reset();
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
    connect(job, &QKeychain::Job::finished, this, [this] { start_next(); });
    job->start();
}

} // namespace zarnel
