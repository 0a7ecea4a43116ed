#pragma once
#include "platform/token_store.h"

#include <optional>

namespace zarnel {

// The desktop's key store through QtKeychain (the Secret Service on Linux).
//
// Beside it, in the data directory, a marker file says whether this store
// holds a token ("stored") or not ("none"): that one exists is no secret. A
// launch marked "none", or whose data directory is new, asks the key store
// nothing, so the key store's libraries (libsecret and GLib's D-Bus client)
// are not even loaded; they are once a token is written or read. A data
// directory of an earlier version, which has no marker, asks the key store.
class KeychainTokenStore final : public TokenStore {
public:
    static inline const QString MARK_FILE = QStringLiteral("token.mark");

    // One entry per data directory: each holds its own session.
    explicit KeychainTokenStore(const QString& data_dir, QObject* parent = nullptr);
    QCoro::Task<QString> read() override;
    void write(const QString& token) override;
    bool idle() const override { return !running_; }

private:
    enum class Mark { Absent, None, Stored };

    void start_next();
    void finished(const QString& token, bool applied);
    Mark mark() const;
    void set_mark(Mark m) const;

    QString key_;
    QString mark_path_;
    bool new_dir_;
    // What the key store holds as far as this run knows; none: ask it.
    std::optional<QString> known_;
    bool running_ = false;
    std::optional<QString> queued_;
};

} // namespace zarnel
