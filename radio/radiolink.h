// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "radiosettings.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>

class QThread;
class RigWorker;

// The link to the operator's radio: a worker thread that owns the rig (RigWorker), asked for the radio's
// frequency on its interval and told to set it. Nothing here waits for the radio: the calls go to the worker
// and their results come back from the event loop. A radio that fails to open or stops answering is tried
// again with a growing wait (2 s doubling to 30 s). Closing never waits: a worker blocked in a call is
// abandoned, frees its rig when the call returns, and its results are dropped. One rig on a port at a time:
// a new link to a port that an abandoned worker may still hold opens its rig once that worker has said it
// let go (RigWorker::released), and says meanwhile that it waits.
class RadioLink : public QObject {
    Q_OBJECT
public:
    enum class State {
        // No radio.
        Off,
        // The rig is being opened, at first or again.
        Opening,
        // The radio answers.
        Connected,
        // The rig could not be opened or stopped answering: it is opened again when the wait is over.
        Waiting,
    };

    static constexpr std::chrono::milliseconds kFirstRetryWait{2000};
    static constexpr std::chrono::milliseconds kLongestRetryWait{30000};
    // A reading that takes longer than this names a radio that is not answering.
    static constexpr std::chrono::milliseconds kSlowAnswer{2000};

    explicit RadioLink(QObject *parent = nullptr);
    ~RadioLink() override;

    // Opens the radio (a link already open is closed first); modelText names it in the status text.
    void open(const RadioSettings &settings, const QString &modelText);
    void close();
    State state() const { return m_state; }
    bool isOpen() const { return m_state != State::Off; }
    // Connected, and the reading under way (if any) not yet slow.
    bool answering() const;
    const RadioSettings &settings() const { return m_settings; }

    // Asks the worker to set the radio; frequencySet follows.
    void setFrequency(int64_t hz);

    // "Radio: <model> on <port>: connected", "... opening", "... not answering", "... reconnecting in 8 s";
    // empty while Off. While connected, the detail (when not empty) stands in place of "connected".
    QString statusText(const QString &connectedDetail = {}) const;

signals:
    // The rig is open (at first or again): what is known of the radio is to be forgotten.
    void opened(int64_t toleranceHz);
    void frequencyRead(double hz);
    void frequencySet(bool ok);
    void stateChanged(RadioLink::State state);
    // The status text may read differently.
    void statusTextChanged();

private:
    void startWorker();
    void abandonWorker();
    void openRigWhenPortFree();
    void portReleased(const QString &port);
    void setState(State state);
    void askFrequency();
    void rigOpened(bool ok, const QString &error, qint64 toleranceHz);
    void frequencyReadBack(bool ok, double hz, const QString &error);
    void waitAndRetry(const QString &reason);
    void retry();

    RadioSettings m_settings;
    QString m_modelText;
    State m_state = State::Off;
    QString m_reason;
    QThread *m_thread = nullptr;
    RigWorker *m_worker = nullptr;
    // Counts the workers: a result of one that was abandoned is dropped.
    quint64 m_generation = 0;
    QTimer m_poll;
    QTimer m_retry;
    QTimer m_ticker;
    QElapsedTimer m_readStarted;
    bool m_readOutstanding = false;
    std::chrono::milliseconds m_nextWait = kFirstRetryWait;
    // The ports that abandoned workers still hold (or may come to hold), each with how many of them.
    QHash<QString, int> m_portsHeld;
    // The rig is opened when the port is let go.
    bool m_awaitingRelease = false;
};
