#pragma once

// Measures every benchmark takes: medians, processor time, resident memory
// and the machine's load, read the same way in each program.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <ctime>
#include <vector>

/** The middle value (the upper of the two middles for an even count); 0 for none. */
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

/** Processor seconds of this process, all its threads; fairer than the wall on a busy machine. */
inline double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

/** A memory line of /proc/self/status ("VmRSS:", "VmHWM:") in MiB; -1 when it cannot be read. */
inline double statusMiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

/** Resident memory of this process in MiB; -1 when it cannot be read. */
inline double residentMiB()
{
    return statusMiB("VmRSS:");
}

/** The highest resident memory of this process so far in MiB; -1 when it cannot be read. */
inline double peakMiB()
{
    return statusMiB("VmHWM:");
}

/** The load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them. */
inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}
