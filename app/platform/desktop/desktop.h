#pragma once
#include "platform/platform.h"

namespace zarnel {

// The desktop build: the system's URL and file handlers; minimising the
// window is going to the background.
class DesktopPlatform : public Platform {
    Q_OBJECT
public:
    using Platform::Platform;
    bool open_url(const QUrl& url) override;
    bool open_file(const QString& path) override;
    QString clipboard_text() const override;
    // Follows the window's minimised state and the application state.
    void watch(QObject* window) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The desktop's parts the app was not given: this platform, the key ring and
// the input method's keyboard, owned by `owner`.
SystemParts desktop_parts(SystemParts given, const QString& data_dir, QObject* owner);

} // namespace zarnel
