#pragma once
#include "platform/token_store.h"

namespace zarnel {

class JavaBridge;

// The session token on a phone: sealed by a key that Android's key store
// holds and never gives out (AES-GCM, on the Java side), the sealed text in a
// file of the private data directory. A token of any length is sealed whole.
// When the key is gone (the key store was wiped, the data restored on
// another phone) or the file is damaged, no token is stored: the member
// signs in again.
class AndroidTokenStore final : public TokenStore {
public:
    static inline const QString FILE_NAME = QStringLiteral("t.sealed");

    AndroidTokenStore(JavaBridge& java, const QString& data_dir, QObject* parent = nullptr);
    QCoro::Task<QString> read() override;
    void write(const QString& token) override;
    bool idle() const override { return true; }

private:
    QString open_sealed() const;
    bool seal(const QString& token) const;

    JavaBridge& java_;
    QString path_;
};

} // namespace zarnel
