#pragma once
#include "platform/token_store.h"

#include <optional>

namespace zarnel {

// The desktop's key store through QtKeychain (the Secret Service on Linux).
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

} // namespace zarnel
