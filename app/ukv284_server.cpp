// The rig-control server as the window runs it: who may stay connected, the indicator, the status line,
// and the rig that the clients see.
#include "encoderprotocol.h"
#include "netindicator.h"
#include "rigserver.h"
#include "ukv284.h"
#include "utcp.h"

#include <QTcpSocket>

void TFKV284::StartServer()
{
    // A failure shows through the error event; the encoder works on without the server.
    KV284Server->listen();
}

void TFKV284::StopServer()
{
    KV284Server->disconnectAll();
    m_radio.ClientCount = 0;
    SHNETW->hide();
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
    SendRemoteAnswer(*KV284Server, client, ParseRemoteCommand(message, *this));
}

int32_t TFKV284::setFrequency(int32_t hz)
{
    m_radio.VfoFrequency = hz;
    const bool written = SendCommand("F", QByteArray::number(hz));
    const QByteArray reply = GetReply();
    ParseReply(reply.left(255));
    DisplayFrequency(m_radio.VfoFrequency);
    // Loggers must learn when the rig did not follow.
    if (!written)
        return RemoteIoError;
    return reply.isEmpty() ? RemoteTimeout : RemoteOk;
}

void TFKV284::MTCPClick()
{
    FTCP->show();
    FTCP->raise();
    FTCP->activateWindow();
}
