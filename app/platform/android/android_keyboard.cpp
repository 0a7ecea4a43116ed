/*
 * Follows the on-screen keyboard's height from the Java side's inset events, keeping it in
 * physical pixels and scaling it only when asked.
 */
#include "platform/android/android_keyboard.h"

#include "platform/android/java_bridge.h"
#include "platform/android/view_insets.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace zarnel {

AndroidKeyboard::AndroidKeyboard(JavaBridge& java, QObject* parent) : KeyboardSource(parent) {
    connect(&java, &JavaBridge::received, this, &AndroidKeyboard::on_event);
}

double AndroidKeyboard::height_px() const {
    return physical_px_ / qGuiApp->devicePixelRatio();
}

void AndroidKeyboard::open() {
    QGuiApplication::inputMethod()->show();
}

void AndroidKeyboard::close() {
    QGuiApplication::inputMethod()->hide();
}

void AndroidKeyboard::on_event(const QString& event, const QStringList& args) {
    if (event != QLatin1String("insets")) return;
    const std::optional<ViewInsets> in = ViewInsets::parse(args);
    // Insets also change for other reasons, such as a bar appearing; listeners hear only of a new
    // keyboard height. A malformed event leaves the last height standing.
    if (!in || in->keyboard == physical_px_) return;
    physical_px_ = in->keyboard;
    emit changed();
}

} // namespace zarnel
