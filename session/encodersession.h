// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window sees the session and its plain types only: the link, the files and the rig-control server are
// the session's own (linked privately), named here only as incomplete types.
#include "radiostate.h"
#include "sessiontypes.h"
#include "statusline.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ChannelTransfer;
class ConfigStore;
class EncoderConnection;
class EncoderLink;
class OperatorActions;
class ExchangeQueue;
class RigServer;
class RigService;
class UiSeams;
struct EncoderRequest;
struct ExchangeOutcome;
struct StatusParse;
enum class RigResult : int32_t;
enum class TuningLine;
enum class Request;

// The encoder session: the radio state, the configuration, the status line, the error report and the two
// display lines, over its roles: the connection (port, queue, state, poll, replug), the rig that the
// rig-control clients see, the operator's actions and the channel transfer. Every exchange goes through the
// connection's queue, one at a time. It tells the window what to show by signals and never includes a widget
// header; boxes, dialogs and the end of the program go through the seams.
class EncoderSession : public QObject {
    Q_OBJECT
public:
    explicit EncoderSession(UiSeams &seams, QObject *parent = nullptr);
    ~EncoderSession() override;

    RadioState &radio() { return m_radio; }
    const RadioState &radio() const { return m_radio; }
    EncoderLink &link();
    RigServer &server();
    // The server's address as the address dialog shows it, host:port.
    QString serverAddressText() const;
    // The rig that the rig-control clients see.
    RigService &rigService();
    QTimer &pollTimer();
    ConfigStore &config();
    const OptionMarks &optionMarks() const { return m_marks; }

    // The serial port dialog, run by the window: the session knows only the answer.
    void setPortAsker(std::function<PortChoice(const QByteArray &current)> asker) { m_askForPort = std::move(asker); }
    // A serial port for this run only (the command line's --port): Connect opens it in place of the
    // configured one and the dialog shows it, while every save writes the port the configuration file had,
    // until the operator chooses a port in the dialog.
    void setPortForThisRun(const QByteArray &path);

    // The status line: its text, its timed messages and the text of where the connection stands.
    StatusLine &statusLine() { return m_status; }
    QString statusText() const;
    void setStatusText(const QString &text);
    // Shows message at once and, once the time is up, puts back the text of where the connection stands,
    // unless another text has replaced the message meanwhile. Returns at once.
    void showStatusFor(const QString &message, int32_t milliseconds);
    // Whether the connection's state, and what runs beside it, let the request through (connectiongate.h).
    bool allowed(Request request) const;
    // The identity after a connection, and why the server is not listening when it is not.
    QString connectedStatusText() const;
    // "Found: " and the encoder's own words.
    QString identityText() const;
    // The address dialog's complaint about a text that is not address:port.
    static QString invalidAddressText();

    // The report of an error that ended what the program was doing (a reply that cannot be read, a save
    // that failed). Never stacks a second box: while one is open a further error replaces the status line's
    // text instead.
    void reportError(const QString &text);

    // A status reply's fields into the radio state; the fields it held, and the error that stopped it.
    StatusParse applyStatus(const QByteArray &reply);

    // Encoder menu and the program's end.
    void connectEncoder();
    void disconnectEncoder();
    // Exit: a channel transfer first finishes its channel.
    void exitProgram();
    // Closes the port and the server, then ends the process with status 0. The caller does nothing more.
    void endProgram();
    // Options, Serial Port...: OK takes the name and saves, Abort ends the program, Cancel changes nothing.
    // False when the program was ended or the name could not be saved (the error report has shown why).
    bool choosePort();
    // One tick of the poll: sends "S" and returns; the reply is applied when it has come (or its time is up).
    // A tick while a reply is still awaited starts nothing.
    void pollStatus();
    // The exchanges that run from the event loop.
    ExchangeQueue &exchanges();
    ConnectionState connectionState() const;
    // Connect is under way: the board restarts or is being identified, and the operator has not been
    // connected yet (Encoder, Disconnect stops it).
    bool connecting() const;
    // The port's device went away and the session waits for it to come back (or identifies it again).
    bool waitingForEncoder() const;

    // The Options menu's encoder options, the step, Go to Frequency and the gestures on the display lines.
    OperatorActions &actions();
    // The option rule, then the menu marks from the state.
    void applyOptionRule();
    void updateOptionMarks();

    // File menu: the channel backup and restore (ChannelTransfer). Each asks for the file and returns; the
    // transfer goes on from the event loop until transferRunning() is false.
    void backupChannels();
    void restoreChannels();
    bool transferRunning() const;
    // Cancel: stop after the current channel.
    void requestTransferStop();
    // While a transfer runs: asks it to stop after the current channel and then end the program, and
    // returns true. False when no transfer runs.
    bool stopTransferForExit();

    // The address dialog's OK with the text's two fields.
    ListenStart listenAt(const QString &host, const QString &portText);

    // The redraw of both lines, and of each.
    void redrawLines();
    void showMode();
    void showVfo(int32_t frequency);
    void showMemory(int32_t channel, int32_t frequency);

signals:
    void statusTextChanged(const QString &text);
    void vfoLineChanged(const QString &text);
    void memoryLineChanged(const QString &text);
    void modeChanged(DisplayMode mode);
    void optionMarksChanged(const OptionMarks &marks);
    // The window's connected or disconnected controls; also when a transfer starts or ends.
    void controlsChanged(bool connected);
    void clientCountChanged(int count);
    // Why the server is not listening; empty once it listens.
    void serverErrorChanged(const QString &text);
    // A listen that the address dialog started has ended.
    void addressListenFinished(bool listening);
    void transferStarted(int total);
    void transferAdvanced(int done);
    void transferFinished();
    // The encoder's port went away (false) or the encoder is back (true): the lines show it.
    void encoderReachableChanged(bool reachable);
    void connectionStateChanged(ConnectionState state);

private:
    // What the channel transfer is given of the session.
    class TransferPort;
    // What the operator's actions are given of the session.
    class ActionsPort;

    // The connection's way in, and what the session does at its steps: the identified encoder's first status
    // (returning: back after an unplug) and each poll's reply.
    class ConnectionPort;
    bool identifiedStatus(const QByteArray &reply, bool returning);
    // applyStatus, with an error that stopped it in the error report; false then.
    bool applyStatusOrReport(const QByteArray &reply);
    void polled(const QByteArray &reply);
    // A client's set_freq has completed: the state and the VFO line follow the reply, and the client hears
    // the result.
    void frequencySet(const ExchangeOutcome &outcome, const std::function<void(RigResult)> &answered);
    // The "F" of a notch or a step on the VFO line, the "M" of a notch on the memory line; later notches change
    // the target of the one still queued.
    void queueTuning(TuningLine line);
    // Queues an exchange; when it completes, then gets the reply (empty when none came). A frame that could
    // not be written is told in the status line; an exchange cancelled by the port's closing runs nothing.
    // An exchange's number in the queue (ExchangeQueue::Id).
    using ExchangeId = quint64;
    ExchangeId queueExchange(const EncoderRequest &request,
                             std::function<void(const ExchangeOutcome &outcome)> then = {});
    // Queues an exchange whose reply is a status: when it completes, the reply goes into the state and then
    // runs (the redraw). A reply that cannot be read ends it with the error report, without the redraw.
    ExchangeId queueStatusExchange(const EncoderRequest &request, std::function<void()> then);
    // While a tuning frame waits in the queue the state keeps the frequency or channel it is about to set, so
    // that an earlier reply cannot move the next notch's starting point.
    struct TuningTargets {
        int32_t vfoFrequency;
        int32_t memoryNumber;
    };
    TuningTargets tuningTargets() const;
    void keepTuningTargets(const TuningTargets &targets);
    void readConfig();
    // Saves the stored values; a save that cannot be done goes to the error report and gives false.
    [[nodiscard]] bool saveConfig();
    void noteConfigSet(const ConfigField &field);
    void setMarks(const OptionMarks &marks);

    UiSeams &m_seams;
    RadioState m_radio;
    std::unique_ptr<ConfigStore> m_config;
    // The port, the queue, the state, the poll and the replug; before the roles that queue exchanges.
    std::unique_ptr<ConnectionPort> m_connectionPort;
    std::unique_ptr<EncoderConnection> m_connection;
    OptionMarks m_marks;
    StatusLine m_status;
    std::function<PortChoice(const QByteArray &)> m_askForPort;
    // The port given for this run; empty when none was, or once the operator has chosen one.
    QByteArray m_portForThisRun;
    // The port the configuration file named when it was last read: what saves write meanwhile.
    QByteArray m_storedPortName;
    bool m_errorBoxOpen = false;
    // The rig that the clients see, and its way into the session.
    class RigPort;
    std::unique_ptr<RigPort> m_rigPort;
    std::unique_ptr<RigService> m_rig;

    // The last tuning frame of each line queued, while it may still wait in the queue.
    std::optional<ExchangeId> m_vfoTuning;
    std::optional<ExchangeId> m_channelTuning;

    // Last, so that the transfer is destroyed before the queue whose exchanges it waits for.
    std::unique_ptr<ActionsPort> m_actionsPort;
    std::unique_ptr<OperatorActions> m_actions;
    std::unique_ptr<TransferPort> m_transferPort;
    std::unique_ptr<ChannelTransfer> m_transfer;
};
