// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "encoderlink.h"
#include "exchangequeue.h"
#include "sessiontypes.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class StatusLine;
class UiSeams;
struct RadioState;

// The connection to the encoder: the port, the queue of exchanges, the connection's state, the poll, the
// identification, and the wait for an unplugged encoder. Everything runs from the event loop.
class EncoderConnection : public QObject {
    Q_OBJECT
public:
    // The poll's interval.
    static constexpr int kPollIntervalMs = 300;
    // Polls in a row that the encoder left unanswered after which it is named as not answering.
    static constexpr int kSilentPollsTold = 3;
    // How often a path that went away is looked for, and the wait after a failed identification.
    static constexpr int kReplugCheckMs = 500;
    static constexpr int kReplugRetryMs = 3000;
    // A device that fails identification is tried again after a wait that doubles each time, up to this.
    static constexpr int kReplugLongestWaitMs = 60000;
    // How long the reason stays in view before a foreign encoder ends the program.
    static constexpr int kForeignEncoderShownMs = 3000;
    // The board restarts when its port is opened and takes this long before it listens.
    static constexpr int kRestartWaitMs = 1500;
    // After the restart wait the board still settles this long before a Connect's first "S".
    static constexpr int kFirstStatusPauseMs = 250;
    // How many times "R" is asked before the device is taken for something else.
    static constexpr int kIdentifyAttempts = 3;

    EncoderConnection(RadioState &radio, UiSeams &seams, StatusLine &status, QObject *parent = nullptr);

    // What the sequence asks of the session that runs it.
    struct Steps {
        // The serial port dialog; false when the operator ended the program there, the dialog could not be
        // shown or the name could not be saved: the sequence ends.
        std::function<bool()> choosePort;
        // The identified encoder's first status (returning: an encoder that came back after an unplug); false,
        // with the error reported, for a reply that cannot be read.
        std::function<bool(const QByteArray &reply, bool returning)> identifiedStatus;
        // The status line's text once connected.
        std::function<QString()> connectedText;
    };
    void setSteps(Steps steps) { m_steps = std::move(steps); }
    // "Found: " and the encoder's own words.
    QString identityText() const;

    // Queues a request for the encoder. The outcome rule is applied here, once for every caller: a frame that
    // did not go out is told in the status line, a port whose device went away starts the wait for it. Then
    // then runs with the outcome (Cancelled too: the caller decides what a closed port means to it), from the
    // event loop and only while context lives.
    using Then = std::function<void(const ExchangeOutcome &outcome)>;
    ExchangeQueue::Id request(const EncoderRequest &request, const QObject *context, Then then,
                              ExchangeQueue::BeforeSend beforeSend = {});

    EncoderLink &link() { return m_link; }
    ExchangeQueue &exchanges() { return m_queue; }
    QTimer &pollTimer() { return m_pollTimer; }
    ConnectionState state() const { return m_state; }
    // Connect is under way and the operator has not been connected yet.
    bool connecting() const;
    // The port's device went away and the connection waits for it to come back (or identifies it again).
    bool waitingForEncoder() const;

    // Opens the named port (the port dialog again while it cannot be opened), then, from the event loop, the
    // restart wait and the identification. False when the sequence ended (the program was ended, the chosen
    // name could not be saved).
    bool open();
    // Ends whatever runs: the port closes, every exchange not yet completed ends as cancelled, the timers
    // stop, the state is Closed.
    void close();
    // One tick of the poll: sends "S" and returns. A tick while the last poll is queued starts nothing.
    void pollStatus();
    // The poll on or off, while connected.
    void setPolling(bool on);
    // The poll's interval from now on: the resting one (kPollIntervalMs) or the fast one that follows the
    // knob. A poll that runs ticks next one interval from now. Disconnect, an unplug and the poll turned off
    // take it back to the resting one (pollRested).
    void setPollInterval(std::chrono::milliseconds interval);
    // The port's device is gone: close it, stop polling, wait for it to come back.
    void portUnplugged();
    QString unpluggedText() const;
    // The path the open port was opened on: an unplug waits for this one, whatever the dialog has chosen since.
    QByteArray openedPath() const { return m_openedPath; }

signals:
    void stateChanged(ConnectionState state);
    // Connect has opened the port, or ended without a connection (the port closed again).
    void connectStarted();
    void connectEnded();
    // A poll's reply (empty when none came).
    void polled(const QByteArray &reply);
    // The poll's interval went back to the resting one by Disconnect, an unplug or the poll turned off.
    void pollRested();
    // The port went away (false); the encoder is back (true, after its first status).
    void reachableChanged(bool reachable);
    // The operator chose to end the program (No in "Encoder not found..."), or a foreign encoder's reason has
    // been in view long enough.
    void endRequested();

private:
    void setState(ConnectionState state);
    void restPoll();
    void applyOutcomeRule(const ExchangeOutcome &outcome);
    void startIdentification();
    // Connect's sequence ends without a connection: the port closes and Connect is offered again.
    void endConnect();
    void identify(int attempt);
    void identified(const QByteArray &identity);
    void identificationFailed(const QByteArray &reply);
    void readStateAfterIdentification();
    void pollReplied(const ExchangeOutcome &outcome);
    void tryReplug();
    void replugFailed();
    void anotherDeviceAnswers(const QByteArray &identity);

    RadioState &m_radio;
    UiSeams &m_seams;
    StatusLine &m_status;
    Steps m_steps;
    EncoderLink m_link;
    ExchangeQueue m_queue{m_link};
    ConnectionState m_state = ConnectionState::Closed;
    QByteArray m_openedPath;
    QTimer m_pollTimer;
    // A poll's "S" is queued or awaits its reply.
    bool m_pollPending = false;
    int m_silentPolls = 0;
    QTimer m_replugTimer;
    // The wait before the next try at a device that did not identify as the encoder, and when it ends.
    int m_replugWaitMs = kReplugRetryMs;
    std::optional<std::chrono::steady_clock::time_point> m_nextReplugTry;
    // The board's restart after the port is opened, and the reason for a foreign encoder in view before the
    // program ends. Stopping them (Disconnect, an unplug) ends the sequence they belong to.
    QTimer m_restartTimer;
    QTimer m_foreignEncoderTimer;
};
