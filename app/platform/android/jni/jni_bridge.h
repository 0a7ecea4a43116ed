#pragma once
#include "platform/android/java_bridge.h"

namespace zarnel {

// The Java bridge of the phone build, through JNI. Only the phone build
// compiles its source (jni_bridge.cpp).
JavaBridge* jni_bridge(QObject* owner);

} // namespace zarnel
