// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ChannelChain;
class StatusLine;
class UiSeams;
enum class ChannelReadEnd;
enum class Request;
struct ExchangeOutcome;

// File, Backup and File, Restore: one encoder exchange per channel on the channels' one chain of requests
// (ChannelChain), each queued when the one before it has completed, so that the poll and the clients'
// exchanges take their turns between channels and the window goes on. Each asks the gate before it asks for
// a file: while any channel run goes on (a transfer, the table's read or write) the gate refuses a second one,
// Connect, Disconnect and the two EEPROM commands, and the bar beside the status line counts the channels.
// Cancel, Esc, Exit and closing the window ask for a stop after the current channel. Everything is given back
// however it ends.
class ChannelTransfer : public QObject {
    Q_OBJECT
public:
    // What the role works with: the chain of requests, the status line, the seams for the file dialogs and
    // boxes, and the gate.
    struct Parts {
        ChannelChain &chain;
        StatusLine &status;
        UiSeams &seams;
        std::function<bool(Request)> allowed;
    };
    explicit ChannelTransfer(const Parts &parts, QObject *parent = nullptr);
    ~ChannelTransfer() override;

    // Each asks the gate, then for the file, starts the transfer and returns true; the transfer goes on from
    // the event loop. False when the gate refuses it, no file was chosen or the file cannot be used (told in
    // a box).
    bool backup();
    bool restore();
    bool running() const { return m_run != nullptr; }
    // Cancel: stop after the current channel.
    void requestStop();

signals:
    // The window's controls and progress bar follow these.
    void started(int total);
    void advanced(int done);
    void finished();
    // The operator asked for the end of the program while the transfer ran; it has ended now.
    void endRequested();

private:
    struct Run;
    enum class End { Completed, Stopped, Failed, PortLost, Kept };

    void start(std::unique_ptr<Run> run, int total);
    // The backup's steps: a channel's line into the file (false when it could not be written: the backup has
    // ended), and the end of the read.
    bool channelRead(int channel, const std::optional<QByteArray> &record);
    void readEnded(ChannelReadEnd end);
    void restoreNextLine();
    void writeLine(const QByteArray &line, const QByteArray &label);
    void lineWritten(const ExchangeOutcome &outcome);
    // The port closed under the exchange (Disconnect, Exit, an unplug found by another exchange): the end
    // comes once the closing has run its course.
    void cancelled(bool frameWritten);
    void finish(End end);
    void finishBackup(std::unique_ptr<Run> run, End end);
    void finishRestore(std::unique_ptr<Run> run, End end);
    // What the operator is told of an end that is not the plain one.
    struct EndTexts {
        QString failed, portLost, stopped;
    };
    // The end both transfers share: a failure or a lost port in a box, the program's end when it was asked
    // for, then the stop or the file written in the status line.
    void tellEnd(std::unique_ptr<Run> run, End end, const EndTexts &texts);

    ChannelChain &m_chain;
    StatusLine &m_status;
    UiSeams &m_seams;
    std::function<bool(Request)> m_allowed;
    std::unique_ptr<Run> m_run;
};
