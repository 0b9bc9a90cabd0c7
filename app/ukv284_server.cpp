// The rig-control server as the window runs it: who may stay connected, the indicator, the status line,
// and the rig that the clients see.
#include "encoderprotocol.h"
#include "netindicator.h"
#include "rigserver.h"
#include "ukv284.h"
#include "utcp.h"

#include <QTcpSocket>

#include <utility>

void TFKV284::StartServer()
{
    // A failure shows through the error event; the encoder works on without the server. A host name is
    // looked up in the background: the result may come after Connect has finished.
    m_listenForConnect = true;
    KV284Server->listen();
}

void TFKV284::StopServer()
{
    // The count and the indicator go back with the clients (serverClientsDropped).
    KV284Server->disconnectAll();
}

void TFKV284::serverClientsDropped()
{
    m_radio.ClientCount = 0;
    SHNETW->hide();
}

void TFKV284::serverListenFinished(bool listening)
{
    const bool forConnect = std::exchange(m_listenForConnect, false);
    if (listening) {
        // The combined text of a connection whose server had failed gives way to the identity alone.
        if (!m_listenError.isEmpty() && statusText() == connectedStatusText())
            setStatusText(QString::fromUtf8(m_radio.EncoderId));
        m_listenError.clear();
        SHNETW->setToolTip(QString());
        return;
    }
    m_listenError = KV284Server->lastError();
    SHNETW->setToolTip(QStringLiteral("NET Error: ") + m_listenError);
    // A lookup that failed after Connect had shown the identity keeps both in view.
    if (forConnect && m_radio.Connected)
        setStatusText(connectedStatusText());
}

QString TFKV284::connectedStatusText() const
{
    const QString identity = QString::fromUtf8(m_radio.EncoderId);
    if (m_listenError.isEmpty())
        return identity;
    return identity + QStringLiteral("; NET Error: ") + m_listenError;
}

void TFKV284::KV284ServerAccept(QTcpSocket *)
{
    if (m_radio.Connected) {
        ++m_radio.ClientCount;
        SHNETW->show();
    } else {
        // Clients are served only while the encoder is connected; the server listens again only when the
        // connection sequence or the address dialog says so.
        StopServer();
    }
}

void TFKV284::KV284ServerDisconnect(QTcpSocket *)
{
    if (m_radio.ClientCount > 0)
        --m_radio.ClientCount;
    if (m_radio.ClientCount == 0)
        SHNETW->hide();
}

void TFKV284::KV284ServerError(const QString &text)
{
    setStatusText(QStringLiteral("NET Error: ") + text);
}

void TFKV284::KV284ServerReceive(QTcpSocket *client, const QByteArray &message)
{
    // Whatever the encoder does, the client gets its answer first; an error that ended the command then
    // goes to the operator's error report as before.
    m_deferredError = nullptr;
    RigAnswer answer;
    try {
        answer = answerRigCommand(message, *this);
    } catch (...) {
        answer = {};
        answer.lines << reportLine(RigResult::InternalError);
        m_deferredError = std::current_exception();
    }
    sendAnswer(*KV284Server, client, answer);
    if (m_deferredError)
        std::rethrow_exception(std::exchange(m_deferredError, nullptr));
}

RigResult TFKV284::setFrequency(int32_t hz)
{
    m_radio.VfoFrequency = hz;
    const bool written = SendCommand("F", QByteArray::number(hz));
    const QByteArray reply = GetReply();
    StatusFields applied;
    try {
        applied = ParseReply(reply.left(255));
    } catch (...) {
        // The line is not redrawn, as for any handler that meets a malformed reply.
        m_deferredError = std::current_exception();
        return written ? RigResult::ProtocolError : RigResult::IoError;
    }
    DisplayFrequency(m_radio.VfoFrequency);
    // Loggers must learn when the rig did not follow.
    if (!written)
        return RigResult::IoError;
    if (reply.isEmpty())
        return RigResult::Timeout;
    return applied & StatusField::VfoFrequency ? RigResult::Ok : RigResult::ProtocolError;
}

void TFKV284::MTCPClick()
{
    FTCP->show();
    FTCP->raise();
    FTCP->activateWindow();
}
