#pragma once
#include "platform/platform.h"

class QWidget;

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
    void watch(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_background(bool bg);
    bool in_background_ = false;
};

} // namespace zarnel
