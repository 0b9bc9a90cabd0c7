// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window sees the session and its plain types only: the link, the files and the rig-control server are
// the session's own (linked privately), named here only as incomplete types.
#include "radiostate.h"
#include "sessiontypes.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class ChannelBank;
class ConfigKeeper;
class DisplayLines;
class EncoderConnection;
class ErrorReport;
class MenuMarks;
class OperatorActions;
class KnobPoll;
class RadioControl;
class RigService;
class ServerGuard;
class StatusExchanges;
class StatusLine;
class UiSeams;
enum class Request;

// The encoder session: it owns the radio state and the objects the roles work with (the status line, the
// error report, the configuration, the display lines, the menu marks), and the roles themselves: the
// connection (port, queue, state, poll, replug), the rig that the rig-control clients see, the operator's
// actions, the radio beside the encoder and the channels (ChannelBank). Each role is given the few of these it
// uses; the session runs Connect's steps between them. Every entry point asks the gate (allowed()) itself; the
// window only mirrors its answers. It tells the window what to show by signals and never includes a widget header;
// boxes, dialogs and the end of the program go through the seams. Tests reach the rest through tests/support.
class EncoderSession : public QObject {
    Q_OBJECT
public:
    explicit EncoderSession(UiSeams &seams, QObject *parent = nullptr);
    ~EncoderSession() override;

    const RadioState &radio() const { return m_radio; }
    // Whether the connection's state, and what runs beside it, let the request through (connectiongate.h).
    bool allowed(Request request) const;
    // The Options menu's encoder options, the step, Go to Frequency and the gestures on the display lines.
    OperatorActions &actions();
    // Options, Radio...: the operator's radio beside the encoder.
    RadioControl &radioControl();

    // The serial port dialog, run by the window: the session knows only the answer.
    void setPortAsker(std::function<PortChoice(const QByteArray &current)> asker) { m_askForPort = std::move(asker); }
    // A serial port for this run only (the command line's --port): Connect opens it in place of the
    // configured one and the dialog shows it, while every save writes the port the configuration file had,
    // until the operator chooses a port in the dialog.
    void setPortForThisRun(const QByteArray &path);

    // The status line's text; a text of the window's own, and one that stays for a while.
    QString statusText() const;
    void setStatusText(const QString &text);
    void showStatusFor(const QString &message, int32_t milliseconds);

    // Encoder menu and the program's end: each does nothing when the gate refuses it. Connect opens the radio's
    // link too, when a radio is chosen, and Disconnect closes it.
    void connectEncoder();
    void disconnectEncoder();
    // Exit: a channel transfer first finishes its channel; changes in the channel table that are not written
    // are asked about first (Write, Discard, Cancel).
    void exitProgram();
    // The main window is being closed: false when it is to stay (a transfer ends the program itself after
    // its channel, a write asked for ends it once done, or the operator cancelled).
    bool mayEnd();
    // Options, Serial Port...: OK takes the name and saves, Abort ends the program, Cancel changes nothing.
    // False when the gate refused it, the program was ended, the dialog could not be shown or the name could
    // not be saved.
    bool choosePort();

    // The encoder's 1000 channels: File, Channels... (the table, its read and write), File, Backup and File,
    // Restore.
    ChannelBank &channels();

    // Help, Save link trace...: asks for a file and writes the encoder link's last events into it. Nothing
    // else ever writes them anywhere.
    void saveLinkTrace();

    // The address dialog: the server's address as it shows it, and its OK with the text typed. An address
    // that opens the server to the network is asked about first (Declined: the operator kept it as it was).
    QString serverAddressText() const;
    ListenStart listenAt(const QString &addressText);
    // The server's allow-list as the dialog shows it, and the dialog's list: empty when taken and saved,
    // else why not.
    QString allowListText() const;
    QString chooseAllowList(const QString &text);
    // The command line's --listen and --allow, for this run, asked about nothing: empty when both are taken,
    // else why one is not.
    QString setServerForThisRun(const QString &addressText, const QString &allowText);

signals:
    void statusTextChanged(const QString &text);
    void vfoLineChanged(const QString &text);
    void memoryLineChanged(const QString &text);
    void modeChanged(DisplayMode mode);
    void optionMarksChanged(const OptionMarks &marks);
    // The window's controls follow; also when a transfer starts or ends.
    void controlsChanged(bool connected);
    void clientCountChanged(int count);
    // Why the server is not listening; empty once it listens.
    void serverErrorChanged(const QString &text);
    // A listen that the address dialog started has ended.
    void addressListenFinished(bool listening);
    void networkExposureChanged(const QString &text);
    void transferStarted(int total);
    void transferAdvanced(int done);
    void transferFinished();
    // The encoder's port went away (false) or the encoder is back (true): the lines show it.
    void encoderReachableChanged(bool reachable);
    void connectionStateChanged(ConnectionState state);

private:
    // Tests and the benchmark look inside (tests/support/sessioninternals.h).
    friend struct SessionInternals;

    // Why a gesture or an option is refused while a channel write holds the encoder.
    static QString heldText();
    // The serial port dialog and its answer, for the operator's Serial Port... and Connect's own steps.
    bool askForPort();
    // Closes the port and the server, then ends the process with status 0. The caller does nothing more.
    void endProgram();
    // Connect's steps: the identified encoder's first status (returning: back after an unplug) and each poll's
    // reply.
    bool identifiedStatus(const QByteArray &reply, bool returning);
    void polled(const QByteArray &reply);

    UiSeams &m_seams;
    RadioState m_radio;
    std::function<PortChoice(const QByteArray &)> m_askForPort;
    // The objects the roles work with, before the roles.
    std::unique_ptr<StatusLine> m_status;
    std::unique_ptr<ErrorReport> m_errors;
    std::unique_ptr<ConfigKeeper> m_config;
    std::unique_ptr<DisplayLines> m_lines;
    std::unique_ptr<MenuMarks> m_marks;
    // The roles; the connection first, since the others queue their exchanges on it.
    std::unique_ptr<EncoderConnection> m_connection;
    std::unique_ptr<StatusExchanges> m_exchanges;
    std::unique_ptr<RigService> m_rig;
    std::unique_ptr<ServerGuard> m_guard;
    std::unique_ptr<OperatorActions> m_actions;
    std::unique_ptr<RadioControl> m_radioControl;
    std::unique_ptr<KnobPoll> m_knobPoll;
    // The radio's link was opened by a Connect still under way.
    bool m_radioOpenedByConnect = false;
    std::unique_ptr<ChannelBank> m_channels;
};
