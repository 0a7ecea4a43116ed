/*
 * Presents Qt's input method as a KeyboardSource: two of its signals become changed(), after which
 * a listener reads height_px(), while open() and close() go to the same application-wide object.
 */
#include "platform/desktop/input_keyboard.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QRectF>

namespace zarnel {

InputMethodKeyboard::InputMethodKeyboard(QObject* parent) : KeyboardSource(parent) {
    QInputMethod* im = QGuiApplication::inputMethod();
    connect(im, &QInputMethod::keyboardRectangleChanged, this, &KeyboardSource::changed);
    // Visibility needs its own signal: hiding can leave the rectangle as it was, yet height_px()
    // drops, say from 300 to 0.
    connect(im, &QInputMethod::visibleChanged, this, &KeyboardSource::changed);
}

double InputMethodKeyboard::height_px() const {
    const QInputMethod* im = QGuiApplication::inputMethod();
    // Some platforms keep the last rectangle after the keyboard has gone.
    if (!im->isVisible()) return 0;
    return im->keyboardRectangle().height();
}

void InputMethodKeyboard::open() {
    QGuiApplication::inputMethod()->show();
}

void InputMethodKeyboard::close() {
    QGuiApplication::inputMethod()->hide();
}

} // namespace zarnel
