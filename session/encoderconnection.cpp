// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the encoder: Connect's steps, the identification, the poll, and the wait for an unplugged
// encoder, each a request in the queue or a timer.
#include "encoderconnection.h"

#include "connectiongate.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "radiostate.h"
#include "serialport.h"
#include "statusline.h"
#include "uiseams.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

using namespace std::chrono_literals;

EncoderConnection::EncoderConnection(RadioState &radio, UiSeams &seams, StatusLine &status, QObject *parent)
    : QObject(parent), m_radio(radio), m_seams(seams), m_status(status)
{
    m_pollTimer.setObjectName(QStringLiteral("pollTimer"));
    m_pollTimer.setInterval(kPollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { pollStatus(); });

    m_replugTimer.setObjectName(QStringLiteral("replugTimer"));
    connect(&m_replugTimer, &QTimer::timeout, this, [this] { tryReplug(); });
    // Never early: a coarse timer may fire 5 % before its time, while the board is still restarting.
    m_restartTimer.setSingleShot(true);
    m_restartTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_restartTimer, &QTimer::timeout, this, [this] {
        // What the board sent while it restarted is not a reply.
        m_link.flushInput();
        identify(0);
    });
    m_foreignEncoderTimer.setSingleShot(true);
    m_foreignEncoderTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_foreignEncoderTimer, &QTimer::timeout, this, &EncoderConnection::endRequested);
}

void EncoderConnection::setState(ConnectionState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

bool EncoderConnection::connecting() const
{
    return ::connecting(m_state);
}

bool EncoderConnection::waitingForEncoder() const
{
    return encoderAway(m_state);
}

ExchangeQueue::Id EncoderConnection::request(const EncoderRequest &request, const QObject *context, Then then,
                                             ExchangeQueue::BeforeSend beforeSend)
{
    return m_queue.enqueue(
        request, context,
        [this, then = std::move(then)](const ExchangeOutcome &outcome) {
            applyOutcomeRule(outcome);
            if (then)
                then(outcome);
        },
        std::move(beforeSend));
}

void EncoderConnection::applyOutcomeRule(const ExchangeOutcome &outcome)
{
    switch (outcome.result) {
    case ExchangeResult::PortGone:
        // Found once; during Connect a port that hangs up fails the identification instead.
        portUnplugged();
        break;
    case ExchangeResult::NotWritten:
        m_status.setText(
            tr("Error sending command %1").arg(QString::fromLatin1(buildFrame(outcome.command, outcome.argument))));
        break;
    case ExchangeResult::Replied:
    case ExchangeResult::NoReply:
    case ExchangeResult::Cancelled:
        break;
    }
}

void EncoderConnection::close()
{
    m_pollTimer.stop();
    restPoll();
    m_replugTimer.stop();
    m_restartTimer.stop();
    m_foreignEncoderTimer.stop();
    m_silentPolls = 0;
    m_queue.abandon();
    setState(ConnectionState::Closed);
}

bool EncoderConnection::open()
{
    for (;;) {
        const EncoderLink::OpenResult opened = m_link.open(m_radio.stored.serialPortName);
        if (opened == EncoderLink::OpenResult::Opened) {
            m_openedPath = m_radio.stored.serialPortName;
            break;
        }
        const QString text =
            (opened == EncoderLink::OpenResult::InUse ? tr("Can't open serial port %1: it is in use by another program")
                                                      : tr("Can't open serial port %1"))
                .arg(QString::fromUtf8(m_radio.stored.serialPortName));
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName), text);
        if (!m_steps.choosePort()) {
            // The program was ended, the dialog could not be shown or the name not kept: Connect ends.
            endConnect();
            return false;
        }
    }
    m_link.setup();
    m_status.setRestingText(
        tr("Connecting to the encoder on %1...").arg(QString::fromUtf8(m_radio.stored.serialPortName)));
    startIdentification();
    emit connectStarted();
    return true;
}

void EncoderConnection::startIdentification()
{
    // The encoder restarts when its port is opened; the window and the clients go on meanwhile.
    setState(m_radio.connected ? ConnectionState::Returning : ConnectionState::Restarting);
    m_restartTimer.start(kRestartWaitMs);
}

void EncoderConnection::identify(int attempt)
{
    if (!m_radio.connected)
        setState(ConnectionState::Identifying);
    request(EncoderRequests::identify(), this, [this, attempt](const ExchangeOutcome &outcome) {
        // Disconnect, a new Connect or the program's end stopped the sequence.
        if (outcome.result == ExchangeResult::Cancelled)
            return;
        if (const std::optional<QByteArray> identity = identityFromReply(outcome.reply))
            identified(*identity);
        else if (attempt + 1 < kIdentifyAttempts &&
                 (outcome.result == ExchangeResult::Replied || outcome.result == ExchangeResult::NoReply))
            identify(attempt + 1);
        else
            identificationFailed(outcome.reply);
    });
}

void EncoderConnection::identified(const QByteArray &identity)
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
        m_status.setText(tr("This is not a KV284 encoder. It says: %1").arg(QString::fromUtf8(identity)));
        m_foreignEncoderTimer.start(kForeignEncoderShownMs);
        return;
    }
    m_radio.encoderId = identity;
    readStateAfterIdentification();
}

void EncoderConnection::identificationFailed(const QByteArray &reply)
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
        emit endRequested();
        return;
    }
    if (answer == UiSeams::Answer::Yes) {
        m_radio.stored.serialPortName.clear();
        if (!m_steps.choosePort()) {
            endConnect();
            return;
        }
    }
    // Retry opens the port again, so that a port that hung up is usable, and the board restarts again.
    open();
}

void EncoderConnection::readStateAfterIdentification()
{
    const bool returning = m_radio.connected;
    // The first "S" of a Connect comes after the board has settled; a returning encoder is asked at once.
    const std::chrono::milliseconds pause = returning ? 0ms : std::chrono::milliseconds(kFirstStatusPauseMs);
    request(EncoderRequests::status(pause), this, [this, returning](const ExchangeOutcome &outcome) {
        if (outcome.result == ExchangeResult::Cancelled)
            return;
        if (returning && (outcome.result == ExchangeResult::NotWritten || outcome.result == ExchangeResult::PortGone)) {
            replugFailed();
            return;
        }
        if (!returning && outcome.result == ExchangeResult::PortGone) {
            // The port went during Connect: the operator is asked, as for an encoder that did not answer.
            identificationFailed({});
            return;
        }
        if (!m_steps.identifiedStatus(outcome.reply, returning)) {
            if (!returning) {
                // A first status that cannot be read ends Connect as a failed Connect ends: the port closes
                // and Connect is offered again; the error report tells why.
                endConnect();
                return;
            }
            // A returning encoder is taken back all the same: the poll goes on and its next good reply fills
            // the state.
        }
        m_radio.connected = true;
        setState(ConnectionState::Connected);
        if (returning)
            emit reachableChanged(true);
    });
}

void EncoderConnection::endConnect()
{
    close();
    emit connectEnded();
}

void EncoderConnection::setPolling(bool on)
{
    if (!on) {
        m_pollTimer.stop();
        restPoll();
    } else if (!m_pollTimer.isActive()) {
        m_pollTimer.start();
    }
}

void EncoderConnection::setPollInterval(std::chrono::milliseconds interval)
{
    // A running timer set to another interval starts its wait again.
    if (m_pollTimer.intervalAsDuration() != interval)
        m_pollTimer.setInterval(interval);
}

void EncoderConnection::restPoll()
{
    if (m_pollTimer.interval() == kPollIntervalMs)
        return;
    m_pollTimer.setInterval(kPollIntervalMs);
    emit pollRested();
}

void EncoderConnection::pollStatus()
{
    // A tick while the last poll is still queued or awaits its reply starts nothing. Behind other exchanges
    // (a stream of clients' set_freq) the poll still takes its turn.
    if (m_pollPending || (m_state != ConnectionState::Connected && m_state != ConnectionState::Silent))
        return;
    m_pollPending = true;
    // The window goes on while the reply comes.
    request(EncoderRequests::status(), this, [this](const ExchangeOutcome &outcome) {
        m_pollPending = false;
        pollReplied(outcome);
    });
}

void EncoderConnection::pollReplied(const ExchangeOutcome &outcome)
{
    if (outcome.result == ExchangeResult::Cancelled || outcome.result == ExchangeResult::PortGone)
        return;
    const QByteArray &reply = outcome.reply;
    if (reply.isEmpty()) {
        if (++m_silentPolls == kSilentPollsTold) {
            setState(ConnectionState::Silent);
            m_status.setRestingText(tr("Encoder on %1 is not answering").arg(QString::fromUtf8(m_openedPath)));
        }
    } else if (std::exchange(m_silentPolls, 0) >= kSilentPollsTold) {
        setState(ConnectionState::Connected);
        m_status.setRestingText(m_steps.connectedText());
    }
    emit polled(reply);
}

void EncoderConnection::portUnplugged()
{
    // Found once; during Connect a port that hangs up fails the identification instead.
    if (m_state != ConnectionState::Connected && m_state != ConnectionState::Silent)
        return;
    setState(ConnectionState::WaitingForPort);
    m_silentPolls = 0;
    m_replugWaitMs = kReplugRetryMs;
    m_nextReplugTry.reset();
    m_pollTimer.stop();
    restPoll();
    m_queue.abandon();
    // The clients keep their connections; the lines keep their last values, drawn as inactive.
    emit reachableChanged(false);
    m_status.setRestingText(unpluggedText());
    m_replugTimer.start(kReplugCheckMs);
}

QString EncoderConnection::unpluggedText() const
{
    return tr("Encoder unplugged from %1; waiting for it to come back (Encoder, Disconnect to stop)")
        .arg(QString::fromUtf8(m_openedPath));
}

void EncoderConnection::tryReplug()
{
    if (m_state != ConnectionState::WaitingForPort || m_link.isOpen())
        return;
    // A /dev/serial/by-id name or a ttyUSB node appears again when the adapter is back. Until then the path is
    // looked for often, without opening it, which costs the device nothing; the next device there starts with
    // the short wait. During the longer wait after a device that did not identify, a new device at the path
    // (another node than the one tried) is tried at once.
    const std::optional<PortDevice> device = portDevice(m_openedPath);
    if (!device) {
        m_replugWaitMs = kReplugRetryMs;
        m_nextReplugTry.reset();
        return;
    }
    if (m_nextReplugTry && std::chrono::steady_clock::now() < *m_nextReplugTry && device == m_link.openedDevice())
        return;
    if (m_link.open(m_openedPath) != EncoderLink::OpenResult::Opened)
        return;
    m_nextReplugTry.reset();
    m_replugTimer.stop();
    m_link.setup();
    startIdentification();
}

void EncoderConnection::replugFailed()
{
    // Back to waiting; each failed identification makes the next try come later, for a device that is not the
    // encoder restarts at every opening.
    m_restartTimer.stop();
    m_queue.abandon();
    setState(ConnectionState::WaitingForPort);
    m_nextReplugTry = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_replugWaitMs);
    m_replugTimer.start(kReplugCheckMs);
    m_replugWaitMs = std::min(2 * m_replugWaitMs, kReplugLongestWaitMs);
}

void EncoderConnection::anotherDeviceAnswers(const QByteArray &identity)
{
    m_status.setRestingText(
        tr("Another device answers on %1: %2; waiting for the encoder (Encoder, Disconnect to stop)")
            .arg(QString::fromUtf8(m_openedPath), QString::fromUtf8(identity)));
    replugFailed();
}

QString EncoderConnection::identityText() const
{
    return tr("Found: %1").arg(QString::fromUtf8(m_radio.encoderId));
}
