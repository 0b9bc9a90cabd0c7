// SPDX-License-Identifier: GPL-3.0-or-later
// The session: the objects the roles share, the roles, and Connect's steps between them.
#include "encodersession.h"

#include "channelbank.h"
#include "channelsync.h"
#include "channeltablemodel.h"
#include "channeltransfer.h"
#include "configkeeper.h"
#include "connectiongate.h"
#include "displaylines.h"
#include "encoderconnection.h"
#include "encoderprotocol.h"
#include "errorreport.h"
#include "knobpoll.h"
#include "menumarks.h"
#include "operatoractions.h"
#include "radiocontrol.h"
#include "rigservice.h"
#include "serverguard.h"
#include "statusexchanges.h"
#include "statusline.h"
#include "uiseams.h"

#include <QSaveFile>

#include <utility>

namespace {

// How long the status line tells that a link trace was written, and why a gesture was refused.
constexpr int kLinkTraceWrittenShownMs = 3000;
constexpr int kHeldShownMs = 3000;

} // namespace

EncoderSession::EncoderSession(UiSeams &seams, QObject *parent)
    : QObject(parent), m_seams(seams), m_status(std::make_unique<StatusLine>()),
      m_errors(std::make_unique<ErrorReport>(seams, *m_status)),
      m_config(std::make_unique<ConfigKeeper>(m_radio, seams, *m_status, *m_errors)),
      m_lines(std::make_unique<DisplayLines>(m_radio)), m_marks(std::make_unique<MenuMarks>(m_radio)),
      m_connection(std::make_unique<EncoderConnection>(m_radio, seams, *m_status)),
      m_exchanges(std::make_unique<StatusExchanges>(*m_connection, m_radio, *m_config, *m_errors, *m_lines))
{
    const auto gate = [this](Request request) { return allowed(request); };
    m_rig = std::make_unique<RigService>(
        RigService::Parts{m_radio, *m_connection, *m_exchanges, *m_status, *m_lines, *m_errors, *m_config, gate});
    m_guard = std::make_unique<ServerGuard>(m_rig->server(), *m_status);
    connect(m_guard.get(), &ServerGuard::exposureChanged, this, &EncoderSession::networkExposureChanged);
    // The operator hears why a gesture or an option is refused while a channel write holds the encoder.
    const auto operatorGate = [this](Request request) {
        if (allowed(request))
            return true;
        if (m_channels && m_channels->holdsEncoder() &&
            ::allowed(request, m_connection->state(), {m_channels->running()}))
            m_status->showFor(heldText(), kHeldShownMs);
        return false;
    };
    m_actions = std::make_unique<OperatorActions>(OperatorActions::Parts{
        m_radio, seams, *m_connection, *m_exchanges, *m_config, *m_status, *m_lines, *m_marks, operatorGate});
    m_radioControl = std::make_unique<RadioControl>(RadioControl::Parts{m_radio, *m_exchanges, *m_lines, gate});
    // Before the session hears the polls: it compares a reply with the encoder's last status.
    m_knobPoll = std::make_unique<KnobPoll>(KnobPoll::Parts{*m_connection, *m_config, m_radio, *m_radioControl, gate});
    connect(this, &EncoderSession::controlsChanged, m_knobPoll.get(), &KnobPoll::check);
    m_channels = std::make_unique<ChannelBank>(
        ChannelBank::Parts{*m_connection, *m_exchanges, *m_config, m_radio, *m_status, *m_lines, seams, gate});

    m_connection->setSteps(
        {[this] { return askForPort(); },
         [this](const QByteArray &reply, bool returning) { return identifiedStatus(reply, returning); },
         [this] { return m_rig->connectedText(); }});

    connect(m_status.get(), &StatusLine::textChanged, this, &EncoderSession::statusTextChanged);
    connect(m_errors.get(), &ErrorReport::endRequested, this, &EncoderSession::exitProgram);
    connect(m_lines.get(), &DisplayLines::vfoLineChanged, this, &EncoderSession::vfoLineChanged);
    connect(m_lines.get(), &DisplayLines::memoryLineChanged, this, &EncoderSession::memoryLineChanged);
    connect(m_lines.get(), &DisplayLines::modeChanged, this, &EncoderSession::modeChanged);
    connect(m_marks.get(), &MenuMarks::changed, this, &EncoderSession::optionMarksChanged);

    EncoderConnection *c = m_connection.get();
    connect(c, &EncoderConnection::stateChanged, this, &EncoderSession::connectionStateChanged);
    connect(c, &EncoderConnection::stateChanged, m_radioControl.get(), &RadioControl::encoderStateChanged);
    connect(c, &EncoderConnection::connectStarted, this, [this] { emit controlsChanged(false); });
    connect(c, &EncoderConnection::connectEnded, this, [this] {
        // A radio link that this Connect opened goes with it: Disconnect, which would close it, is not
        // offered without an encoder.
        if (std::exchange(m_radioOpenedByConnect, false))
            m_radioControl->close();
        m_status->setRestingText(QString());
        emit controlsChanged(false);
    });
    connect(c, &EncoderConnection::polled, this, &EncoderSession::polled);
    connect(c, &EncoderConnection::reachableChanged, this, &EncoderSession::encoderReachableChanged);
    connect(c, &EncoderConnection::endRequested, this, &EncoderSession::endProgram);

    connect(m_rig.get(), &RigService::clientCountChanged, this, &EncoderSession::clientCountChanged);
    connect(m_rig.get(), &RigService::serverErrorChanged, this, &EncoderSession::serverErrorChanged);
    connect(m_rig.get(), &RigService::addressListenFinished, this, &EncoderSession::addressListenFinished);

    ChannelTransfer *t = &m_channels->transfer();
    connect(t, &ChannelTransfer::started, this, [this](int total) {
        emit controlsChanged(m_radio.connected);
        emit transferStarted(total);
    });
    connect(t, &ChannelTransfer::advanced, this, &EncoderSession::transferAdvanced);
    connect(t, &ChannelTransfer::finished, this, [this] {
        emit transferFinished();
        emit controlsChanged(m_radio.connected);
    });
    connect(t, &ChannelTransfer::endRequested, this, &EncoderSession::endProgram);

    ChannelSync *sync = &m_channels->sync();
    connect(sync, &ChannelSync::started, this, [this] { emit controlsChanged(m_radio.connected); });
    connect(sync, &ChannelSync::finished, this, [this] { emit controlsChanged(m_radio.connected); });
    connect(sync, &ChannelSync::endRequested, this, &EncoderSession::endProgram);
    connect(sync, &ChannelSync::holdChanged, this, [this] { emit controlsChanged(m_radio.connected); });
}

EncoderSession::~EncoderSession()
{
    // The roles go first, while the objects they were given still stand.
    m_knobPoll.reset();
    m_radioControl.reset();
    m_channels.reset();
    m_actions.reset();
    m_guard.reset();
    m_rig.reset();
    m_exchanges.reset();
    m_connection.reset();
}

bool EncoderSession::allowed(Request request) const
{
    return ::allowed(request, m_connection->state(),
                     {m_channels && m_channels->running(), m_channels && m_channels->holdsEncoder()});
}

OperatorActions &EncoderSession::actions()
{
    return *m_actions;
}

RadioControl &EncoderSession::radioControl()
{
    return *m_radioControl;
}

void EncoderSession::setPortForThisRun(const QByteArray &path)
{
    m_config->setPortForThisRun(path);
}

QString EncoderSession::statusText() const
{
    return m_status->text();
}

void EncoderSession::setStatusText(const QString &text)
{
    m_status->setText(text);
}

void EncoderSession::showStatusFor(const QString &message, int32_t milliseconds)
{
    m_status->showFor(message, milliseconds);
}

QString EncoderSession::serverAddressText() const
{
    return m_rig->addressText();
}

ListenStart EncoderSession::listenAt(const QString &addressText)
{
    // The protocol has no password and nothing is encrypted: beyond loopback, the operator decides first.
    const std::optional<ServerAddress> address = parseServerAddress(addressText);
    if (address && address->port && !hostIsLoopback(address->host) &&
        !m_seams.askSafeOrRisky(
            nullptr, tr("Rig control open to the network"),
            tr("The rig-control server would listen on %1. Any host on the allow-list (%2) could then read and "
               "change the frequency from the network; the protocol has no password and nothing is encrypted.")
                .arg(addressText.trimmed(), m_guard->allowListText()),
            tr("Keep the server as it is"), tr("Open to the network")))
        return ListenStart::Declined;
    return m_rig->listenAt(addressText);
}

QString EncoderSession::allowListText() const
{
    return m_guard->allowListText();
}

QString EncoderSession::chooseAllowList(const QString &text)
{
    return m_guard->chooseAllowList(text);
}

QString EncoderSession::setServerForThisRun(const QString &addressText, const QString &allowText)
{
    if (!addressText.isEmpty() && !m_rig->setAddressForThisRun(addressText))
        return tr("'%1' is not address:port").arg(addressText);
    return allowText.isNull() ? QString() : m_guard->setAllowListForThisRun(allowText);
}

bool EncoderSession::choosePort()
{
    return allowed(Request::ChoosePort) && askForPort();
}

bool EncoderSession::askForPort()
{
    const PortChoice choice = m_askForPort ? m_askForPort(m_radio.stored.serialPortName) : PortChoice{};
    if (choice.result == PortChoice::Ok) {
        m_config->portChosen();
        m_radio.stored.serialPortName = choice.name;
        m_config->noteSet(&ConfigValues::serialPortName);
        // A port that cannot be kept ends the Connect with the error report.
        if (!m_config->save())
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
    // A radio call under way is left to end on its own: nothing waits for it.
    m_radioControl->close();
    m_connection->close();
    m_rig->stop();
    m_seams.exitProgram(0);
}

void EncoderSession::connectEncoder()
{
    if (!allowed(Request::Connect))
        return;
    m_connection->close();
    // A Connect starts afresh, whatever the last one left.
    m_radio.connected = false;
    m_config->read();
    if (m_radio.stored.serialPortName.isEmpty() && !askForPort())
        return;
    m_connection->open();
    if (!m_radioControl->isOpen()) {
        m_radioControl->open();
        m_radioOpenedByConnect = m_radioControl->isOpen();
    }
}

bool EncoderSession::identifiedStatus(const QByteArray &reply, bool returning)
{
    const StatusParse parse = m_exchanges->take(reply);
    if (!parse.ok()) {
        // A first status that cannot be read goes to the error report. A Connect ends there; a returning
        // encoder is polled again, and its next good reply fills the state.
        m_errors->report(parse.error);
        if (returning) {
            m_connection->setPolling(m_radio.stored.pollEncoder);
            m_status->setRestingText(m_rig->connectedText());
        }
        return false;
    }
    // Once connected, the radio's link stays until Disconnect or the Radio dialog closes it.
    m_radioOpenedByConnect = false;
    ::applyOptionRule(m_radio);
    // A put-back the channel write still owes goes before the poll, the gestures and the clients' frames.
    if (returning)
        m_channels->sync().sendOwedPutBack();
    m_connection->setPolling(m_radio.stored.pollEncoder);
    if (!returning)
        m_rig->start();
    m_marks->update();
    m_lines->showMode();
    m_lines->redraw();
    // A server that could not listen stays in view beside the identity.
    m_status->setRestingText(m_rig->connectedText());
    if (!returning)
        emit controlsChanged(true);
    return true;
}

void EncoderSession::polled(const QByteArray &reply)
{
    // The encoder's VFO, channel and mode are the channel write's until it has put them back; an encoder
    // that answers again after its silence is owed that first.
    if (m_channels->holdsEncoder()) {
        m_channels->sync().sendOwedPutBack();
        return;
    }
    if (!m_exchanges->takeOrReport(reply))
        return;
    m_lines->showMode();
    m_lines->redraw();
    if (m_radio.stored.useEncoderConf)
        m_marks->update();
}

void EncoderSession::disconnectEncoder()
{
    // Also ends a Connect under way and the wait for an unplugged encoder; a channel run keeps the port until
    // it has ended.
    if (!allowed(Request::Disconnect))
        return;
    m_connection->close();
    m_rig->stop();
    m_radioControl->close();
    m_radio.connected = false;
    const bool notPutBack = m_channels->sync().dropOwedPutBack();
    emit controlsChanged(false);
    m_status->setRestingText(QString());
    m_status->setText(notPutBack ? tr("Disconnected: the channel write did not put back the encoder's VFO, channel "
                                      "and mode.")
                                 : QString());
}

QString EncoderSession::heldText()
{
    return tr("The channel write holds the encoder's VFO, channel and mode until it has put them back.");
}

ChannelBank &EncoderSession::channels()
{
    return *m_channels;
}

void EncoderSession::saveLinkTrace()
{
    const QString path = m_seams.getSaveFileName(nullptr, tr("Save link trace"), QStringLiteral("KV284LinkTrace.txt"),
                                                 tr("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    // The events up to the moment the file is chosen, the dialog's time included.
    const QByteArray text = m_connection->link().trace().text();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName),
                            tr("Error writing link trace file %1").arg(path));
        return;
    }
    m_status->showFor(tr("Link trace file %1 written.").arg(path), kLinkTraceWrittenShownMs);
}

bool EncoderSession::mayEnd()
{
    // A channel transfer ends the program itself once its current channel is done.
    if (m_channels->stopForExit())
        return false;
    ChannelTableModel &table = m_channels->table();
    const int changes = table.changeCount();
    if (changes == 0)
        return true;
    const bool writeOffered = allowed(Request::WriteChannels);
    const QString text =
        (changes == 1 ? tr("1 change in the channel table has not been written to the encoder.")
                      : tr("%1 changes in the channel table have not been written to the encoder.").arg(changes)) +
        QLatin1Char(' ') +
        (writeOffered ? tr("Write them before the program ends?")
                      : tr("The encoder is not connected: they can be written in a later session, or discarded."));
    switch (m_seams.askWriteDiscardCancel(nullptr, QString::fromLatin1(kProgramName), text, writeOffered)) {
    case UiSeams::WriteChoice::Cancel:
        return false;
    case UiSeams::WriteChoice::Discard:
        // The draft goes with them: nothing is offered back at the next start.
        table.dropChanges();
        return true;
    case UiSeams::WriteChoice::Write:
        break;
    }
    // The write and its put-back run, then the program ends; one that cannot start leaves the program as it is.
    if (writeOffered && m_channels->sync().write(table.changedChannels()))
        m_channels->endWhenFinished();
    return false;
}

void EncoderSession::exitProgram()
{
    if (mayEnd())
        endProgram();
}
