/*
 * Stores the hand-set height before signalling, so listeners read the new value.
 */
#include "platform/keyboard.h"

namespace zarnel {

void ManualKeyboard::set_height(double px) {
    height_ = px;
    emit changed();
}

} // namespace zarnel
