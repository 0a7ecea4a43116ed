#pragma once
// Where the on-screen keyboard's height comes from. The system's keyboard
// (platform/desktop/input_keyboard.h) reads Qt's input method; tests set the
// height by hand.
#include <QObject>

namespace zarnel {

class KeyboardSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The keyboard's height in window pixels; 0 while it is closed.
    virtual double height_px() const = 0;
    // Asks the system to show or hide the keyboard for the focused field.
    virtual void open() = 0;
    virtual void close() = 0;

signals:
    // The height may have changed; read height_px() for the new value.
    void changed();
};

// A keyboard whose height a test sets; counts the open and close requests.
class ManualKeyboard final : public KeyboardSource {
    Q_OBJECT
public:
    using KeyboardSource::KeyboardSource;
    double height_px() const override { return height_; }
    void open() override { ++opened; }
    void close() override { ++closed; }
    void set_height(double px);

    int opened = 0;
    int closed = 0;

private:
    double height_ = 0;
};

} // namespace zarnel
