/*
 * Hands URLs and files to the system's handlers and turns window and application state into the
 * background state kept by Platform. Minimising arrives through eventFilter(), hiding or
 * suspending through follow_app_state(); both end in set_background(), which drops repeats, so a
 * change reported by both signals once.
 */
#include "platform/desktop/desktop.h"

#include "platform/desktop/input_keyboard.h"
#include "platform/desktop/keychain_token_store.h"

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

void DesktopPlatform::watch(QObject* window) {
    window->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &Platform::follow_app_state);
}

bool DesktopPlatform::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowStateChange)
        if (auto* w = qobject_cast<QWidget*>(watched)) set_background(w->isMinimized());
    // The filter only looks on: passing the event to the base class leaves it to reach the window
    // as usual.
    return Platform::eventFilter(watched, event);
}

SystemParts desktop_parts(SystemParts given, const QString& data_dir, QObject* owner) {
    // A part already given is kept with whatever parent it has; only a null one is built here.
    if (!given.platform) given.platform = new DesktopPlatform(owner);
    if (!given.tokens) given.tokens = new KeychainTokenStore(data_dir, owner);
    if (!given.keyboard) given.keyboard = new InputMethodKeyboard(owner);
    return given;
}

} // namespace zarnel
