/*
 * Gathers the machine's name and system from files that Linux provides, formats them as one device
 * name, and keeps the app's background state. Unreadable files give empty strings, which the
 * callers replace with a fallback. State reports pass through set_background(), the one place that
 * compares them with the last state and signals.
 */
#include "platform/platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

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
    // The equals sign is part of the prefix, so NAME does not match a line such as NAME_X=1.
    const QString prefix = key + QLatin1Char('=');
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine(1024)).trimmed();
        if (!line.startsWith(prefix)) continue;
        QString v = line.mid(prefix.size());
        // Quotes go only as a matching pair: VERSION_ID="12" gives 12, while a lone quote is left
        // in place.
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
    f.model = desktop_model();
    f.system_name = os_release(QStringLiteral("NAME"));
    f.system_version = os_release(QStringLiteral("VERSION_ID"));
    if (f.system_name.isEmpty()) {
        f.system_name = QSysInfo::prettyProductName();
        // The pretty name usually includes the version already; keeping both would show it twice.
        f.system_version.clear();
    }
    return f;
}

QString device_name(const DeviceFacts& f) {
    QString sys = f.android ? QStringLiteral("Android") : f.system_name;
    // With ThinkPad X1, Debian GNU/Linux and 12 the result is "ThinkPad X1 / Debian GNU/Linux 12";
    // without a version the trailing space is left out too.
    if (!f.system_version.isEmpty()) sys += QLatin1Char(' ') + f.system_version;
    return f.model + QStringLiteral(" / ") + sys;
}

Platform::Platform(QObject* parent) : Platform(read_device_facts(), parent) {}

Platform::Platform(DeviceFacts facts, QObject* parent)
    : QObject(parent), facts_(std::move(facts)) {}

void Platform::quit() {
    QCoreApplication::quit();
}

void Platform::follow_app_state(Qt::ApplicationState state) {
    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden)
        set_background(true);
    else if (state == Qt::ApplicationActive)
        set_background(false);
}

void Platform::set_background(bool background) {
    // The state starts as foreground, so the first activation at launch signals nothing.
    if (background == in_background_) return;
    in_background_ = background;
    if (background)
        emit went_background();
    else
        emit came_back();
}

} // namespace zarnel
