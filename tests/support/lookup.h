#pragma once
// Widget lookups a test depends on: a missing widget fails the test that
// needed it, naming it, instead of ending the whole suite on a null pointer.
#include <QLabel>
#include <QObject>
#include <QString>
#include <QWidget>
#include <QtTest>

namespace zarnel::test {

// The child of `root` of type T named `name` ("" for any); null, and the
// running test failed with the name, when there is none.
template <class T = QWidget> T* must(const QObject* root, const QString& name = {}) {
    T* found = root ? root->findChild<T*>(name) : nullptr;
    if (!found) {
        const QString what = QStringLiteral("no %1 \"%2\" under %3")
                                 .arg(QLatin1String(T::staticMetaObject.className()), name,
                                      root ? root->objectName() : QStringLiteral("nothing"));
        QTest::qFail(qPrintable(what), __FILE__, __LINE__);
    }
    return found;
}

// The text of the label `name` under `root` ("" for the first label), or
// "<no NAME>" when there is none, so that a comparison fails naming it.
inline QString text_of(const QObject* root, const QString& name = {}) {
    const QLabel* l = root ? root->findChild<QLabel*>(name) : nullptr;
    return l ? l->text()
             : QStringLiteral("<no %1>").arg(name.isEmpty() ? QStringLiteral("label") : name);
}

} // namespace zarnel::test
