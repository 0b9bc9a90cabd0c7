// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class ChannelChain;
class ChannelTableModel;
class ConfigKeeper;
class DisplayLines;
class StatusExchanges;
class StatusLine;
struct ExchangeOutcome;
struct RadioState;
enum class ChannelReadEnd;
enum class ExchangeResult;
enum class Request;

// The channel table's exchanges with the encoder, on the channels' one chain of requests (ChannelChain) as the
// backup's are, so that the poll, the window and the clients go on between channels.
//
// Read from encoder: every channel's record ("M" n "-", asked once more when it does not come) into the table.
//
// Write changes: only the channels given, each through the encoder's own commands, queued together so that
// nothing comes between them: the VFO to the new frequency ("F"), the VFO stored in the channel ("W" n with its
// 500 ms), the channel read back ("M" n "-"). A channel whose read-back does not hold the new frequency is
// marked in the table and stays to be written; the store does not go out when the encoder did not confirm the
// VFO. At the end the encoder's VFO, channel and mode are put back as the radio state has them. The write's
// replies never reach the radio state, and while it runs the session does not take the poll's VFO, channel
// and mode either: the display, the clients' get_freq and a radio that follows the VFO see the operator's VFO,
// not the channels going by (writing() says when).
//
// A write holds the encoder's VFO, channel and mode from its first frame until they are put back
// (holdsEncoder()): the gate refuses the gestures and options that would read or change them, and their
// status replies do not reach the radio state but for a client's set_freq, whose frequency is then what is
// put back. A put-back the encoder did not answer (unplugged or silent) is owed: it goes out first when the
// same encoder answers again (sendOwedPutBack), and only Disconnect drops it (dropOwedPutBack).
//
// Cancel, Esc and Exit stop after the current channel; a write still puts the VFO back. An exchange cancelled
// by the port's closing ends the run.
class ChannelSync : public QObject {
    Q_OBJECT
public:
    // What the role works with: the chain of requests, the status requests (to put the state back after a
    // write), the radio state it reads the VFO from, the status line, the display lines, the table, and the gate.
    struct Parts {
        ChannelChain &chain;
        StatusExchanges &exchanges;
        ConfigKeeper &config;
        const RadioState &radio;
        StatusLine &status;
        DisplayLines &lines;
        ChannelTableModel &table;
        std::function<bool(Request)> allowed;
    };
    enum class Kind { Read, Write };
    // How a run ended.
    enum class End { Completed, Stopped, PortLost };

    explicit ChannelSync(const Parts &parts, QObject *parent = nullptr);
    ~ChannelSync() override;

    // Each starts and returns; false when the connection's state refuses it (or nothing is to be written).
    // A read forgets the table's unwritten frequencies first.
    bool read();
    bool write(const QList<int> &channels);
    bool running() const { return m_run != nullptr; }
    // A write runs: the encoder's VFO is the write's, not the operator's.
    bool writing() const;
    // Cancel, Esc: stop after the current channel.
    void requestStop();

    // The encoder's VFO, channel and mode are a write's: from its start until they are put back.
    bool holdsEncoder() const { return m_held; }
    // A write ended before the encoder confirmed the put-back.
    bool putBackOwed() const { return m_held && !m_run; }
    // The owed put-back, queued before anything else the returning encoder is sent.
    void sendOwedPutBack();
    // Disconnect: the put-back is no longer owed; true when one was.
    bool dropOwedPutBack();

signals:
    void started(ChannelSync::Kind kind, int total);
    void advanced(int done);
    // The summary is what the operator is told of the run.
    void finished(ChannelSync::Kind kind, ChannelSync::End end, const QString &summary);
    // The program's end was asked for while the run went on; it has ended now.
    void endRequested();
    // holdsEncoder() changed.
    void holdChanged(bool held);

private:
    struct Run;
    void start(std::unique_ptr<Run> run, int total);
    void readEnded(ChannelReadEnd end);
    void writeNextChannel();
    void tuned(int channel, int32_t hz, const ExchangeOutcome &outcome);
    void readBack(int channel, int32_t hz, const ExchangeOutcome &outcome);
    void channelDone();
    void putBack(End end);
    // Queues the VFO, channel and mode of the radio state; done with the last one's result, the hold released
    // once the encoder has answered it.
    void queuePutBack(std::function<void(ExchangeResult result)> done);
    void setHeld(bool held);
    void cancelled();
    void finish(End end);
    QString summary(const Run &run, End end) const;

    ChannelChain &m_chain;
    StatusExchanges &m_exchanges;
    ConfigKeeper &m_config;
    const RadioState &m_radio;
    StatusLine &m_status;
    DisplayLines &m_lines;
    ChannelTableModel &m_table;
    std::function<bool(Request)> m_allowed;
    std::unique_ptr<Run> m_run;
    bool m_held = false;
    // Tells the owed put-back's completions from those of one dropped before.
    quint64 m_putBackSerial = 0;
    bool m_putBackSent = false;
};
