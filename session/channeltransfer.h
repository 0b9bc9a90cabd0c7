// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchangequeue.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class EncoderConnection;
class StatusLine;
class UiSeams;

// File, Backup and File, Restore: one encoder exchange per channel, each queued when the one before it has
// completed, so that the poll and the clients' exchanges take their turns between channels and the window
// goes on. While a transfer runs a second one, Connect, Disconnect and the two EEPROM commands are disabled
// and the bar beside the status line counts the channels; Cancel, Esc, Exit and closing the window ask for a
// stop after the current channel. Everything is given back however it ends.
class ChannelTransfer : public QObject {
    Q_OBJECT
public:
    ChannelTransfer(EncoderConnection &connection, StatusLine &status, UiSeams &seams, QObject *parent = nullptr);
    ~ChannelTransfer();

    // Each asks for the file, starts the transfer and returns; the transfer goes on from the event loop.
    void backup();
    void restore();
    bool running() const { return m_run != nullptr; }
    // Cancel: stop after the current channel.
    void requestStop();
    // Stop after the current channel and then end the program; false when no transfer runs.
    bool stopForExit();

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
    // Queues one exchange of the transfer; done runs when it has completed, the outcome rule applied. With
    // flushFirst, what the encoder sent unasked is discarded right before the frame goes out. When nothing
    // can be sent done runs on the next turn: PortGone while the encoder is away, Cancelled once the port is
    // closed.
    void request(const EncoderRequest &request, bool flushFirst, ExchangeQueue::Done done);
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

    EncoderConnection &m_connection;
    StatusLine &m_status;
    UiSeams &m_seams;
    std::unique_ptr<Run> m_run;
    QTimer m_step;
    std::function<void()> m_nextStep;
};
