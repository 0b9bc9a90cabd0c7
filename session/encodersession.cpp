// SPDX-License-Identifier: GPL-3.0-or-later
// The session's core: the exchange, the status line, the error report, the connection sequence, the poll,
// and the rig-control server's clients.
#include "encodersession.h"

#include "channeltransfer.h"
#include "configstore.h"
#include "connectiongate.h"
#include "displayformat.h"
#include "encoderconnection.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "exchangequeue.h"
#include "operatoractions.h"
#include "rigcommands.h"
#include "rigserver.h"
#include "rigservice.h"
#include "uiseams.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <type_traits>
#include <utility>

using namespace std::chrono_literals;

namespace {

// A client's set_freq reads the encoder's answer as the rig-control path reads every line: its first 255
// characters.
constexpr qsizetype kMaxStatusReplyLength = 255;

} // namespace

static_assert(std::is_same_v<quint64, ExchangeQueue::Id>, "EncoderSession::ExchangeId names the queue's Id");

// The connection's way into the session: the state, the operator's answers, and what follows each step.
class EncoderSession::ConnectionPort final : public ConnectionHost {
public:
    explicit ConnectionPort(EncoderSession &session) : m_s(session) {}

    RadioState &radioState() override { return m_s.m_radio; }
    const RadioState &radioState() const override { return m_s.m_radio; }
    UiSeams &seams() override { return m_s.m_seams; }
    bool choosePort() override { return m_s.choosePort(); }
    void endProgram() override { m_s.endProgram(); }
    void setStatusText(const QString &text) override { m_s.m_status.setText(text); }
    void setRestingText(const QString &text) override { m_s.m_status.setRestingText(text); }
    QString connectedStatusText() const override { return m_s.connectedStatusText(); }
    // Connect and Disconnect follow the sequence.
    void connectStarted() override { emit m_s.controlsChanged(false); }
    void connectEnded() override
    {
        m_s.m_status.setRestingText(QString());
        emit m_s.controlsChanged(false);
    }
    bool identifiedStatus(const QByteArray &reply, bool returning) override
    {
        return m_s.identifiedStatus(reply, returning);
    }
    void polled(const QByteArray &reply) override { m_s.polled(reply); }
    void reachableChanged(bool reachable) override { emit m_s.encoderReachableChanged(reachable); }

private:
    EncoderSession &m_s;
};

// The operator's actions' way into the session: the queue, the configuration, the status line and the lines.
class EncoderSession::ActionsPort final : public ActionsHost {
public:
    explicit ActionsPort(EncoderSession &session) : m_s(session) {}

    RadioState &radioState() override { return m_s.m_radio; }
    UiSeams &seams() override { return m_s.m_seams; }
    void queueExchange(const EncoderRequest &request, std::function<void(const ExchangeOutcome &outcome)> then) override
    {
        m_s.queueExchange(request, std::move(then));
    }
    void queueStatusExchange(const EncoderRequest &request, std::function<void()> then) override
    {
        m_s.queueStatusExchange(request, std::move(then));
    }
    void queueTuning(TuningLine line) override { m_s.queueTuning(line); }
    bool allowed(Request request) const override { return m_s.allowed(request); }
    void setStatusText(const QString &text) override { m_s.m_status.setText(text); }
    bool applyStatus(const QByteArray &reply) override { return m_s.applyStatusOrReport(reply); }
    void setPolling(bool on) override { m_s.m_connection->setPolling(on); }
    void noteConfigSet(const ConfigField &field) override { m_s.noteConfigSet(field); }
    void readConfig() override { m_s.readConfig(); }
    bool saveConfig() override { return m_s.saveConfig(); }
    void showStatusFor(const QString &message, int32_t milliseconds) override
    {
        m_s.showStatusFor(message, milliseconds);
    }
    void showMode() override { m_s.showMode(); }
    void redrawLines() override { m_s.redrawLines(); }
    OptionMarks marks() const override { return m_s.m_marks; }
    void setMarks(const OptionMarks &marks) override { m_s.setMarks(marks); }
    void updateOptionMarks() override { m_s.updateOptionMarks(); }

private:
    EncoderSession &m_s;
};

// The rig service's way into the session: the state, the status line, and the "F" of a client's set_freq.
class EncoderSession::RigPort final : public RigServiceHost {
public:
    explicit RigPort(EncoderSession &session) : m_s(session) {}

    RadioState &radioState() override { return m_s.m_radio; }
    const RadioState &radioState() const override { return m_s.m_radio; }
    // Only an encoder that can take the frame is sent one; the state decides (RPRT -6 at once otherwise).
    bool encoderAway() const override { return !m_s.allowed(Request::ClientSetFrequency); }
    void tuneForClient(int32_t hz, std::function<void(RigResult)> answered) override
    {
        // The state keeps the frequency the encoder last confirmed until it confirms the new one.
        m_s.m_connection->request(EncoderRequests::tune(hz), &m_s,
                                  [this, answered = std::move(answered)](const ExchangeOutcome &outcome) {
                                      m_s.frequencySet(outcome, answered);
                                  });
    }
    QString statusText() const override { return m_s.m_status.text(); }
    void setStatusText(const QString &text) override { m_s.m_status.setText(text); }
    QString connectedStatusText() const override { return m_s.connectedStatusText(); }
    QString identityText() const override { return m_s.identityText(); }
    bool saveConfig() override { return m_s.saveConfig(); }

private:
    EncoderSession &m_s;
};

class EncoderSession::TransferPort final : public TransferHost {
public:
    explicit TransferPort(EncoderSession &session) : m_s(session) {}

    void queueTransferExchange(const EncoderRequest &request, bool flushFirst, ExchangeQueue::Done done) override
    {
        // Nothing is queued for an encoder that is away, nor once the port is closed (Disconnect, the end of the
        // program): the transfer hears so on the next turn, as from the queue.
        if (m_s.waitingForEncoder() || !m_s.m_connection->link().isOpen()) {
            const ExchangeResult result =
                m_s.waitingForEncoder() ? ExchangeResult::PortGone : ExchangeResult::Cancelled;
            QTimer::singleShot(0, &m_s, [done = std::move(done), result] { done(ExchangeOutcome{result}); });
            return;
        }
        ExchangeQueue::BeforeSend flush;
        if (flushFirst)
            flush = [this] { m_s.m_connection->link().flushInput(); };
        m_s.m_connection->request(request, &m_s, std::move(done), std::move(flush));
    }
    bool waitingForEncoder() const override { return m_s.waitingForEncoder(); }
    void setStatusText(const QString &text) override { m_s.m_status.setText(text); }
    // The message gives way to the text of where the connection stands then.
    void showTransferMessage(const QString &message, int32_t milliseconds) override
    {
        m_s.m_status.showFor(message, milliseconds);
    }
    QString portName() const override { return QString::fromUtf8(m_s.m_connection->openedPath()); }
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
    : QObject(parent), m_seams(seams), m_config(std::make_unique<ConfigStore>()),
      m_connectionPort(std::make_unique<ConnectionPort>(*this)),
      m_connection(std::make_unique<EncoderConnection>(*m_connectionPort)), m_rigPort(std::make_unique<RigPort>(*this)),
      m_rig(std::make_unique<RigService>(*m_rigPort)), m_actionsPort(std::make_unique<ActionsPort>(*this)),
      m_actions(std::make_unique<OperatorActions>(*m_actionsPort)),
      m_transferPort(std::make_unique<TransferPort>(*this)),
      m_transfer(std::make_unique<ChannelTransfer>(*m_transferPort))
{
    connect(&m_status, &StatusLine::textChanged, this, &EncoderSession::statusTextChanged);
    connect(m_connection.get(), &EncoderConnection::stateChanged, this, &EncoderSession::connectionStateChanged);
    connect(m_rig.get(), &RigService::clientCountChanged, this, &EncoderSession::clientCountChanged);
    connect(m_rig.get(), &RigService::serverErrorChanged, this, &EncoderSession::serverErrorChanged);
    connect(m_rig.get(), &RigService::addressListenFinished, this, &EncoderSession::addressListenFinished);
}

EncoderSession::~EncoderSession() = default;

QString EncoderSession::statusText() const
{
    return m_status.text();
}

void EncoderSession::setStatusText(const QString &text)
{
    m_status.setText(text);
}

void EncoderSession::showStatusFor(const QString &message, int32_t milliseconds)
{
    m_status.showFor(message, milliseconds);
}

bool EncoderSession::allowed(Request request) const
{
    return ::allowed(request, m_connection->state(), {m_transfer && m_transfer->running()});
}

QString EncoderSession::identityText() const
{
    return tr("Found: %1").arg(QString::fromUtf8(m_radio.encoderId));
}

QString EncoderSession::invalidAddressText()
{
    return RigService::invalidAddressText();
}

QString EncoderSession::connectedStatusText() const
{
    const QString identity = identityText();
    const QString listenError = m_rig->listenError();
    if (listenError.isEmpty())
        return identity;
    return tr("%1; NET Error: %2").arg(identity, listenError);
}

RigServer &EncoderSession::server()
{
    return m_rig->server();
}

QString EncoderSession::serverAddressText() const
{
    const RigServer &server = m_rig->server();
    return server.host() + QLatin1Char(':') + QString::number(server.port());
}

ConfigStore &EncoderSession::config()
{
    return *m_config;
}

void EncoderSession::noteConfigSet(const ConfigField &field)
{
    m_config->noteSet(field);
}

OperatorActions &EncoderSession::actions()
{
    return *m_actions;
}

RigService &EncoderSession::rigService()
{
    return *m_rig;
}

ListenStart EncoderSession::listenAt(const QString &host, const QString &portText)
{
    return m_rig->listenAt(host, portText);
}

void EncoderSession::reportError(const QString &text)
{
    if (m_errorBoxOpen) {
        // A poll that meets the same fault every 300 ms must not pile up boxes.
        m_status.setText(text);
        return;
    }
    m_errorBoxOpen = true;
    // The box opens on the next turn of the event loop, not inside the exchange's completion that found the
    // error: the queue goes on behind it while it is open.
    QTimer::singleShot(0, this, [this, text] {
        const bool goOn = m_seams.reportError(nullptr, text);
        m_errorBoxOpen = false;
        if (!goOn)
            exitProgram();
    });
}

StatusParse EncoderSession::applyStatus(const QByteArray &reply)
{
    const StatusParse parse = parseStatusReply(reply, m_radio);
    // The options the encoder reported are the values in force: a save before the configuration was read
    // must write them, not the stored ones. The fields before a malformed one were applied too.
    if (parse.applied & StatusField::BlinkingCursor)
        noteConfigSet(&ConfigValues::blinkingCursor);
    if (parse.applied & StatusField::LcdBacklight)
        noteConfigSet(&ConfigValues::lcdBacklight);
    return parse;
}

bool EncoderSession::applyStatusOrReport(const QByteArray &reply)
{
    const StatusParse parse = applyStatus(reply);
    if (!parse.ok())
        reportError(parse.error);
    return parse.ok();
}

void EncoderSession::setPortForThisRun(const QByteArray &path)
{
    m_portForThisRun = path;
    if (!path.isEmpty())
        m_radio.stored.serialPortName = path;
}

void EncoderSession::readConfig()
{
    const ConfigReadResult result = m_config->read(m_radio.stored);
    if (!m_portForThisRun.isEmpty()) {
        m_storedPortName = result.status == ConfigReadResult::Ok ? result.values.serialPortName : QByteArray();
        m_radio.stored.serialPortName = m_portForThisRun;
        // With the port given there is no dialog to announce.
        if (result.status == ConfigReadResult::Missing)
            return;
    }
    if (result.status != ConfigReadResult::Ok)
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName), result.message);
}

bool EncoderSession::saveConfig()
{
    ConfigValues saved = m_radio.stored;
    // The port given for this run is not kept: the file goes on naming its own. Before the file has been
    // read, the store keeps the stored port anyway.
    if (!m_portForThisRun.isEmpty())
        saved.serialPortName = m_storedPortName;
    const ConfigSaveResult result = m_config->save(saved);
    if (!result.ok()) {
        reportError(result.error);
        return false;
    }
    if (!result.note.isEmpty())
        setStatusText(result.note);
    return true;
}

bool EncoderSession::choosePort()
{
    const PortChoice choice = m_askForPort ? m_askForPort(m_radio.stored.serialPortName) : PortChoice{};
    if (choice.result == PortChoice::Ok) {
        m_portForThisRun.clear();
        m_radio.stored.serialPortName = choice.name;
        noteConfigSet(&ConfigValues::serialPortName);
        // A port that cannot be kept ends the Connect with the error report.
        if (!saveConfig())
            return false;
    } else if (choice.result == PortChoice::Abort) {
        endProgram();
        return false;
    } else if (choice.result == PortChoice::Failed) {
        return false;
    }
    return true;
}

void EncoderSession::endProgram()
{
    m_connection->close();
    m_rig->stop();
    m_seams.exitProgram(0);
}

ConnectionState EncoderSession::connectionState() const
{
    return m_connection->state();
}

bool EncoderSession::connecting() const
{
    return m_connection->connecting();
}

bool EncoderSession::waitingForEncoder() const
{
    return m_connection->waitingForEncoder();
}

EncoderLink &EncoderSession::link()
{
    return m_connection->link();
}

ExchangeQueue &EncoderSession::exchanges()
{
    return m_connection->exchanges();
}

QTimer &EncoderSession::pollTimer()
{
    return m_connection->pollTimer();
}

void EncoderSession::connectEncoder()
{
    m_connection->close();
    // A Connect starts afresh, whatever the last one left.
    m_radio.connected = false;
    readConfig();
    if (m_radio.stored.serialPortName.isEmpty() && !choosePort())
        return;
    m_connection->open();
}

bool EncoderSession::identifiedStatus(const QByteArray &reply, bool returning)
{
    const StatusParse parse = applyStatus(reply);
    if (!parse.ok()) {
        // A first status that cannot be read goes to the error report. A Connect ends there; a returning
        // encoder is polled again, and its next good reply fills the state.
        reportError(parse.error);
        if (returning) {
            m_connection->setPolling(m_radio.stored.pollEncoder);
            m_status.setRestingText(connectedStatusText());
        }
        return false;
    }
    ::applyOptionRule(m_radio);
    m_connection->setPolling(m_radio.stored.pollEncoder);
    if (!returning)
        m_rig->start();
    updateOptionMarks();
    showMode();
    redrawLines();
    // A server that could not listen stays in view beside the identity.
    m_status.setRestingText(connectedStatusText());
    if (!returning)
        emit controlsChanged(true);
    return true;
}

void EncoderSession::polled(const QByteArray &reply)
{
    const TuningTargets targets = tuningTargets();
    if (!applyStatusOrReport(reply))
        return;
    keepTuningTargets(targets);
    showMode();
    redrawLines();
    if (m_radio.stored.useEncoderConf)
        updateOptionMarks();
}

void EncoderSession::disconnectEncoder()
{
    // Also ends a Connect under way and the wait for an unplugged encoder.
    m_connection->close();
    m_rig->stop();
    m_radio.connected = false;
    emit controlsChanged(false);
    m_status.setRestingText(QString());
    m_status.setText(QString());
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
    m_connection->pollStatus();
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
    setMarks({s.activeZeroSuppression, s.activeUsaFormat, s.stored.lcdBacklight, s.stored.blinkingCursor,
              s.stored.useEncoderConf, s.stored.pollEncoder});
}

void EncoderSession::redrawLines()
{
    showVfo(m_radio.vfoFrequency);
    showMemory(m_radio.memoryNumber, m_radio.memoryFrequency);
}

void EncoderSession::showMode()
{
    emit modeChanged(m_radio.displayMode);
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

void EncoderSession::frequencySet(const ExchangeOutcome &outcome, const std::function<void(RigResult)> &answered)
{
    // Loggers must learn when the rig did not follow. A port that is closed or gone cannot have taken the
    // frequency, whether or not its frame went out.
    switch (outcome.result) {
    case ExchangeResult::Cancelled:
    case ExchangeResult::PortGone:
    case ExchangeResult::NotWritten:
        answered(RigResult::IoError);
        return;
    case ExchangeResult::NoReply:
        answered(RigResult::Timeout);
        return;
    case ExchangeResult::Replied:
        break;
    }
    const TuningTargets targets = tuningTargets();
    const StatusParse parse = applyStatus(outcome.reply.left(kMaxStatusReplyLength));
    keepTuningTargets(targets);
    RigResult result = RigResult::Ok;
    if (!parse.ok() || !(parse.applied & StatusField::VfoFrequency))
        result = RigResult::ProtocolError;
    // A malformed reply leaves the line as it was, as for any handler that meets one.
    if (parse.ok())
        showVfo(m_radio.vfoFrequency);
    // The client hears first; the error then goes to the operator's report.
    answered(result);
    if (!parse.ok())
        reportError(parse.error);
}

void EncoderSession::queueTuning(TuningLine line)
{
    const bool vfo = line == TuningLine::Vfo;
    const EncoderRequest request =
        vfo ? EncoderRequests::tune(m_radio.vfoFrequency) : EncoderRequests::selectChannel(m_radio.memoryNumber);
    std::optional<ExchangeId> &queued = vfo ? m_vfoTuning : m_channelTuning;
    // Notches that come while the last one's frame still waits change its target instead of adding frames.
    if (queued && m_connection->exchanges().retarget(*queued, request))
        return;
    queued = queueStatusExchange(request, [this, vfo] {
        // The line shows what the encoder answered; the state keeps a later notch's target.
        if (vfo)
            showVfo(m_radio.vfoFrequency);
        else
            showMemory(m_radio.memoryNumber, m_radio.memoryFrequency);
    });
}

EncoderSession::ExchangeId EncoderSession::queueExchange(const EncoderRequest &request,
                                                         std::function<void(const ExchangeOutcome &outcome)> then)
{
    return m_connection->request(request, this, [then = std::move(then)](const ExchangeOutcome &outcome) {
        // The port closed under it (Disconnect, Exit, an unplug found by another exchange): nothing follows.
        if (outcome.result == ExchangeResult::Cancelled)
            return;
        if (then)
            then(outcome);
    });
}

EncoderSession::ExchangeId EncoderSession::queueStatusExchange(const EncoderRequest &request,
                                                               std::function<void()> then)
{
    return queueExchange(request, [this, then = std::move(then)](const ExchangeOutcome &outcome) {
        // An encoder that went away left the state as it was; the lines keep it.
        if (outcome.result == ExchangeResult::PortGone)
            return;
        const TuningTargets targets = tuningTargets();
        if (!applyStatusOrReport(outcome.reply))
            return;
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
    if (m_vfoTuning && m_connection->exchanges().waiting(*m_vfoTuning))
        m_radio.vfoFrequency = targets.vfoFrequency;
    if (m_channelTuning && m_connection->exchanges().waiting(*m_channelTuning))
        m_radio.memoryNumber = targets.memoryNumber;
}
