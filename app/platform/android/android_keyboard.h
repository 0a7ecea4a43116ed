#pragma once
#include "platform/keyboard.h"

namespace zarnel {

class JavaBridge;

// The phone's on-screen keyboard: its height as the Java side measures it
// over the app's view (the window is not resized for it), shown and hidden
// through Qt's input method.
class AndroidKeyboard final : public KeyboardSource {
    Q_OBJECT
public:
    explicit AndroidKeyboard(JavaBridge& java, QObject* parent = nullptr);
    double height_px() const override;
    void open() override;
    void close() override;

private:
    void on_event(const QString& event, const QStringList& args);
    int physical_px_ = 0;
};

} // namespace zarnel
