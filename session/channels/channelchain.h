// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchangequeue.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class EncoderConnection;

// How one channel's record came back from the encoder.
struct ChannelRead {
    enum class End {
        // The record, as the encoder sent it less its frame.
        Record,
        // Nothing usable came (an empty record, or one holding a control byte), even when asked again.
        NotAnswered,
        // The frame could not go out, or the encoder went away: the rest of the run would go nowhere.
        PortLost,
        // The port closed under the exchange (Disconnect, the end of the program, an unplug found by another
        // exchange).
        Cancelled,
    };
    End end = End::Record;
    QByteArray record = {};
};

// The chain of requests that every channel run is (the table's read and write, the backup and the restore,
// the write's put-back): one run at a time, each exchange queued on the session's queue once the one before
// it has completed, so that the poll, the window and the clients take their turns between channels. It
// drops the completions of a run that has ended, gives the event loop a turn between channels, keeps the
// operator's stop and exit, and reads a channel's record, asking once more for one that does not come. Where
// the connection stands it asks the gate.
class ChannelChain : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const ExchangeOutcome &outcome)>;

    explicit ChannelChain(EncoderConnection &connection, QObject *parent = nullptr);

    // A run starts: what it asks for completes while it lasts. end(): nothing of it runs any more.
    void begin();
    void end();
    bool running() const { return m_running; }
    // Cancel, Esc: stop after the current channel. Exit: the same, and then the program's end; false when no
    // run goes on.
    void requestStop();
    bool stopForExit();
    // The program ends once the run has (a write started by Exit's question).
    void endWhenFinished();
    bool stopRequested() const { return m_stopRequested; }
    bool exitRequested() const { return m_exitRequested; }

    // Queues one exchange of the run; done runs once it has completed, and only while the run lasts. When the
    // connection sends nothing it completes on the next turn, as from the queue: PortGone while the encoder
    // is away, Cancelled once the port is closed. beforeSend runs right before the frame goes out.
    ExchangeQueue::Id request(const EncoderRequest &request, Done done, ExchangeQueue::BeforeSend beforeSend = {});
    // The same for an exchange that outlives the run (the put-back an unplugged encoder is owed): done runs
    // whenever it completes.
    ExchangeQueue::Id requestBeyondRun(const EncoderRequest &request, Done done);
    // Takes back an exchange still waiting in the queue: it is never sent and never completes.
    void withdraw(ExchangeQueue::Id id);
    // The next step once the event loop has had a turn, as each channel's texts are shown.
    void afterATurn(std::function<void()> step);

    // The channel's record ("M" n "-"), asked once more when it is empty or holds a control byte (which the
    // restore would refuse). With flushFirst, what the encoder sent unasked is discarded right before the
    // first frame: it would be taken for the record.
    void readChannel(int channel, bool flushFirst, std::function<void(const ChannelRead &read)> done);

    // Where the connection stands, as the gate tells it: the encoder's port went away and the connection
    // waits for it; the identified encoder is sent what is asked of it.
    bool encoderAway() const;
    bool encoderTakesFrames() const;
    // The path of the encoder's port, for the operator's texts.
    QString portName() const;
    // Discards what the encoder sent unasked.
    void flushInput();

private:
    void askForChannel(int channel, int attempt, bool flushFirst,
                       const std::function<void(const ChannelRead &read)> &done);

    EncoderConnection &m_connection;
    bool m_running = false;
    // Tells the running run's completions from those of a run before it.
    quint64 m_serial = 0;
    bool m_stopRequested = false;
    bool m_exitRequested = false;
    QTimer m_step;
    std::function<void()> m_nextStep;
};
