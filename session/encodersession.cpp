// SPDX-License-Identifier: GPL-3.0-or-later
// The session's core: the exchange, the status line, the error report, the connection sequence, the poll,
// and the rig-control server's clients.
#include "encodersession.h"

#include "channeltransfer.h"
#include "displayformat.h"
#include "uiseams.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

using namespace std::chrono_literals;

class EncoderSession::TransferPort final : public TransferHost {
public:
    explicit TransferPort(EncoderSession &session) : m_s(session) {}

    void queueTransferExchange(const EncoderRequest &request, bool flushFirst, ExchangeQueue::Done done) override
    {
        // While the port is away nothing can be sent, and the status line keeps saying why.
        if (m_s.waitingForEncoder()) {
            m_s.setStatusText(m_s.unpluggedText());
            done(ExchangeOutcome{});
            return;
        }
        // Disconnect or the end of the program closed the port.
        if (!m_s.m_link.isOpen()) {
            ExchangeOutcome closed;
            closed.cancelled = true;
            done(closed);
            return;
        }
        ExchangeQueue::BeforeSend flush;
        if (flushFirst)
            flush = [this] { m_s.m_link.flushInput(); };
        m_s.m_queue.enqueue(
            request,
            [this, done = std::move(done)](const ExchangeOutcome &outcome) {
                m_s.guarded([&] {
                    if (!outcome.cancelled) {
                        m_s.sendFailed(outcome);
                        // A device that went away while the reply was awaited starts the wait for it too.
                        if (outcome.portGone)
                            m_s.portUnplugged();
                    }
                    done(outcome);
                });
            },
            std::move(flush));
    }
    bool waitingForEncoder() const override { return m_s.waitingForEncoder(); }
    void setStatusText(const QString &text) override { m_s.setStatusText(text); }
    void showTransferMessage(const QString &message, int32_t milliseconds) override
    {
        m_s.showStatusFor(message, milliseconds, m_s.connectedStatusText());
    }
    QString portName() const override { return QString::fromUtf8(m_s.m_radio.serialPortName); }
    UiSeams &seams() override { return m_s.m_seams; }
    void transferStarted(int total) override
    {
        emit m_s.controlsChanged(m_s.m_radio.connected);
        emit m_s.transferStarted(total);
    }
    void transferAdvanced(int done) override { emit m_s.transferAdvanced(done); }
    void transferFinished() override
    {
        emit m_s.transferFinished();
        emit m_s.controlsChanged(m_s.m_radio.connected);
    }
    void endProgram() override { m_s.endProgram(); }

private:
    EncoderSession &m_s;
};

EncoderSession::EncoderSession(UiSeams &seams, QObject *parent)
    : QObject(parent), m_seams(seams), m_transferPort(std::make_unique<TransferPort>(*this)),
      m_transfer(std::make_unique<ChannelTransfer>(*m_transferPort))
{
    m_pollTimer.setObjectName(QStringLiteral("pollTimer"));
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { guarded([this] { pollStatus(); }); });

    m_statusMessageTimer.setSingleShot(true);
    connect(&m_statusMessageTimer, &QTimer::timeout, this, [this] { guarded([this] { statusMessageEnded(); }); });

    m_replugTimer.setObjectName(QStringLiteral("replugTimer"));
    connect(&m_replugTimer, &QTimer::timeout, this, [this] { guarded([this] { tryReplug(); }); });
    // Never early: a coarse timer may fire 5 % before its time, while the board is still restarting.
    m_restartTimer.setSingleShot(true);
    m_restartTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_restartTimer, &QTimer::timeout, this, [this] {
        guarded([this] {
            // What the board sent while it restarted is not a reply.
            m_link.flushInput();
            identify(0);
        });
    });
    m_foreignEncoderTimer.setSingleShot(true);
    m_foreignEncoderTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_foreignEncoderTimer, &QTimer::timeout, this, [this] { guarded([this] { endProgram(); }); });

    m_server.setObjectName(QStringLiteral("rigServer"));
    connect(&m_server, &RigServer::clientAccepted, this,
            [this](QTcpSocket *c) { guarded([&] { clientAccepted(c); }); });
    connect(&m_server, &RigServer::clientDisconnected, this,
            [this](QTcpSocket *c) { guarded([&] { clientDisconnected(c); }); });
    connect(&m_server, &RigServer::errorOccurred, this,
            [this](const QString &text) { guarded([&] { serverError(text); }); });
    connect(&m_server, &RigServer::clientsDropped, this, [this] {
        guarded([this] {
            m_clientBacklogs.clear();
            setClientCount(0);
        });
    });
    connect(&m_server, &RigServer::listenFinished, this,
            [this](bool listening) { guarded([&] { serverListenFinished(listening); }); });
    connect(&m_server, &RigServer::messageReceived, this,
            [this](QTcpSocket *c, const QByteArray &m) { guarded([&] { clientMessage(c, m); }); });
}

EncoderSession::~EncoderSession()
{
    // The server's own end drops its clients; nobody is left to be told.
    m_server.disconnect(this);
}

void EncoderSession::setStatusText(const QString &text)
{
    m_statusText = text;
    emit statusTextChanged(text);
}

void EncoderSession::showStatusFor(const QString &message, int32_t milliseconds, const std::optional<QString> &then)
{
    // A message over a message puts back what was there before the first.
    if (!m_statusMessageTimer.isActive())
        m_textAfterMessage = m_statusText;
    if (then)
        m_textAfterMessage = *then;
    setStatusText(message);
    m_statusMessage = message;
    m_statusMessageTimer.start(std::max(0, milliseconds));
}

void EncoderSession::statusMessageEnded()
{
    // A newer text (an unplugged encoder, a client's unknown command) stays: it is the latest news.
    if (m_statusText == m_statusMessage)
        setStatusText(m_textAfterMessage);
}

QString EncoderSession::identityText() const
{
    return tr("Found: %1").arg(QString::fromUtf8(m_radio.encoderId));
}

QString EncoderSession::invalidAddressText()
{
    return tr("Invalid syntax, use address:port");
}

QString EncoderSession::netErrorText(const QString &error)
{
    return tr("NET Error: %1").arg(error);
}

QString EncoderSession::connectedStatusText() const
{
    const QString identity = identityText();
    if (m_listenError.isEmpty())
        return identity;
    return tr("%1; NET Error: %2").arg(identity, m_listenError);
}

void EncoderSession::guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        reportError(QString::fromLocal8Bit(e.what()));
    }
}

void EncoderSession::reportError(const QString &text)
{
    if (m_errorBoxOpen) {
        // A poll that meets the same fault every 300 ms must not pile up boxes.
        setStatusText(text);
        return;
    }
    m_errorBoxOpen = true;
    const bool goOn = m_seams.reportError(nullptr, text);
    m_errorBoxOpen = false;
    if (!goOn)
        exitProgram();
}

StatusFields EncoderSession::applyStatus(const QByteArray &reply)
{
    StatusFields applied;
    // The options the encoder reported are the values in force: a save before the configuration was read
    // must write them, not the stored ones. The fields before a malformed one were applied too.
    const auto noteOptions = [&] {
        if (applied & StatusField::BlinkingCursor)
            noteConfigSet(ConfigKey::BlinkingCursor);
        if (applied & StatusField::LcdBacklight)
            noteConfigSet(ConfigKey::LcdBacklight);
    };
    try {
        parseStatusReply(reply, m_radio, &applied);
    } catch (...) {
        noteOptions();
        throw;
    }
    noteOptions();
    return applied;
}

void EncoderSession::setPortForThisRun(const QByteArray &path)
{
    m_portForThisRun = path;
    if (!path.isEmpty())
        m_radio.serialPortName = path;
}

void EncoderSession::readConfig()
{
    const ConfigReadResult result = m_config.read(m_radio);
    if (!m_portForThisRun.isEmpty()) {
        m_storedPortName = result.status == ConfigReadResult::Ok ? result.values.serialPortName : QByteArray();
        m_radio.serialPortName = m_portForThisRun;
        // With the port given there is no dialog to announce.
        if (result.status == ConfigReadResult::Missing)
            return;
    }
    if (result.status != ConfigReadResult::Ok)
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName), result.message);
}

void EncoderSession::saveConfig()
{
    RadioState saved = m_radio;
    // The port given for this run is not kept: the file goes on naming its own. Before the file has been
    // read, the store keeps the stored port anyway.
    if (!m_portForThisRun.isEmpty())
        saved.serialPortName = m_storedPortName;
    const QString note = m_config.save(saved);
    if (!note.isEmpty())
        setStatusText(note);
}

bool EncoderSession::choosePort()
{
    const PortChoice choice = m_askForPort ? m_askForPort(m_radio.serialPortName) : PortChoice{};
    if (choice.result == PortChoice::Ok) {
        m_portForThisRun.clear();
        m_radio.serialPortName = choice.name;
        noteConfigSet(ConfigKey::SerialPortName);
        saveConfig();
    } else if (choice.result == PortChoice::Abort) {
        endProgram();
        return false;
    }
    return true;
}

void EncoderSession::endProgram()
{
    m_pollTimer.stop();
    m_replugTimer.stop();
    m_restartTimer.stop();
    m_foreignEncoderTimer.stop();
    m_queue.abandon();
    stopServer();
    setState(ConnectionState::Closed);
    m_seams.exitProgram(0);
}

void EncoderSession::setState(ConnectionState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit connectionStateChanged(state);
}

bool EncoderSession::connecting() const
{
    return !m_radio.connected && (m_state == ConnectionState::Restarting || m_state == ConnectionState::Identifying);
}

bool EncoderSession::waitingForEncoder() const
{
    return m_state == ConnectionState::WaitingForPort ||
           (m_radio.connected && (m_state == ConnectionState::Restarting || m_state == ConnectionState::Identifying));
}

void EncoderSession::connectEncoder()
{
    m_queue.abandon();
    m_replugTimer.stop();
    m_restartTimer.stop();
    m_foreignEncoderTimer.stop();
    m_silentPolls = 0;
    m_pollTimer.stop();
    // A Connect starts afresh, whatever the last one left.
    m_radio.connected = false;
    setState(ConnectionState::Closed);
    readConfig();
    if (m_radio.serialPortName.isEmpty() && !choosePort())
        return;
    openPort();
}

bool EncoderSession::openPort()
{
    for (;;) {
        const EncoderLink::OpenResult opened = m_link.open(m_radio.serialPortName);
        if (opened == EncoderLink::OpenResult::Opened)
            break;
        const QString text =
            (opened == EncoderLink::OpenResult::InUse ? tr("Can't open serial port %1: it is in use by another program")
                                                      : tr("Can't open serial port %1"))
                .arg(QString::fromUtf8(m_radio.serialPortName));
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName), text);
        if (!choosePort())
            return false;
    }
    m_link.setup();
    setStatusText(tr("Connecting to the encoder on %1...").arg(QString::fromUtf8(m_radio.serialPortName)));
    startIdentification();
    // Connect and Disconnect follow the sequence.
    emit controlsChanged(false);
    return true;
}

void EncoderSession::startIdentification()
{
    // The encoder restarts when its port is opened; the window and the clients go on meanwhile.
    setState(ConnectionState::Restarting);
    m_restartTimer.start(kRestartWaitMs);
}

void EncoderSession::identify(int attempt)
{
    setState(ConnectionState::Identifying);
    m_queue.enqueue(EncoderRequests::identify(), [this, attempt](const ExchangeOutcome &outcome) {
        guarded([&] {
            // Disconnect, a new Connect or the program's end stopped the sequence.
            if (outcome.cancelled)
                return;
            if (const std::optional<QByteArray> identity = identityFromReply(outcome.reply))
                identified(*identity);
            else if (attempt + 1 < 3 && outcome.written && !outcome.portGone)
                identify(attempt + 1);
            else
                identificationFailed(outcome.reply);
        });
    });
}

void EncoderSession::identified(const QByteArray &identity)
{
    if (m_radio.connected) {
        // Only the encoder that was unplugged is taken back: another device at its path is left alone.
        if (identity == m_radio.encoderId) {
            m_replugWaitMs = kReplugRetryMs;
            readStateAfterIdentification();
        } else {
            anotherDeviceAnswers(identity);
        }
        return;
    }
    if (!identity.contains("KV284")) {
        // The operator reads why before the program ends; the window stays live meanwhile.
        setStatusText(tr("This is not a KV284 encoder. It says: %1").arg(QString::fromUtf8(identity)));
        m_foreignEncoderTimer.start(kForeignEncoderShownMs);
        return;
    }
    m_radio.encoderId = identity;
    readStateAfterIdentification();
}

void EncoderSession::identificationFailed(const QByteArray &reply)
{
    if (m_radio.connected) {
        if (!reply.isEmpty())
            anotherDeviceAnswers(reply);
        else
            replugFailed();
        return;
    }
    // The box holds the sequence until it is answered.
    const UiSeams::Answer answer =
        m_seams.askYesNoRetry(nullptr, tr("Encoder not found..."),
                              tr("No reply received from encoder.\nCheck serial port and connections.\n\n"
                                 "Do you want to reconfigure the serial port?"));
    // A Disconnect while the box was open stands.
    if (m_state != ConnectionState::Identifying)
        return;
    if (answer == UiSeams::Answer::No) {
        endProgram();
        return;
    }
    if (answer == UiSeams::Answer::Yes) {
        m_radio.serialPortName.clear();
        if (!choosePort())
            return;
    }
    // Retry opens the port again, so that a port that hung up is usable, and the board restarts again.
    openPort();
}

void EncoderSession::readStateAfterIdentification()
{
    const bool returning = m_radio.connected;
    // The first "S" of a Connect comes after the board has settled; a returning encoder is asked at once.
    const std::chrono::milliseconds pause = returning ? 0ms : 250ms;
    m_queue.enqueue(EncoderRequests::status(pause), [this, returning](const ExchangeOutcome &outcome) {
        guarded([&] {
            if (outcome.cancelled)
                return;
            if (returning && (!outcome.written || outcome.portGone)) {
                replugFailed();
                return;
            }
            // Identified: connected from here, even when the reply below cannot be read. Such a reply goes
            // to the error report and leaves the window's controls as they were before Connect.
            m_radio.connected = true;
            setState(ConnectionState::Connected);
            sendFailed(outcome);
            try {
                applyStatus(outcome.reply);
            } catch (...) {
                if (!returning)
                    emit controlsChanged(false);
                throw;
            }
            ::applyOptionRule(m_radio);
            if (returning) {
                if (m_radio.pollEncoder)
                    m_pollTimer.start();
                updateOptionMarks();
                emit encoderReachableChanged(true);
                showMode();
                redrawLines();
                setStatusText(connectedStatusText());
                return;
            }
            connectCompleted();
        });
    });
}

void EncoderSession::connectCompleted()
{
    if (m_radio.pollEncoder)
        m_pollTimer.start();
    else
        m_pollTimer.stop();
    startServer();
    updateOptionMarks();
    showMode();
    redrawLines();
    // A server that could not listen stays in view beside the identity.
    setStatusText(connectedStatusText());
    emit controlsChanged(true);
}

void EncoderSession::disconnectEncoder()
{
    // Also ends a Connect under way and the wait for an unplugged encoder.
    m_replugTimer.stop();
    m_restartTimer.stop();
    m_foreignEncoderTimer.stop();
    m_silentPolls = 0;
    m_pollTimer.stop();
    m_queue.abandon();
    stopServer();
    m_radio.connected = false;
    setState(ConnectionState::Closed);
    emit controlsChanged(false);
    setStatusText(QString());
}

void EncoderSession::backupChannels()
{
    m_transfer->backup();
}

void EncoderSession::restoreChannels()
{
    m_transfer->restore();
}

bool EncoderSession::transferRunning() const
{
    return m_transfer->running();
}

void EncoderSession::requestTransferStop()
{
    m_transfer->requestStop();
}

bool EncoderSession::stopTransferForExit()
{
    return m_transfer->stopForExit();
}

void EncoderSession::exitProgram()
{
    // A channel transfer ends the program itself once its current channel is done.
    if (stopTransferForExit())
        return;
    endProgram();
}

void EncoderSession::pollStatus()
{
    // A tick while the last poll is still queued or awaits its reply starts nothing. Behind other exchanges
    // (a stream of clients' set_freq) the poll still takes its turn.
    if (m_pollPending || (m_state != ConnectionState::Connected && m_state != ConnectionState::Silent))
        return;
    m_pollPending = true;
    // The window goes on while the reply comes.
    m_queue.enqueue(EncoderRequests::status(), [this](const ExchangeOutcome &outcome) {
        m_pollPending = false;
        guarded([&] {
            if (outcome.cancelled)
                return;
            sendFailed(outcome);
            pollReplied(outcome);
        });
    });
}

bool EncoderSession::sendFailed(const ExchangeOutcome &outcome)
{
    if (outcome.written)
        return false;
    if (outcome.portGone)
        portUnplugged();
    else
        setStatusText(
            tr("Error sending command %1").arg(QString::fromLatin1(buildFrame(outcome.command, outcome.argument))));
    return true;
}

void EncoderSession::pollReplied(const ExchangeOutcome &outcome)
{
    if (outcome.portGone) {
        portUnplugged();
        return;
    }
    const QByteArray &reply = outcome.reply;
    if (reply.isEmpty()) {
        if (++m_silentPolls == kSilentPollsTold) {
            setState(ConnectionState::Silent);
            setStatusText(tr("Encoder on %1 is not answering").arg(QString::fromUtf8(m_radio.serialPortName)));
        }
    } else if (std::exchange(m_silentPolls, 0) >= kSilentPollsTold) {
        setState(ConnectionState::Connected);
        setStatusText(connectedStatusText());
    }
    const TuningTargets targets = tuningTargets();
    applyStatus(reply);
    keepTuningTargets(targets);
    showMode();
    redrawLines();
    if (m_radio.useEncoderConf)
        updateOptionMarks();
}

void EncoderSession::portUnplugged()
{
    // Found once; during Connect a port that hangs up fails the identification instead.
    if (!m_radio.connected || waitingForEncoder())
        return;
    setState(ConnectionState::WaitingForPort);
    m_silentPolls = 0;
    m_replugWaitMs = kReplugRetryMs;
    m_pollTimer.stop();
    m_queue.abandon();
    // The clients keep their connections; the lines keep their last values, drawn as inactive.
    emit encoderReachableChanged(false);
    setStatusText(unpluggedText());
    m_replugTimer.start(kReplugCheckMs);
}

QString EncoderSession::unpluggedText() const
{
    return tr("Encoder unplugged from %1; waiting for it to come back (Encoder, Disconnect to stop)")
        .arg(QString::fromUtf8(m_radio.serialPortName));
}

void EncoderSession::tryReplug()
{
    if (m_state != ConnectionState::WaitingForPort || m_link.isOpen())
        return;
    // A /dev/serial/by-id name or a ttyUSB node appears again when the adapter is back. Until then the path is
    // looked for often, which costs the device nothing; the next device there starts with the short wait.
    if (m_link.open(m_radio.serialPortName) != EncoderLink::OpenResult::Opened) {
        m_replugWaitMs = kReplugRetryMs;
        if (m_replugTimer.interval() != kReplugCheckMs)
            m_replugTimer.start(kReplugCheckMs);
        return;
    }
    m_replugTimer.stop();
    m_link.setup();
    startIdentification();
}

void EncoderSession::replugFailed()
{
    // Back to waiting; each failed identification makes the next try come later, for a device that is not the
    // encoder restarts at every opening.
    m_restartTimer.stop();
    m_queue.abandon();
    setState(ConnectionState::WaitingForPort);
    m_replugTimer.start(m_replugWaitMs);
    m_replugWaitMs = std::min(2 * m_replugWaitMs, kReplugLongestWaitMs);
}

void EncoderSession::anotherDeviceAnswers(const QByteArray &identity)
{
    setStatusText(tr("Another device answers on %1: %2; waiting for the encoder (Encoder, Disconnect to stop)")
                      .arg(QString::fromUtf8(m_radio.serialPortName), QString::fromUtf8(identity)));
    replugFailed();
}

void EncoderSession::applyOptionRule()
{
    ::applyOptionRule(m_radio);
}

void EncoderSession::setMarks(const OptionMarks &marks)
{
    m_marks = marks;
    emit optionMarksChanged(m_marks);
}

void EncoderSession::updateOptionMarks()
{
    const RadioState &s = m_radio;
    setMarks({s.activeZeroSuppression, s.activeUsaFormat, s.lcdBacklight, s.blinkingCursor, s.useEncoderConf,
              s.pollEncoder});
}

void EncoderSession::redrawLines()
{
    showVfo(m_radio.vfoFrequency);
    showMemory(m_radio.memoryNumber, m_radio.memoryFrequency);
}

void EncoderSession::showMode()
{
    if (m_radio.memoryMode == 0 || m_radio.memoryMode == 1)
        emit modeChanged(m_radio.memoryMode);
}

void EncoderSession::showVfo(int32_t frequency)
{
    emit vfoLineChanged(
        QString::fromLatin1(formatVfoLine(frequency, m_radio.activeZeroSuppression, m_radio.activeUsaFormat)));
}

void EncoderSession::showMemory(int32_t channel, int32_t frequency)
{
    emit memoryLineChanged(QString::fromLatin1(
        formatMemoryLine(channel, frequency, m_radio.activeZeroSuppression, m_radio.activeUsaFormat)));
}

// The rig-control server as the session runs it: who may stay connected, the count of clients, the status
// line, and the rig that the clients see.

void EncoderSession::startServer()
{
    // A failure shows through the error event; the encoder works on without the server. A host name is
    // looked up in the background: the result may come after Connect has finished.
    m_listenForConnect = true;
    m_server.listen();
}

void EncoderSession::stopServer()
{
    // The count goes back with the clients (clientsDropped).
    m_server.disconnectAll();
}

void EncoderSession::setClientCount(int count)
{
    m_radio.clientCount = count;
    emit clientCountChanged(count);
}

EncoderSession::ListenStart EncoderSession::listenAt(const QString &host, const QString &portText)
{
    m_listenForAddress = false;
    stopServer();
    m_server.setHost(host);
    bool ok = false;
    const int32_t value = portText.toInt(&ok);
    if (!ok) {
        setStatusText(invalidAddressText());
        return ListenStart::InvalidPort;
    }
    // The low 16 bits: "70000" gives 4464, "-1" gives 65535.
    const quint16 port = quint16(uint32_t(value) & 0xFFFF);
    m_listenForAddress = true;
    if (m_server.listen(host, port))
        return ListenStart::Listening;
    if (m_server.isResolving())
        return ListenStart::Resolving;
    return ListenStart::Failed;
}

void EncoderSession::addressAccepted()
{
    // A working address clears the complaint about an earlier attempt.
    if (m_statusText == invalidAddressText() || m_statusText.startsWith(netErrorText(QString())))
        setStatusText(QString());
    saveConfig();
}

void EncoderSession::serverListenFinished(bool listening)
{
    const bool forConnect = std::exchange(m_listenForConnect, false);
    const bool forAddress = std::exchange(m_listenForAddress, false);
    if (listening) {
        // The combined text of a connection whose server had failed gives way to the identity alone.
        if (!m_listenError.isEmpty() && m_statusText == connectedStatusText())
            setStatusText(identityText());
        m_listenError.clear();
        emit serverErrorChanged(QString());
    } else {
        m_listenError = m_server.lastError();
        emit serverErrorChanged(netErrorText(m_listenError));
        // A lookup that failed after Connect had shown the identity keeps both in view.
        if (forConnect && m_radio.connected)
            setStatusText(connectedStatusText());
    }
    if (forAddress) {
        if (listening)
            addressAccepted();
        emit addressListenFinished(listening);
    }
}

void EncoderSession::clientAccepted(QTcpSocket *)
{
    if (m_radio.connected) {
        setClientCount(m_radio.clientCount + 1);
    } else {
        // Clients are served only while the encoder is connected; the server listens again only when the
        // connection sequence or the address dialog says so.
        stopServer();
    }
}

void EncoderSession::clientDisconnected(QTcpSocket *client)
{
    m_clientBacklogs.erase(client);
    if (m_radio.clientCount > 0)
        setClientCount(m_radio.clientCount - 1);
}

void EncoderSession::serverError(const QString &text)
{
    setStatusText(netErrorText(text));
}

void EncoderSession::clientMessage(QTcpSocket *client, const QByteArray &message)
{
    // A client whose earlier message still waits for the encoder is answered in the order it asked.
    ClientBacklog &backlog = m_clientBacklogs[client];
    if (backlog.waiting) {
        backlog.messages << message;
        return;
    }
    serveClient(client, message);
}

void EncoderSession::serveClient(QTcpSocket *client, const QByteArray &message)
{
    // Whatever the encoder does, the client gets its answer first; an error that ended the command then
    // goes to the operator's error report as before.
    RigAnswer answer;
    std::exception_ptr error;
    // Until its answer is sent; an exchange that completes at once has answered it before this returns.
    m_clientBacklogs[client].waiting = true;
    m_servingClient = client;
    try {
        answer = answerRigCommand(message, *this);
    } catch (...) {
        answer = {};
        answer.lines << reportLine(RigResult::InternalError);
        error = std::current_exception();
    }
    m_servingClient = nullptr;
    if (!answer.pending) {
        m_clientBacklogs[client].waiting = false;
        sendAnswer(m_server, client, answer);
    }
    if (error)
        std::rethrow_exception(error);
}

void EncoderSession::answerClient(QTcpSocket *client, const RigAnswer &answer)
{
    const auto found = m_clientBacklogs.find(client);
    if (found == m_clientBacklogs.end())
        return;
    found->second.waiting = false;
    sendAnswer(m_server, client, answer);
    // The messages that came meanwhile, until one waits for the encoder again.
    while (true) {
        const auto backlog = m_clientBacklogs.find(client);
        if (backlog == m_clientBacklogs.end() || backlog->second.waiting || backlog->second.messages.isEmpty())
            return;
        serveClient(client, backlog->second.messages.takeFirst());
    }
}

RigResult EncoderSession::setFrequency(int32_t hz)
{
    // An unplugged encoder cannot follow: the client hears so at once.
    if (waitingForEncoder())
        return RigResult::IoError;
    m_radio.vfoFrequency = hz;
    const QPointer<QTcpSocket> client = m_servingClient;
    // The client is answered when the exchange has completed; every other client is answered meanwhile.
    m_queue.enqueue(EncoderRequests::tune(hz), [this, client](const ExchangeOutcome &outcome) {
        guarded([&] {
            // The port closed under it (Disconnect, an unplug found by another exchange): nothing follows.
            if (outcome.cancelled) {
                if (client)
                    answerClient(client, RigAnswer{{reportLine(RigResult::IoError)}});
                return;
            }
            sendFailed(outcome);
            frequencySet(outcome, client);
        });
    });
    return RigResult::Pending;
}

void EncoderSession::frequencySet(const ExchangeOutcome &outcome, const QPointer<QTcpSocket> &client)
{
    if (outcome.portGone)
        portUnplugged();
    RigAnswer answer;
    std::exception_ptr error;
    StatusFields applied;
    const TuningTargets targets = tuningTargets();
    try {
        applied = applyStatus(outcome.reply.left(255));
    } catch (...) {
        // The line is not redrawn, as for any handler that meets a malformed reply.
        error = std::current_exception();
    }
    keepTuningTargets(targets);
    RigResult result = RigResult::Ok;
    // Loggers must learn when the rig did not follow.
    if (error)
        result = outcome.written ? RigResult::ProtocolError : RigResult::IoError;
    else if (!outcome.written)
        result = RigResult::IoError;
    else if (outcome.reply.isEmpty())
        result = RigResult::Timeout;
    else if (!(applied & StatusField::VfoFrequency))
        result = RigResult::ProtocolError;
    if (!error)
        showVfo(m_radio.vfoFrequency);
    answer.lines << reportLine(result);
    if (client)
        answerClient(client, answer);
    if (error)
        std::rethrow_exception(error);
}

void EncoderSession::queueTuning(TuningLine line)
{
    const bool vfo = line == TuningLine::Vfo;
    const EncoderRequest request =
        vfo ? EncoderRequests::tune(m_radio.vfoFrequency) : EncoderRequests::selectChannel(m_radio.memoryNumber);
    std::optional<ExchangeQueue::Id> &queued = vfo ? m_vfoTuning : m_channelTuning;
    // Notches that come while the last one's frame still waits change its target instead of adding frames.
    if (queued && m_queue.retarget(*queued, request))
        return;
    queued = queueStatusExchange(request, [this, vfo] {
        // The line shows what the encoder answered; the state keeps a later notch's target.
        if (vfo)
            showVfo(m_radio.vfoFrequency);
        else
            showMemory(m_radio.memoryNumber, m_radio.memoryFrequency);
    });
}

ExchangeQueue::Id EncoderSession::queueExchange(const EncoderRequest &request,
                                                std::function<void(const QByteArray &reply)> then)
{
    return m_queue.enqueue(request, [this, then = std::move(then)](const ExchangeOutcome &outcome) {
        guarded([&] {
            // The port closed under it (Disconnect, Exit, an unplug found by another exchange).
            if (outcome.cancelled)
                return;
            sendFailed(outcome);
            // A device that went away while its reply was awaited starts the wait for it, as a failed
            // write does; the handler goes on with the empty reply.
            if (outcome.portGone)
                portUnplugged();
            if (then)
                then(outcome.reply);
        });
    });
}

ExchangeQueue::Id EncoderSession::queueStatusExchange(const EncoderRequest &request, std::function<void()> then)
{
    return queueExchange(request, [this, then = std::move(then)](const QByteArray &reply) {
        const TuningTargets targets = tuningTargets();
        applyStatus(reply);
        if (then)
            then();
        keepTuningTargets(targets);
    });
}

EncoderSession::TuningTargets EncoderSession::tuningTargets() const
{
    return {m_radio.vfoFrequency, m_radio.memoryNumber};
}

void EncoderSession::keepTuningTargets(const TuningTargets &targets)
{
    if (m_vfoTuning && m_queue.waiting(*m_vfoTuning))
        m_radio.vfoFrequency = targets.vfoFrequency;
    if (m_channelTuning && m_queue.waiting(*m_channelTuning))
        m_radio.memoryNumber = targets.memoryNumber;
}
