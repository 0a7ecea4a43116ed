#include "platform/desktop/desktop.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace zarnel {

bool DesktopPlatform::open_url(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool DesktopPlatform::open_file(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString DesktopPlatform::clipboard_text() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void DesktopPlatform::watch(QWidget* window) {
    window->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationSuspended || s == Qt::ApplicationHidden)
            set_background(true);
        else if (s == Qt::ApplicationActive)
            set_background(false);
    });
}

bool DesktopPlatform::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowStateChange)
        if (auto* w = qobject_cast<QWidget*>(watched)) set_background(w->isMinimized());
    return Platform::eventFilter(watched, event);
}

void DesktopPlatform::set_background(bool bg) {
    if (bg == in_background_) return;
    in_background_ = bg;
    if (bg)
        emit went_background();
    else
        emit came_back();
}

} // namespace zarnel
