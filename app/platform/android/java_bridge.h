#pragma once
// Every call from the phone's side of the platform into Java goes through
// this interface: a static method of the app's Java helper, a static field of
// a system class, and the events the Java side sends back. The phone build
// implements it with JNI (jni/jni_bridge.cpp); the desktop build compiles
// and tests everything above it against a bridge that records the calls.
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace zarnel {

class JavaBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Calls the static method `method` of the app's Java helper
    // (app.zarnel.ZarnelSystem), which takes the app's context and `args`
    // and answers a text. Empty when it answered null or threw.
    virtual std::optional<QString> call(const QString& method, const QStringList& args = {}) = 0;
    // A static field of a Java class by its JNI name ("android/os/Build",
    // "MODEL"); empty when there is none.
    virtual QString text_field(const QString& java_class, const QString& name) = 0;
    virtual int int_field(const QString& java_class, const QString& name) = 0;

signals:
    // An event of the Java side, delivered on the interface thread.
    void received(const QString& event, const QStringList& args);
};

} // namespace zarnel
