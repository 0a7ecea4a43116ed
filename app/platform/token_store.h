#pragma once
// Protected storage of the session token. The token never touches a plain
// file: it goes to the platform key store, or lives in memory for the run
// when no key store can be reached. Each side of the platform has its store
// (the desktop's key ring, the phone's key store); tests use the memory one.
#include <QObject>
#include <QString>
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
