#include "platform/android/android_token_store.h"

#include "platform/android/java_bridge.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace zarnel {

AndroidTokenStore::AndroidTokenStore(JavaBridge& java, const QString& data_dir, QObject* parent)
    : TokenStore(parent), java_(java), path_(QDir(data_dir).filePath(FILE_NAME)) {}

QCoro::Task<QString> AndroidTokenStore::read() {
    co_return open_sealed();
}

void AndroidTokenStore::write(const QString& token) {
    // A token that cannot be sealed leaves no older one behind to come back
    // at the next launch: it lives in memory for this run.
    if (token.isEmpty() || !seal(token)) QFile::remove(path_);
    emit settled();
}

QString AndroidTokenStore::open_sealed() const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString sealed = QString::fromUtf8(f.readAll());
    f.close();
    const std::optional<QString> token = java_.call(QStringLiteral("openToken"), {sealed});
    if (token && !token->isEmpty()) return *token;
    // Nothing can open it any more: it would only be tried again at every launch.
    QFile::remove(path_);
    return {};
}

bool AndroidTokenStore::seal(const QString& token) const {
    const std::optional<QString> sealed = java_.call(QStringLiteral("sealToken"), {token});
    if (!sealed || sealed->isEmpty()) return false;
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(sealed->toUtf8());
    return f.commit();
}

} // namespace zarnel
