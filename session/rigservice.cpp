// SPDX-License-Identifier: GPL-3.0-or-later
// The rig-control server as the session runs it: who may stay connected, the count of clients, the status
// line, and the rig that the clients see.
#include "rigservice.h"

#include "radiostate.h"

#include <utility>

RigService::RigService(RigServiceHost &host, QObject *parent) : QObject(parent), m_host(host)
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
    m_host.radioState().clientCount = count;
    emit clientCountChanged(count);
}

ListenStart RigService::listenAt(const QString &host, const QString &portText)
{
    m_listenForAddress = false;
    stop();
    m_server.setHost(host);
    bool ok = false;
    const int32_t value = portText.toInt(&ok);
    if (!ok) {
        m_host.setStatusText(invalidAddressText());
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

bool RigService::addressAccepted()
{
    // A working address clears the complaint about an earlier attempt.
    const QString status = m_host.statusText();
    if (status == invalidAddressText() || status.startsWith(netErrorText(QString())))
        m_host.setStatusText(QString());
    return m_host.saveConfig();
}

void RigService::serverListenFinished(bool listening)
{
    const bool forConnect = std::exchange(m_listenForConnect, false);
    const bool forAddress = std::exchange(m_listenForAddress, false);
    if (listening) {
        // The combined text of a connection whose server had failed gives way to the identity alone.
        if (!m_listenError.isEmpty() && m_host.statusText() == m_host.connectedStatusText())
            m_host.setStatusText(m_host.identityText());
        m_listenError.clear();
        emit serverErrorChanged(QString());
    } else {
        m_listenError = m_server.lastError();
        emit serverErrorChanged(netErrorText(m_listenError));
        // A lookup that failed after Connect had shown the identity keeps both in view.
        if (forConnect && m_host.radioState().connected)
            m_host.setStatusText(m_host.connectedStatusText());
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
    const RadioState &radio = m_host.radioState();
    if (radio.connected) {
        setClientCount(radio.clientCount + 1);
    } else {
        // Clients are served only while the encoder is connected; the server listens again only when the
        // connection sequence or the address dialog says so.
        stop();
    }
}

void RigService::clientDisconnected()
{
    const int count = m_host.radioState().clientCount;
    if (count > 0)
        setClientCount(count - 1);
}

void RigService::serverError(const QString &text)
{
    m_host.setStatusText(netErrorText(text));
}

const RadioState &RigService::radio() const
{
    return m_host.radioState();
}

RigResult RigService::setFrequency(int32_t hz, RigLaterResult answerLater)
{
    // An unplugged encoder cannot follow: the client hears so at once.
    if (m_host.encoderAway())
        return RigResult::IoError;
    // The client is answered when the exchange has completed; every other client is answered meanwhile.
    m_host.tuneForClient(hz, std::move(answerLater));
    return RigResult::Pending;
}

void RigService::setStatusText(const QString &text)
{
    m_host.setStatusText(text);
}

void RigService::setLockMode(int32_t mode)
{
    m_host.radioState().lockMode = mode;
}
