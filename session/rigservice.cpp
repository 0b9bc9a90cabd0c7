// SPDX-License-Identifier: GPL-3.0-or-later
// The rig-control server as the session runs it: who may stay connected, the count of clients, the status
// line, and the rig that the clients see.
#include "rigservice.h"

#include "configkeeper.h"
#include "connectiongate.h"
#include "displaylines.h"
#include "encoderconnection.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "errorreport.h"
#include "exchangequeue.h"
#include "radiostate.h"
#include "statusexchanges.h"
#include "statusline.h"

#include <utility>

namespace {

// A client's set_freq reads the encoder's answer as the rig-control path reads every line: its first 255
// characters.
constexpr qsizetype kMaxStatusReplyLength = 255;

} // namespace

RigService::RigService(const Parts &parts, QObject *parent)
    : QObject(parent), m_radio(parts.radio), m_connection(parts.connection), m_exchanges(parts.exchanges),
      m_status(parts.status), m_lines(parts.lines), m_errors(parts.errors), m_config(parts.config),
      m_allowed(parts.allowed)
{
    m_server.setObjectName(QStringLiteral("rigServer"));
    connect(&m_server, &RigServer::clientAccepted, this, [this] { clientAccepted(); });
    connect(&m_server, &RigServer::clientDisconnected, this, [this] { clientDisconnected(); });
    connect(&m_server, &RigServer::errorOccurred, this, [this](const QString &text) { serverError(text); });
    connect(&m_server, &RigServer::clientsDropped, this, [this] { setClientCount(0); });
    connect(&m_server, &RigServer::listenFinished, this, [this](bool listening) { serverListenFinished(listening); });
    connect(&m_server, &RigServer::messageReceived, this,
            [this](QTcpSocket *c, const QByteArray &m) { answerClientMessage(m_server, c, m, *this); });
}

RigService::~RigService()
{
    // The server's own end drops its clients; nobody is left to be told.
    m_server.disconnect(this);
}

QString RigService::invalidAddressText()
{
    return tr("Invalid syntax, use address:port");
}

QString RigService::netErrorText(const QString &error)
{
    return tr("NET Error: %1").arg(error);
}

void RigService::start()
{
    // A failure shows through the error event; the encoder works on without the server. A host name is
    // looked up in the background: the result may come after Connect has finished.
    m_listenForConnect = true;
    m_server.listen();
}

void RigService::stop()
{
    // The count goes back with the clients (clientsDropped).
    m_server.disconnectAll();
}

void RigService::setClientCount(int count)
{
    m_radio.clientCount = count;
    emit clientCountChanged(count);
}

ListenStart RigService::listenAt(const QString &addressText)
{
    m_listenForAddress = false;
    const std::optional<ServerAddress> address = parseServerAddress(addressText);
    if (!address) {
        m_status.setText(invalidAddressText());
        return ListenStart::InvalidSyntax;
    }
    stop();
    m_server.setHost(address->host);
    // A port that is not a number leaves the server stopped, with the new host kept.
    if (!address->port) {
        m_status.setText(invalidAddressText());
        return ListenStart::InvalidPort;
    }
    m_listenForAddress = true;
    if (m_server.listen(address->host, *address->port))
        return ListenStart::Listening;
    if (m_server.isResolving())
        return ListenStart::Resolving;
    return ListenStart::Failed;
}

bool RigService::setAddressForThisRun(const QString &addressText)
{
    const std::optional<ServerAddress> address = parseServerAddress(addressText);
    if (!address || !address->port)
        return false;
    m_server.setHost(address->host);
    m_server.setPort(*address->port);
    return true;
}

QString RigService::addressText() const
{
    return m_server.host() + QLatin1Char(':') + QString::number(m_server.port());
}

bool RigService::addressAccepted()
{
    // A working address clears the complaint about an earlier attempt.
    const QString status = m_status.text();
    if (status == invalidAddressText() || status.startsWith(netErrorText(QString())))
        m_status.setText(QString());
    return m_config.save();
}

void RigService::serverListenFinished(bool listening)
{
    const bool forConnect = std::exchange(m_listenForConnect, false);
    const bool forAddress = std::exchange(m_listenForAddress, false);
    if (listening) {
        // The combined text of a connection whose server had failed gives way to the identity alone.
        if (!m_listenError.isEmpty() && m_status.text() == connectedText())
            m_status.setText(m_connection.identityText());
        m_listenError.clear();
        emit serverErrorChanged(QString());
    } else {
        m_listenError = m_server.lastError();
        emit serverErrorChanged(netErrorText(m_listenError));
        // A lookup that failed after Connect had shown the identity keeps both in view.
        if (forConnect && m_radio.connected)
            m_status.setText(connectedText());
    }
    if (forAddress) {
        // A save that failed ends it here; the error report has told why.
        if (listening && !addressAccepted())
            return;
        emit addressListenFinished(listening);
    }
}

void RigService::clientAccepted()
{
    if (m_radio.connected) {
        setClientCount(m_radio.clientCount + 1);
    } else {
        // Clients are served only while the encoder is connected; the server listens again only when the
        // connection sequence or the address dialog says so.
        stop();
    }
}

void RigService::clientDisconnected()
{
    const int count = m_radio.clientCount;
    if (count > 0)
        setClientCount(count - 1);
}

void RigService::serverError(const QString &text)
{
    m_status.setText(netErrorText(text));
}

const RadioState &RigService::radio() const
{
    return m_radio;
}

RigResult RigService::setFrequency(int32_t hz, RigLaterResult answerLater)
{
    // Only an encoder that can take the frame is sent one; the state decides (RPRT -6 at once otherwise).
    if (!m_allowed(Request::ClientSetFrequency))
        return RigResult::IoError;
    // The client is answered when the exchange has completed; every other client is answered meanwhile. The
    // state keeps the frequency the encoder last confirmed until it confirms the new one.
    m_connection.request(EncoderRequests::tune(hz), this,
                         [this, answerLater = std::move(answerLater)](const ExchangeOutcome &outcome) {
                             frequencySet(outcome, answerLater);
                         });
    return RigResult::Pending;
}

void RigService::setStatusText(const QString &text)
{
    m_status.setText(text);
}

void RigService::setLockMode(int32_t mode)
{
    m_radio.lockMode = mode;
}

QString RigService::connectedText() const
{
    const QString identity = m_connection.identityText();
    if (m_listenError.isEmpty())
        return identity;
    return tr("%1; NET Error: %2").arg(identity, m_listenError);
}

void RigService::frequencySet(const ExchangeOutcome &outcome, const RigLaterResult &answered)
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
    const StatusParse parse =
        m_exchanges.take(outcome.reply.left(kMaxStatusReplyLength), StatusIntake::ClientFrequency);
    RigResult result = RigResult::Ok;
    if (!parse.ok() || !(parse.applied & StatusField::VfoFrequency))
        result = RigResult::ProtocolError;
    // A malformed reply leaves the line as it was, as for any handler that meets one.
    if (parse.ok())
        m_lines.showVfo(m_radio.vfoFrequency);
    // The client hears first; the error then goes to the operator's report.
    answered(result);
    if (!parse.ok())
        m_errors.report(parse.error);
}
