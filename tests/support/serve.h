// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

// Serves this thread's events until done() holds or the time is up. Unlike QTest::qWaitFor it does not sleep
// between its passes, so that a chain of exchanges, each completed from the event loop, runs at the program's
// own pace.
// done() is looked at every lookMs.
[[nodiscard]] inline bool serveUntil(const std::function<bool()> &done, int timeoutMs, int lookMs = 1)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start(lookMs);
    deadline.start(timeoutMs);
    loop.exec();
    return done();
}

// The same with the times as durations, for the benchmarks: a wait between two measurements that runs out shows
// in the figures after it, so its result may be left unread there.
template <class Rep, class Period>
bool serveUntil(const std::function<bool()> &done, std::chrono::duration<Rep, Period> limit,
                std::chrono::milliseconds look = std::chrono::milliseconds(1))
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
    return serveUntil(done, int(std::max<decltype(ms)>(ms, 0)), int(look.count()));
}

// Serves this thread's events for the time; nothing for a time already past.
template <class Rep, class Period> void serveFor(std::chrono::duration<Rep, Period> time)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time);
    if (ms.count() <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
