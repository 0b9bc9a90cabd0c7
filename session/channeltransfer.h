// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchangequeue.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class UiSeams;

// What a channel transfer needs from the session that owns it.
class TransferHost {
public:
    virtual ~TransferHost() = default;

    // Queues one exchange of the transfer; done runs when it has completed. Before that, a frame that did not
    // go out has been told in the status line and a port that went away has started the wait for it
    // (waitingForEncoder). With flushFirst, what the encoder sent unasked is discarded right before the frame
    // goes out. When nothing can be sent done runs at once: as not written while the session waits for the
    // encoder, as cancelled once the port is closed.
    virtual void queueTransferExchange(const EncoderRequest &request, bool flushFirst, ExchangeQueue::Done done) = 0;
    virtual bool waitingForEncoder() const = 0;
    virtual void setStatusText(const QString &text) = 0;
    // A message that gives way to the identity once its time is up.
    virtual void showTransferMessage(const QString &message, int32_t milliseconds) = 0;
    virtual QString portName() const = 0;
    virtual UiSeams &seams() = 0;
    // The window's controls and progress bar follow these.
    virtual void transferStarted(int total) = 0;
    virtual void transferAdvanced(int done) = 0;
    virtual void transferFinished() = 0;
    virtual void endProgram() = 0;
};

// File, Backup and File, Restore: one encoder exchange per channel, each queued when the one before it has
// completed, so that the poll and the clients' exchanges take their turns between channels and the window
// goes on. While a transfer runs a second one, Connect, Disconnect and the two EEPROM commands are disabled
// and the bar beside the status line counts the channels; Cancel, Esc, Exit and closing the window ask for a
// stop after the current channel. Everything is given back however it ends.
class ChannelTransfer {
public:
    explicit ChannelTransfer(TransferHost &host);
    ~ChannelTransfer();
    ChannelTransfer(const ChannelTransfer &) = delete;
    ChannelTransfer &operator=(const ChannelTransfer &) = delete;

    // Each asks for the file, starts the transfer and returns; the transfer goes on from the event loop.
    void backup();
    void restore();
    bool running() const { return m_run != nullptr; }
    // Cancel: stop after the current channel.
    void requestStop();
    // Stop after the current channel and then end the program; false when no transfer runs.
    bool stopForExit();

private:
    struct Run;
    enum class End { Completed, Stopped, Failed, PortLost, Kept };

    void start(std::unique_ptr<Run> run, int total);
    // The next step once the event loop has had a turn, as each channel's texts are shown.
    void afterATurn(std::function<void()> step);
    void readNextChannel();
    void askForChannel(int attempt);
    void channelAnswered(int attempt, const ExchangeOutcome &outcome);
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

    TransferHost &m_host;
    std::unique_ptr<Run> m_run;
    QTimer m_step;
    std::function<void()> m_nextStep;
};
