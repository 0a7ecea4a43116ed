#pragma once
// Protected storage of the session token. The token never touches a plain
// file: it goes to the platform key store, or lives in memory for the run
// when no key store can be reached.
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zarnel {

class TokenStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The stored token, or "" when none is stored or the store is unreachable.
    virtual QCoro::Task<QString> read() = 0;
    // Stores `token`, or removes the stored one when it is empty. Writes are
    // applied in call order; only the last value matters.
    virtual void write(const QString& token) = 0;
    virtual bool idle() const = 0;

signals:
    // Every queued write has been applied (or has failed silently).
    void settled();
};

// The platform key store through QtKeychain (Android Keystore, Secret Service).
class KeychainTokenStore final : public TokenStore {
public:
    // One entry per data directory: each holds its own session.
    explicit KeychainTokenStore(const QString& data_dir, QObject* parent = nullptr);
    QCoro::Task<QString> read() override;
    void write(const QString& token) override;
    bool idle() const override { return !running_; }

private:
    void start_next();
    QString key_;
    bool running_ = false;
    std::optional<QString> queued_;
};

// A store that forgets at exit; tests inject it where persistence is not the point.
class MemoryTokenStore final : public TokenStore {
public:
    using TokenStore::TokenStore;
    // An explicit copy: g++ 12 moves from a member named in co_return.
    QCoro::Task<QString> read() override { co_return QString(value); }
    void write(const QString& token) override {
        value = token;
        emit settled();
    }
    bool idle() const override { return true; }
    QString value;
};

} // namespace zarnel
