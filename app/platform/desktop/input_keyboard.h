#pragma once
#include "platform/keyboard.h"

namespace zarnel {

// The platform's keyboard, through QGuiApplication::inputMethod().
class InputMethodKeyboard final : public KeyboardSource {
    Q_OBJECT
public:
    explicit InputMethodKeyboard(QObject* parent = nullptr);
    double height_px() const override;
    void open() override;
    void close() override;
};

} // namespace zarnel
