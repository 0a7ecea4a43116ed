#include "platform/platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#ifdef Q_OS_ANDROID
#include <QJniObject>
#endif

namespace zarnel {

namespace {

QString read_line(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readLine(256)).trimmed();
}

// A field of /etc/os-release, unquoted.
QString os_release(const QString& key) {
    QFile f(QStringLiteral("/etc/os-release"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString prefix = key + QLatin1Char('=');
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine(1024)).trimmed();
        if (!line.startsWith(prefix)) continue;
        QString v = line.mid(prefix.size());
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

// The machine's product name as its firmware reports it; placeholder values
// that vendors leave in the firmware say nothing and are skipped. Without one
// the device is just a PC: the host name could carry its owner's name.
QString desktop_model() {
    for (const char* p :
         {"/sys/devices/virtual/dmi/id/product_name", "/sys/devices/virtual/dmi/id/board_name"}) {
        const QString v = read_line(QString::fromLatin1(p));
        if (!v.isEmpty() && !v.contains(QLatin1String("To be filled"), Qt::CaseInsensitive) &&
            v.compare(QLatin1String("System Product Name"), Qt::CaseInsensitive) != 0)
            return v;
    }
    return QStringLiteral("PC");
}

} // namespace

DeviceFacts read_device_facts() {
    DeviceFacts f;
#ifdef Q_OS_ANDROID
    f.android = true;
    f.system_name = QStringLiteral("Android");
    f.system_version = QSysInfo::productVersion();
    f.model = QJniObject::getStaticObjectField<jstring>("android/os/Build", "MODEL").toString();
#else
    f.model = desktop_model();
    f.system_name = os_release(QStringLiteral("NAME"));
    f.system_version = os_release(QStringLiteral("VERSION_ID"));
    if (f.system_name.isEmpty()) {
        f.system_name = QSysInfo::prettyProductName();
        f.system_version.clear();
    }
#endif
    return f;
}

QString device_name(const DeviceFacts& f) {
    QString sys = f.android ? QStringLiteral("Android") : f.system_name;
    if (!f.system_version.isEmpty()) sys += QLatin1Char(' ') + f.system_version;
    return f.model + QStringLiteral(" / ") + sys;
}

Platform::Platform(QObject* parent) : QObject(parent), facts_(read_device_facts()) {}

void Platform::quit() {
    QCoreApplication::quit();
}

} // namespace zarnel
