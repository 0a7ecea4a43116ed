#pragma once
// The Java side of a phone, for the desktop's tests of the phone's side of
// the platform: every call is recorded, and each method answers what a phone
// would (a Pixel 7 on Android 14 that lets the app install packages, an
// installer that takes any intent, no push plug-in, the notification
// permission not granted), unless a test gives it another answer. Its key
// store seals with a key of its own and forgets it when wiped, like
// Android's.
#include "platform/android/java_bridge.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <functional>

namespace zarnel::test {

struct JavaCall {
    QString method;
    QStringList args;
};

class RecordingBridge final : public JavaBridge {
public:
    using Answer = std::function<std::optional<QString>(const QStringList&)>;

    explicit RecordingBridge(
        const QString& files_dir = QStringLiteral("/data/user/0/app.zarnel/files"))
        : files_dir(files_dir) {
        answer("filesDir", [this](const QStringList&) { return this->files_dir; });
        answer("packageName", QStringLiteral("app.zarnel"));
        answer("startActivity", QStringLiteral("ok"));
        answer("canInstallPackages", QStringLiteral("yes"));
        answer("permissionGranted", QStringLiteral("no"));
        answer("requestPermission", QStringLiteral("ok"));
        answer("pushToken", std::nullopt);
        answer("watchInsets", QStringLiteral("ok"));
        answer("insets", std::nullopt);
        answer("sealToken", [this](const QStringList& a) { return seal(a.value(0)); });
        answer("openToken", [this](const QStringList& a) { return open(a.value(0)); });
        texts[QStringLiteral("android/os/Build.MODEL")] = QStringLiteral("Pixel 7");
        texts[QStringLiteral("android/os/Build$VERSION.RELEASE")] = QStringLiteral("14");
        ints[QStringLiteral("android/os/Build$VERSION.SDK_INT")] = 34;
    }

    void answer(const char* method, Answer a) { answers[QLatin1String(method)] = std::move(a); }
    void answer(const char* method, std::optional<QString> text) {
        answer(method, [text](const QStringList&) { return text; });
    }
    // The phone's system version and API level.
    void set_system(const QString& release, int sdk) {
        texts[QStringLiteral("android/os/Build$VERSION.RELEASE")] = release;
        ints[QStringLiteral("android/os/Build$VERSION.SDK_INT")] = sdk;
    }

    std::optional<QString> call(const QString& method, const QStringList& args) override {
        calls.append({method, args});
        const auto a = answers.constFind(method);
        return a == answers.constEnd() ? std::nullopt : (*a)(args);
    }
    QString text_field(const QString& java_class, const QString& name) override {
        return texts.value(java_class + QLatin1Char('.') + name);
    }
    int int_field(const QString& java_class, const QString& name) override {
        return ints.value(java_class + QLatin1Char('.') + name);
    }

    // The arguments of every call of `method`, in order.
    QList<QStringList> calls_of(const QString& method) const {
        QList<QStringList> out;
        for (const JavaCall& c : calls)
            if (c.method == method) out.append(c.args);
        return out;
    }
    // An event of the Java side, as the JNI bridge delivers it.
    void send(const QString& event, const QStringList& args) { emit received(event, args); }
    // The key store loses its keys (a reset, or the data restored on another phone).
    void wipe_key_store() { key_.clear(); }

    QString files_dir;
    QList<JavaCall> calls;
    QHash<QString, Answer> answers;
    QHash<QString, QString> texts;
    QHash<QString, int> ints;

private:
    // The sealed text names its key and hides the token under it.
    std::optional<QString> seal(const QString& token) {
        if (key_.isEmpty())
            for (int i = 0; i < 16; ++i)
                key_.append(char(QRandomGenerator::global()->bounded(1, 256)));
        return QString::fromLatin1((key_.toHex() + ':' + mask(token.toUtf8())).toBase64());
    }
    std::optional<QString> open(const QString& sealed) const {
        const QByteArray text = QByteArray::fromBase64(sealed.toLatin1());
        const qsizetype colon = text.indexOf(':');
        if (key_.isEmpty() || colon < 0 || text.left(colon) != key_.toHex()) return std::nullopt;
        return QString::fromUtf8(mask(text.mid(colon + 1)));
    }
    QByteArray mask(QByteArray bytes) const {
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(bytes[i] ^ key_[i % key_.size()]);
        return bytes;
    }
    QByteArray key_;
};

} // namespace zarnel::test
