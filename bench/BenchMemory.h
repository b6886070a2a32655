#pragma once
// Peak memory of a benchmark's own process, read from Linux's /proc.

#include <QByteArray>
#include <QFile>

// Peak resident size in kilobytes since the start or the last ResetPeak(); -1 when unknown.
inline long PeakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

inline void ResetPeak()
{
    // Writing 5 resets the peak resident size of this process (Linux 4.0 and later).
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
