#pragma once
// The most memory a process has held (its peak resident set), from /proc.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace zarnel::test {

// In KiB, for process `pid` (0: this one); -1 when it cannot be read.
inline qint64 peak_kib(qint64 pid = 0) {
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid)
                     : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts this process's peak afresh from what it holds now.
inline bool reset_peak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace zarnel::test
