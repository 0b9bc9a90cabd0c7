// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>

// Ends a helper process of a test or benchmark: SIGTERM, then SIGKILL when it has not gone within the
// deadline, and waits for it, so that nothing is left running or unreaped.
inline void endChildProcess(QProcess &process, int deadlineMs = 10000)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(deadlineMs)) {
        process.kill();
        process.waitForFinished(deadlineMs);
    }
}
