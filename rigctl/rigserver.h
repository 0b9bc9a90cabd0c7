// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// RigServer: the TCP server that rig-control clients connect to. It runs on the GUI thread, cuts what each
// client sends into messages and sends the answers; what a message means and who may stay connected is the
// encoder session's decision.
//
// A client's messages are delivered in the order sent, at most kMessagesPerTurn of them in one turn of the
// event loop, so that a client that sends much at once does not keep the others waiting. While a client is
// held (its answer waits for the encoder) nothing of what it sends is taken: the bytes wait in the socket's
// bounded buffer and then in the system, which slows the client itself down. A client that ends its sending
// side gets every answer it is owed before the server closes the connection.

#include "allowlist.h"
#include "serveraddress.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class RigServer : public QObject {
    Q_OBJECT
public:
    // A client that sends but never reads may have at most this much of its replies waiting unsent.
    static constexpr qint64 kMaxUnsentBytes = 64 * 1024;
    // What a client has sent and the server has not taken yet waits in our memory up to this much, the rest
    // in the system.
    static constexpr qint64 kMaxUnreadBytes = 64 * 1024;
    static constexpr int kMaxMessageLength = 255;
    // Messages of one client delivered in one turn of the event loop; its next ones follow at the next turn.
    static constexpr int kMessagesPerTurn = 64;
    // An unterminated line becomes a message once the client has been silent this long.
    static constexpr int kTailDelayMs = 100;
    // A gracefully closed connection whose replies cannot be delivered is aborted after this long.
    static constexpr int kCloseTimeoutMs = 2000;
    // Clients served at once; a further one is closed as soon as it is accepted, so that a server open to
    // the network cannot be made to use up the process's descriptors.
    static constexpr int kMaxClients = 64;
    // After an accept failed (no descriptor left), accepting pauses this long before it is tried again.
    static constexpr int kAcceptRetryMs = 1000;
    // The port the server listens on until the operator chooses another.
    static constexpr quint16 kDefaultPort = 4538;

    explicit RigServer(QObject *parent = nullptr);
    ~RigServer() override;

    QString host() const { return m_host; }
    void setHost(const QString &host) { m_host = host; }
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }

    // Closes an earlier listening socket and all its clients, then listens on host and port (which become the
    // server's settings). The host is a dotted IPv4 address or a name resolved to one; "0.0.0.0" means all
    // interfaces; port 0 lets the system choose (see serverPort). A name is looked up in the background
    // (isResolving) and the listen follows when the answer comes. Every attempt ends with listenFinished,
    // after errorOccurred on failure. True when the server listens on return.
    bool listen(const QString &host, quint16 port);
    // The same with the current settings.
    bool listen();
    bool isListening() const { return m_server.isListening(); }
    // A host name's lookup for a listen is under way.
    bool isResolving() const { return m_lookupId >= 0; }
    // Why the last listen failed; empty when it succeeded.
    QString lastError() const { return m_lastError; }
    // How long an unterminated line waits for more bytes before it becomes a message; kTailDelayMs unless a
    // test needs pieces of a line to stay together however slowly they come.
    void setTailDelay(int ms) { m_tailDelayMs = ms; }
    // The port actually listened on, 0 when not listening.
    quint16 serverPort() const { return m_server.serverPort(); }
    // The address actually listened on; null when not listening.
    QHostAddress serverAddress() const { return m_server.serverAddress(); }

    // Who may connect: a peer whose IPv4 address (an IPv4-mapped IPv6 one counts as its IPv4 address) is on no
    // subnet of the list is closed as soon as it is accepted, before a byte of it is read and before the
    // client limit or clientAccepted: it is not a client, and peerRefused tells it.
    void setAllowList(std::vector<Ipv4Subnet> subnets) { m_allowList = std::move(subnets); }
    const std::vector<Ipv4Subnet> &allowList() const { return m_allowList; }

    // Closes every client connection and the listening socket at once and ends a lookup under way;
    // clientDisconnected is not emitted for them, clientsDropped is. May be called from inside the server's
    // own signals.
    void disconnectAll();
    int clientCount() const { return static_cast<int>(m_connections.size()); }

    // Queues bytes for the client. When more than kMaxUnsentBytes would then wait unsent, the bytes are dropped
    // and errorOccurred says so.
    void sendReply(QTcpSocket *client, const QByteArray &bytes);
    // After the current signal: what is queued is sent, the connection is closed and clientDisconnected
    // follows; a connection that cannot deliver within kCloseTimeoutMs is aborted. Nothing more that the client
    // sends becomes a message.
    void closeGracefully(QTcpSocket *client);
    // While the answer to a client's message follows later: none of its messages is delivered, nothing it
    // sends is taken, and the end of its sending side is not acted on, until resumeClient.
    void holdClient(QTcpSocket *client);
    // Ends the hold; the client's waiting messages are delivered from the event loop, never before this
    // returns, so that a chain of answers that each come at once cannot nest.
    void resumeClient(QTcpSocket *client);

signals:
    void clientAccepted(QTcpSocket *client);
    // A connection ended: the client closed it, it failed, or a graceful close finished.
    void clientDisconnected(QTcpSocket *client);
    // One line of a client, without its LF and cut to kMaxMessageLength characters; also an unterminated line
    // once the client has been silent for the tail delay or has ended its sending side. A client's messages
    // come in the order sent.
    void messageReceived(QTcpSocket *client, const QByteArray &message);
    // The failed operation and, where the system gave an error number, " [n]: " and its description.
    void errorOccurred(const QString &text);
    // The server closed every connection itself (disconnectAll, also through listen).
    void clientsDropped();
    // A listen ended: listening or not.
    void listenFinished(bool listening);
    // A peer not on the allow-list was closed; its address as text, empty for a peer that had already reset
    // its connection when it was accepted.
    void peerRefused(const QString &peer);

private:
    struct Connection;
    // Who reads what a client sends. Qt's socket closes the connection as soon as it reads the end of the
    // client's sending side, so it reads only when nothing would be lost by that.
    enum class Gate {
        // Qt reads as the bytes come.
        Open,
        // Qt does not read; the server looks at the descriptor itself and tells bytes from the end.
        Watched,
        // Nothing is read: the client is held, or its lines wait for their turn.
        Shut,
    };

    bool fail(const QString &operation, int error);
    bool failListen(const QString &text);
    bool listenOn(const QHostAddress &address);
    void hostLookedUp(const QHostInfo &info);
    void dropAll(bool notify);
    void acceptFailed();
    void acceptClients();
    // Delivers the client's waiting messages, up to kMessagesPerTurn; tailDue when its unterminated line has
    // waited out the tail delay.
    void serveClient(QTcpSocket *client, bool tailDue);
    // After a turn: who reads next, and whether another turn, the tail delay or the close follows.
    void settle(QTcpSocket *client, Connection &connection);
    void setGate(QTcpSocket *client, Connection &connection, Gate gate);
    void watchedClientReadable(QTcpSocket *client);
    void forgetClient(QTcpSocket *client);
    void reportSocketError(QTcpSocket *client);

    QTcpServer m_server;
    QString m_host = QStringLiteral("127.0.0.1");
    quint16 m_port = kDefaultPort;
    int m_tailDelayMs = kTailDelayMs;
    int m_lookupId = -1;
    QString m_lastError;
    // An accept failure is told once, until a client is accepted again.
    bool m_acceptFailing = false;
    std::vector<Ipv4Subnet> m_allowList = readAllowList(defaultAllowListText()).subnets;
    QTimer m_acceptRetry;
    std::unordered_map<QTcpSocket *, std::shared_ptr<Connection>> m_connections;
};

// Whether the allow-list lets this peer in: its IPv4 address, or the IPv4 address inside an IPv4-mapped IPv6
// one (::ffff:a.b.c.d), is on one of the subnets. Any other IPv6 peer is refused.
bool peerAllowed(const std::vector<Ipv4Subnet> &allowList, const QHostAddress &peer);
// A server listening on this host is reached from this machine only: a loopback address (127.0.0.0/8, ::1)
// or the name "localhost". Any other address or name opens it to the network.
bool hostIsLoopback(const QString &host);
// "Rig control open to the network on <address>:<port>" while the server listens on anything but a loopback
// address; empty otherwise.
QString networkExposureText(const QHostAddress &listening, quint16 port);

// How the server cuts a client's bytes into messages: takes the bytes of data from `from` up to the next LF
// into line, which keeps only its first RigServer::kMaxMessageLength characters, and returns where the rest
// of data begins (data.size() when no LF came). complete tells whether a LF ended the line, which is then a
// whole message.
qsizetype takeMessageBytes(QByteArray &line, QByteArrayView data, qsizetype from, bool &complete);
