// The Java bridge of the phone build, through JNI (Qt 6.8's QJniObject and
// QJniEnvironment). With its header, the only code of the app that the
// desktop build, and so CI, never compiles: app/CMakeLists.txt adds this
// folder for Android alone, and only the phone build includes the header.
// Everything above it is compiled and tested on the desktop against a bridge
// that records the calls, so this file only translates: texts in and out,
// static fields, and the Java side's events onto the interface thread.
#include "platform/android/jni/jni_bridge.h"

#include <QCoreApplication>
#include <QJniEnvironment>
#include <QJniObject>
#include <QMetaObject>
#include <QtCore/qcoreapplication_platform.h>
#include <vector>

namespace zarnel {

namespace {

constexpr char HELPER[] = "app/zarnel/ZarnelSystem";

// A helper method's signature: the app's context and `texts` texts in, a text out.
QByteArray helper_signature(qsizetype texts) {
    QByteArray s = "(Landroid/content/Context;";
    for (qsizetype i = 0; i < texts; ++i)
        s += "Ljava/lang/String;";
    return s + ")Ljava/lang/String;";
}

class JniBridge final : public JavaBridge {
public:
    explicit JniBridge(QObject* owner);
    ~JniBridge() override;
    std::optional<QString> call(const QString& method, const QStringList& args) override;
    QString text_field(const QString& java_class, const QString& name) override;
    int int_field(const QString& java_class, const QString& name) override;

    // Called by the Java side, on its own thread, with the handle it was given.
    static void deliver(JNIEnv* env, jclass, jlong handle, jstring event, jobjectArray args);
};

JniBridge::JniBridge(QObject* owner) : JavaBridge(owner) {
    const JNINativeMethod natives[] = {{"deliver", "(JLjava/lang/String;[Ljava/lang/String;)V",
                                        reinterpret_cast<void*>(&JniBridge::deliver)}};
    QJniEnvironment env;
    env.registerNativeMethods(HELPER, natives, 1);
    QJniObject::callStaticMethod<void>(HELPER, "listen", "(J)V",
                                       jlong(reinterpret_cast<intptr_t>(this)));
}

// The Java side holds its lock while it delivers: once this returns, no
// delivery to this object is under way or to come.
JniBridge::~JniBridge() {
    QJniObject::callStaticMethod<void>(HELPER, "listen", "(J)V", jlong(0));
}

std::optional<QString> JniBridge::call(const QString& method, const QStringList& args) {
    QJniEnvironment env;
    jclass helper = env.findClass(HELPER);
    const QByteArray name = method.toLatin1();
    jmethodID id = helper ? env.findStaticMethod(helper, name.constData(),
                                                 helper_signature(args.size()).constData())
                          : nullptr;
    if (!id) {
        env.checkAndClearExceptions();
        return std::nullopt;
    }
    const QJniObject context = QNativeInterface::QAndroidApplication::context();
    std::vector<QJniObject> texts;
    texts.reserve(size_t(args.size()));
    std::vector<jvalue> values(size_t(args.size()) + 1);
    values[0].l = context.object();
    for (qsizetype i = 0; i < args.size(); ++i) {
        texts.push_back(QJniObject::fromString(args[i]));
        values[size_t(i) + 1].l = texts.back().object();
    }
    jobject answer = env->CallStaticObjectMethodA(helper, id, values.data());
    if (env.checkAndClearExceptions()) return std::nullopt;
    const QJniObject text = QJniObject::fromLocalRef(answer);
    if (!text.isValid()) return std::nullopt;
    return text.toString();
}

QString JniBridge::text_field(const QString& java_class, const QString& name) {
    const QJniObject value = QJniObject::getStaticObjectField(
        java_class.toLatin1().constData(), name.toLatin1().constData(), "Ljava/lang/String;");
    QJniEnvironment().checkAndClearExceptions();
    return value.isValid() ? value.toString() : QString();
}

int JniBridge::int_field(const QString& java_class, const QString& name) {
    const jint value = QJniObject::getStaticField<jint>(java_class.toLatin1().constData(),
                                                        name.toLatin1().constData());
    QJniEnvironment().checkAndClearExceptions();
    return int(value);
}

void JniBridge::deliver(JNIEnv* env, jclass, jlong handle, jstring event, jobjectArray args) {
    auto* bridge = reinterpret_cast<JniBridge*>(intptr_t(handle));
    if (!bridge) return;
    const QString name = QJniObject(event).toString();
    QStringList texts;
    const jsize n = args ? env->GetArrayLength(args) : 0;
    for (jsize i = 0; i < n; ++i)
        texts << QJniObject::fromLocalRef(env->GetObjectArrayElement(args, i)).toString();
    QMetaObject::invokeMethod(
        bridge, [bridge, name, texts] { emit bridge->received(name, texts); },
        Qt::QueuedConnection);
}

} // namespace

JavaBridge* jni_bridge(QObject* owner) {
    return new JniBridge(owner);
}

} // namespace zarnel
