// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "radiosettings.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class HamlibRig;

// Owns the rig and makes every libhamlib call, on a thread of its own: a call may block for seconds, and
// nothing else waits for it. Its results come back as signals. Once abandoned, it makes no further call on
// the radio and frees the rig when the call under way returns.
class RigWorker : public QObject {
    Q_OBJECT
public:
    RigWorker();
    ~RigWorker() override;

    // Called on the worker's thread, in the order they were asked.
    void openRig(const RadioSettings &settings);
    void readFrequency();
    void setFrequency(qint64 hz);
    void closeRig();
    // Frees the rig and ends the thread's event loop.
    void finish();

    // From any thread: nothing more is asked of the radio.
    void abandon() { m_abandoned = true; }

signals:
    void opened(bool ok, const QString &error, qint64 toleranceHz);
    void frequencyRead(bool ok, double hz, const QString &error);
    void frequencySet(bool ok, qint64 hz, const QString &error);
    // The rig is freed and its port let go, for good: sent by finish(), from the worker's thread.
    void released();

private:
    std::unique_ptr<HamlibRig> m_rig;
    std::atomic<bool> m_abandoned = false;
};
