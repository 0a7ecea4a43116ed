#pragma once
// The phone build's side of the platform. Everything it asks of Android goes
// through the Java bridge, so the desktop build compiles it and its tests
// drive it with a bridge that records the calls.
#include "platform/platform.h"

#include <optional>

namespace zarnel {

class JavaBridge;
struct ViewInsets;

class AndroidPlatform : public Platform {
    Q_OBJECT
public:
    // Android 13, from which posting notifications takes a permission.
    static constexpr int NOTIF_PERM_SDK = 33;

    explicit AndroidPlatform(JavaBridge& java, QObject* parent = nullptr);

    bool open_url(const QUrl& url) override;
    bool open_file(const QString& path) override;
    QRect safe_area() const override;
    QString clipboard_text() const override;
    QString push_token() override;
    bool notif_perm_granted() const override;
    void request_notif_perm() override;
    // Opens the system's installer on the package, through the app's file
    // provider; while the member has not allowed this app to install apps,
    // opens that setting instead (the install button then tries again).
    bool install_package(const QString& path) override;
    // The back button, the app's state and the measuring of the insets; the
    // window takes the size of the app's view.
    void watch(QObject* window) override;

    // The content address under which the app's file provider serves `path`;
    // nothing for a file outside the private data directory.
    std::optional<QString> content_uri(const QString& path) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<ViewInsets> insets() const;
    bool view(const QString& uri, const QString& mime);
    bool start_activity(const QString& action, const QString& uri, const QString& mime, int flags);

    JavaBridge& java_;
    int sdk_;
};

// The phone's parts the app was not given: this platform, the key store
// and the keyboard, owned by `owner`.
SystemParts android_parts(JavaBridge& java, SystemParts given, const QString& data_dir,
                          QObject* owner);

} // namespace zarnel
