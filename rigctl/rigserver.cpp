// SPDX-License-Identifier: GPL-3.0-or-later
#include "rigserver.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// What one look into a client's read buffer takes at most.
constexpr qint64 kPeekBytes = 4096;

} // namespace

struct RigServer::Connection {
    QString peer;
    // The line being received, at most kMaxMessageLength bytes.
    QByteArray line;
    // The timers and the watch are children of the socket: they may fire into a release and must outlive it.
    QTimer *tail = nullptr;
    QTimer *closeTimer = nullptr;
    // The next turn of a client whose messages were not all delivered in one.
    QTimer *turn = nullptr;
    // Tells of bytes or of the end of the client's sending side while the gate is Watched.
    QSocketNotifier *watch = nullptr;
    // Bytes at the start of the socket's read buffer that were taken already. The last byte taken stays there,
    // so that the buffer is never empty once the client has sent something: only then can Qt be kept from
    // reading (setGate).
    qint64 taken = 0;
    Gate gate = Gate::Open;
    bool reading = false;
    bool held = false;
    // The client has ended its sending side: once it has every answer, the connection is closed.
    bool inputEnded = false;
    bool closing = false;
    bool gone = false;
};

RigServer::RigServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &RigServer::acceptClients);
    connect(&m_server, &QTcpServer::acceptError, this, &RigServer::acceptFailed);
    m_acceptRetry.setSingleShot(true);
    m_acceptRetry.setInterval(kAcceptRetryMs);
    connect(&m_acceptRetry, &QTimer::timeout, this, [this] {
        if (m_server.isListening())
            m_server.resumeAccepting();
    });
}

RigServer::~RigServer()
{
    dropAll(false);
}

bool RigServer::fail(const QString &operation, int error)
{
    return failListen(
        QStringLiteral("%1 [%2]: %3").arg(operation).arg(error).arg(QString::fromLocal8Bit(std::strerror(error))));
}

bool RigServer::failListen(const QString &text)
{
    m_lastError = text;
    emit errorOccurred(text);
    emit listenFinished(false);
    return false;
}

bool RigServer::listen()
{
    return listen(m_host, m_port);
}

bool RigServer::listen(const QString &host, quint16 port)
{
    disconnectAll();
    m_host = host;
    m_port = port;
    const QHostAddress address(host);
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return listenOn(address);
    // A slow resolver must not hold the window, the poll and the clients: the listen follows the answer.
    m_lookupId = QHostInfo::lookupHost(host, this, &RigServer::hostLookedUp);
    return false;
}

void RigServer::hostLookedUp(const QHostInfo &info)
{
    // The answer to a lookup that a later listen or disconnectAll replaced is no longer wanted.
    if (info.lookupId() != m_lookupId)
        return;
    m_lookupId = -1;
    const QList<QHostAddress> addresses = info.addresses();
    const auto ipv4 = std::find_if(addresses.begin(), addresses.end(), [](const QHostAddress &candidate) {
        return candidate.protocol() == QAbstractSocket::IPv4Protocol;
    });
    if (ipv4 == addresses.end()) {
        const QString reason = info.error() == QHostInfo::NoError ? tr("no IPv4 address") : info.errorString();
        failListen(tr("Resolve host name %1: %2").arg(m_host, reason));
        return;
    }
    listenOn(*ipv4);
}

bool RigServer::listenOn(const QHostAddress &address)
{
    const quint16 port = m_port;
    // The socket is made here rather than by QTcpServer::listen, which keeps the system's error number to
    // itself; the operator's text carries it.
    const QString where = address.toString() + QLatin1Char(':') + QString::number(port);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(tr("Create socket for %1").arg(where), errno);
    const auto failed = [&](const QString &operation) {
        const int error = errno;
        ::close(fd);
        return fail(operation, error);
    };
    // A restarted server must not wait for the connections of the previous one to leave TIME_WAIT.
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0)
        return failed(tr("Set address reuse on %1").arg(where));
    sockaddr_in name{};
    name.sin_family = AF_INET;
    name.sin_port = htons(port);
    name.sin_addr.s_addr = htonl(address.toIPv4Address());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&name), sizeof name) < 0)
        return failed(tr("Bind to %1").arg(where));
    if (::listen(fd, SOMAXCONN) < 0)
        return failed(tr("Listen on %1").arg(where));
    if (!m_server.setSocketDescriptor(fd)) {
        ::close(fd);
        return failListen(tr("Accept on %1: %2").arg(where, m_server.errorString()));
    }
    m_lastError.clear();
    m_acceptFailing = false;
    emit listenFinished(true);
    return true;
}

void RigServer::disconnectAll()
{
    dropAll(true);
}

void RigServer::dropAll(bool notify)
{
    m_server.close();
    m_lookupId = -1;
    m_acceptRetry.stop();
    const auto connections = std::exchange(m_connections, {});
    for (const auto &[client, connection] : connections) {
        connection->gone = true;
        connection->tail->stop();
        connection->closeTimer->stop();
        connection->turn->stop();
        connection->watch->setEnabled(false);
        client->disconnect(this);
        client->abort();
        client->deleteLater();
    }
    if (notify)
        emit clientsDropped();
}

void RigServer::acceptFailed()
{
    // Qt stops accepting after a failed accept; the waiting clients are taken once descriptors are free
    // again.
    m_acceptRetry.start();
    if (std::exchange(m_acceptFailing, true))
        return;
    emit errorOccurred(
        tr("Accept on %1:%2: %3")
            .arg(m_server.serverAddress().toString(), QString::number(m_server.serverPort()), m_server.errorString()));
}

void RigServer::acceptClients()
{
    // A handler of clientAccepted may stop the server; the connections still pending then go with it.
    while (m_server.isListening() && m_server.hasPendingConnections()) {
        QTcpSocket *client = m_server.nextPendingConnection();
        m_acceptFailing = false;
        // The allow-list comes before everything else: a refused peer is never read, never counted.
        // A peer whose address cannot be read any more has already reset its connection: it cannot be
        // checked, so it is closed too, as a peer without an address.
        if (!peerAllowed(m_allowList, client->peerAddress())) {
            const QString address = client->peerAddress().toString();
            client->abort();
            client->deleteLater();
            emit peerRefused(address);
            continue;
        }
        if (m_connections.size() >= size_t(kMaxClients)) {
            client->abort();
            client->deleteLater();
            continue;
        }
        // Answers of several lines must not wait for the acknowledgement of the first segment.
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        client->setReadBufferSize(kMaxUnreadBytes);

        auto connection = std::make_shared<Connection>();
        connection->peer = client->peerAddress().toString() + QLatin1Char(':') + QString::number(client->peerPort());
        connection->tail = new QTimer(client);
        connection->tail->setSingleShot(true);
        // A coarse timer may fire early; the silence must really have lasted.
        connection->tail->setTimerType(Qt::PreciseTimer);
        connect(connection->tail, &QTimer::timeout, this, [this, client] { serveClient(client, true); });
        connection->closeTimer = new QTimer(client);
        connection->closeTimer->setSingleShot(true);
        connection->closeTimer->setInterval(kCloseTimeoutMs);
        connect(connection->closeTimer, &QTimer::timeout, this, [this, client] {
            client->abort();
            forgetClient(client);
        });
        connection->turn = new QTimer(client);
        connection->turn->setSingleShot(true);
        connection->turn->setInterval(0);
        connect(connection->turn, &QTimer::timeout, this, [this, client] { serveClient(client, false); });
        // Made without a descriptor, so that it starts disabled: Qt's own reading watches the descriptor now.
        connection->watch = new QSocketNotifier(QSocketNotifier::Read, client);
        connection->watch->setSocket(client->socketDescriptor());
        connect(connection->watch, &QSocketNotifier::activated, this,
                [this, client] { watchedClientReadable(client); });

        connect(client, &QTcpSocket::readyRead, this, [this, client] { serveClient(client, false); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] { forgetClient(client); });
        connect(client, &QTcpSocket::errorOccurred, this, [this, client] { reportSocketError(client); });
        m_connections.emplace(client, std::move(connection));
        emit clientAccepted(client);
    }
}

void RigServer::serveClient(QTcpSocket *client, bool tailDue)
{
    const auto found = m_connections.find(client);
    if (found == m_connections.end())
        return;
    const std::shared_ptr<Connection> connection = found->second;
    // A message handler that lets events through must not get the same client's next message before it has
    // finished; the outer call reads on afterwards, in order. A held or closing client gets none.
    if (connection->reading || connection->held || connection->closing)
        return;
    connection->reading = true;
    connection->tail->stop();
    connection->turn->stop();
    // Looking into the buffer may turn Qt's reading on: the two must never watch the descriptor together.
    connection->watch->setEnabled(false);

    const QPointer<QTcpSocket> alive(client);
    const auto open = [&] { return alive && !connection->gone; };
    int turnLeft = kMessagesPerTurn;
    const auto deliverable = [&] { return open() && !connection->closing && !connection->held && turnLeft > 0; };
    const auto deliver = [&] {
        --turnLeft;
        emit messageReceived(client, std::exchange(connection->line, {}));
    };
    if (tailDue && !connection->line.isEmpty())
        deliver();
    while (deliverable()) {
        // No more than the buffer holds: asking for more would make Qt look for bytes beyond it.
        const QByteArray bytes = client->peek(std::min(client->bytesAvailable(), connection->taken + kPeekBytes));
        if (bytes.size() <= connection->taken)
            break;
        const QByteArrayView fresh = QByteArrayView(bytes).sliced(connection->taken);
        qsizetype from = 0;
        while (from < fresh.size() && deliverable()) {
            bool complete = false;
            from = takeMessageBytes(connection->line, fresh, from, complete);
            if (complete)
                deliver();
        }
        if (!open())
            return;
        client->skip(connection->taken + from - 1);
        connection->taken = 1;
    }
    // After the end of the client's sending side nothing can follow: its unterminated line is complete.
    if (connection->inputEnded && !connection->line.isEmpty() && deliverable())
        deliver();
    if (!open())
        return;
    // The turn's answers, in one write where the system takes them; a failure ends the connection here.
    client->flush();
    if (!open())
        return;
    connection->reading = false;
    settle(client, *connection);
}

void RigServer::settle(QTcpSocket *client, Connection &connection)
{
    if (connection.closing || connection.held) {
        setGate(client, connection, Gate::Shut);
        return;
    }
    if (client->bytesAvailable() > connection.taken || (connection.inputEnded && !connection.line.isEmpty())) {
        // The other clients' events come first.
        setGate(client, connection, Gate::Shut);
        connection.turn->start();
        return;
    }
    if (connection.inputEnded) {
        closeGracefully(client);
        return;
    }
    if (!connection.line.isEmpty())
        connection.tail->start(m_tailDelayMs);
    // A line begun or answers still unsent would be lost if Qt read the end of the client's sending side.
    const bool owed = !connection.line.isEmpty() || client->bytesToWrite() > 0;
    setGate(client, connection, owed ? Gate::Watched : Gate::Open);
}

void RigServer::setGate(QTcpSocket *client, Connection &connection, Gate gate)
{
    connection.watch->setEnabled(false);
    const qint64 buffered = client->bytesAvailable();
    // Before the client has sent anything nothing can be held back, and nothing is owed either.
    if (gate == Gate::Open || buffered == 0) {
        connection.gate = Gate::Open;
        client->setReadBufferSize(kMaxUnreadBytes);
        return;
    }
    connection.gate = gate;
    // Qt reads from the descriptor only into a buffer with room left. It turns its reading on or off only
    // when the limit changes, and looking into the buffer may have turned it on: the limit goes past what
    // the buffer holds first.
    client->setReadBufferSize(buffered + 1);
    client->setReadBufferSize(buffered);
    if (gate == Gate::Watched)
        connection.watch->setEnabled(true);
}

void RigServer::watchedClientReadable(QTcpSocket *client)
{
    const auto found = m_connections.find(client);
    if (found == m_connections.end())
        return;
    Connection &connection = *found->second;
    char byte = 0;
    const ssize_t peeked = ::recv(int(client->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (peeked == 0) {
        connection.inputEnded = true;
        serveClient(client, false);
        return;
    }
    // Bytes, or a failure that Qt tells when it reads.
    setGate(client, connection, Gate::Open);
}

void RigServer::forgetClient(QTcpSocket *client)
{
    const auto found = m_connections.find(client);
    if (found == m_connections.end())
        return;
    const std::shared_ptr<Connection> connection = found->second;
    m_connections.erase(found);
    connection->gone = true;
    connection->tail->stop();
    connection->closeTimer->stop();
    connection->turn->stop();
    connection->watch->setEnabled(false);
    client->disconnect(this);
    client->deleteLater();
    // The descriptor is free again: clients that waited for one need not wait for the retry.
    if (m_acceptRetry.isActive()) {
        m_acceptRetry.stop();
        m_server.resumeAccepting();
    }
    emit clientDisconnected(client);
}

void RigServer::reportSocketError(QTcpSocket *client)
{
    // A client that closes its end is no failure; its disconnect follows.
    if (client->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    const auto found = m_connections.find(client);
    const QString peer = found == m_connections.end() ? QString() : found->second->peer;
    emit errorOccurred(tr("Connection with %1: %2").arg(peer, client->errorString()));
}

void RigServer::sendReply(QTcpSocket *client, const QByteArray &bytes)
{
    const auto found = m_connections.find(client);
    if (found == m_connections.end())
        return;
    Connection &connection = *found->second;
    // Only what the system cannot take yet counts against the cap, the answers of the turn under way too.
    if (client->bytesToWrite() + bytes.size() > kMaxUnsentBytes)
        client->flush();
    const qint64 waiting = client->bytesToWrite();
    if (waiting + bytes.size() > kMaxUnsentBytes) {
        emit errorOccurred(tr("Send to %1: %2 bytes of replies wait unsent, reply dropped")
                               .arg(connection.peer, QString::number(waiting)));
        return;
    }
    if (client->write(bytes) < 0) {
        emit errorOccurred(tr("Send to %1: %2").arg(connection.peer, client->errorString()));
        return;
    }
    // The answers of one turn go to the system together when it ends.
    if (connection.reading)
        return;
    // Now, not when the event loop next finds the socket writable: a redraw queued by the same message
    // would otherwise come first and delay the answer.
    client->flush();
    // What waits unsent would be lost if Qt read the end of the client's sending side meanwhile.
    if (connection.gate == Gate::Open && client->bytesToWrite() > 0)
        setGate(client, connection, Gate::Watched);
}

void RigServer::closeGracefully(QTcpSocket *client)
{
    const auto found = m_connections.find(client);
    if (found == m_connections.end() || found->second->closing)
        return;
    Connection &connection = *found->second;
    connection.closing = true;
    connection.tail->stop();
    connection.turn->stop();
    connection.line.clear();
    connection.closeTimer->start();
    if (!connection.reading)
        setGate(client, connection, Gate::Shut);
    // Qt sends what is queued, then closes; the release follows after the signal that asked for the close.
    QTimer::singleShot(0, client, [client] { client->disconnectFromHost(); });
}

void RigServer::holdClient(QTcpSocket *client)
{
    const auto found = m_connections.find(client);
    if (found == m_connections.end() || found->second->closing)
        return;
    Connection &connection = *found->second;
    connection.held = true;
    connection.tail->stop();
    connection.turn->stop();
    // Within a turn the gate is set when the turn ends.
    if (!connection.reading)
        setGate(client, connection, Gate::Shut);
}

void RigServer::resumeClient(QTcpSocket *client)
{
    const auto found = m_connections.find(client);
    if (found == m_connections.end() || !found->second->held)
        return;
    found->second->held = false;
    found->second->turn->start();
}

qsizetype takeMessageBytes(QByteArray &line, QByteArrayView data, qsizetype from, bool &complete)
{
    const qsizetype lf = data.indexOf('\n', from);
    const qsizetype end = lf < 0 ? data.size() : lf;
    // Of a long line only the first kMaxMessageLength characters count; the rest of it is dropped.
    line.append(data.data() + from, std::min<qsizetype>(end - from, RigServer::kMaxMessageLength - line.size()));
    complete = lf >= 0;
    return complete ? lf + 1 : data.size();
}

bool peerAllowed(const std::vector<Ipv4Subnet> &allowList, const QHostAddress &peer)
{
    bool ipv4 = false;
    const quint32 address = peer.toIPv4Address(&ipv4);
    return ipv4 && allowListAllows(allowList, address);
}

bool hostIsLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString networkExposureText(const QHostAddress &listening, quint16 port)
{
    if (listening.isNull() || listening.isLoopback())
        return {};
    return RigServer::tr("Rig control open to the network on %1:%2").arg(listening.toString()).arg(port);
}
