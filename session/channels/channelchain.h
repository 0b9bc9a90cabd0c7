// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchangequeue.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class EncoderConnection;
class StatusLine;

// How a read of every channel ended: after the last channel, at a stop between two, with the port lost, or with
// the port closed under it.
enum class ChannelReadEnd { Completed, Stopped, PortLost, Cancelled };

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

    ChannelChain(EncoderConnection &connection, StatusLine &status, QObject *parent = nullptr);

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

    // Every channel's record in channel order, the table's Read's and the backup's: each asked for with
    // "Reading channel #n from encoder." in the status line, once more when it is empty or holds a control byte
    // (which the restore would refuse), and the next one after a turn of the event loop. What the encoder sent
    // unasked is discarded right before the first frame: it would be taken for channel 0's record. taken gets
    // each channel's record (none when nothing usable came, even when asked again) and returns false when it
    // has ended the run itself; ended is told any other end.
    using Taken = std::function<bool(int channel, const std::optional<QByteArray> &record)>;
    void readEveryChannel(Taken taken, std::function<void(ChannelReadEnd end)> ended);

    // Where the connection stands, as the gate tells it: the encoder's port went away and the connection
    // waits for it; the identified encoder is sent what is asked of it.
    bool encoderAway() const;
    bool encoderTakesFrames() const;
    // The path of the encoder's port, for the operator's texts.
    QString portName() const;
    // Discards what the encoder sent unasked.
    void flushInput();

private:
    void readNextChannel();
    void askForChannel(int attempt);
    void channelAnswered(int attempt, const ExchangeOutcome &outcome);

    EncoderConnection &m_connection;
    StatusLine &m_status;
    bool m_running = false;
    // Tells the running run's completions from those of a run before it.
    quint64 m_serial = 0;
    bool m_stopRequested = false;
    bool m_exitRequested = false;
    QTimer m_step;
    std::function<void()> m_nextStep;
    // The read of every channel under way: the channel asked for, and whom it tells.
    int m_channel = 0;
    Taken m_taken;
    std::function<void(ChannelReadEnd end)> m_ended;
};
