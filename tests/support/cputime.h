// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTest>
#include <chrono>
#include <sys/resource.h>

// "Does not spin" is measured as CPU time over a fixed window of at least a second, never as a share of the
// time until something happened: an event noticed within a millisecond makes any work read as a whole core.
// A loop that spins takes at least a third of a core even on a machine whose two cores are both busy with
// other work (500 ms over the window), an idle wait a few milliseconds.
constexpr std::chrono::milliseconds kIdleWindow{1500};
constexpr std::chrono::milliseconds kMaxIdleCpu{250};

// The CPU time of the whole process, every thread.
inline std::chrono::microseconds processCpuTime()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Runs the event loop for the window and gives the CPU time the process used meanwhile, in milliseconds.
inline qint64 cpuMsWhileWaiting(std::chrono::milliseconds window = kIdleWindow)
{
    const auto before = processCpuTime();
    QTest::qWait(int(window.count()));
    return std::chrono::duration_cast<std::chrono::milliseconds>(processCpuTime() - before).count();
}
