// SPDX-License-Identifier: GPL-3.0-or-later
// The rig-control server with real sockets: listening, clients coming and going, messages cut from what the
// clients send, answers in order, the cap on unsent replies, graceful close, and Hamlib's own rigctl as a client.
#include "recordingrig.h"
#include "rigcommands.h"
#include "rigserver.h"
#include "serve.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kDeadline = 20000;
// A host name's lookup may wait for a resolver that does not answer.
constexpr int kLookupDeadline = 60000;

// A plain POSIX client, so that the test decides which bytes go out when, and whether anything is read.
class RawClient {
public:
    explicit RawClient(quint16 port, int receiveBuffer = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        // Every send leaves at once, as one segment.
        const int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~RawClient() { ::close(m_fd); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connected() const { return m_connected; }
    quint16 localPort() const
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        return ntohs(address.sin_port);
    }
    // Hands bytes to the system without waiting; returns how many it took.
    qsizetype send(const QByteArray &bytes)
    {
        const ssize_t sent = ::send(m_fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL);
        return sent < 0 ? 0 : sent;
    }
    // Sends all bytes, letting the server run while the system cannot take them.
    bool sendAll(QByteArray bytes)
    {
        return QTest::qWaitFor(
            [&] {
                bytes.remove(0, send(bytes));
                return bytes.isEmpty();
            },
            kDeadline);
    }
    // Bytes sent but not yet taken by the server's system.
    int unacknowledged() const
    {
        int count = 0;
        ::ioctl(m_fd, SIOCOUTQ, &count);
        return count;
    }
    // Waits, letting the server run, for count bytes; returns them (fewer when the deadline passed or the server
    // closed the connection).
    QByteArray receive(qsizetype count)
    {
        if (!QTest::qWaitFor(
                [&] {
                    pump();
                    return m_received.size() >= count || m_closed;
                },
                kDeadline))
            qWarning() << "timed out waiting for" << count << "bytes";
        const QByteArray bytes = m_received.left(count);
        m_received.remove(0, bytes.size());
        return bytes;
    }
    // Waits for the server to close the connection; true when it did and nothing more came.
    bool waitClosed() { return waitEnded() && m_received.isEmpty(); }
    // Waits for the server to close the connection, whatever came before.
    bool waitEnded()
    {
        return QTest::qWaitFor(
            [&] {
                pump();
                return m_closed;
            },
            kDeadline);
    }
    // Ends the sending side only: the server may still answer, as after `printf ... | nc -N`.
    void endSending() { ::shutdown(m_fd, SHUT_WR); }
    // Nothing has come and the connection is still open, as far as the system has seen so far.
    bool quiet()
    {
        pump();
        return m_received.isEmpty() && !m_closed;
    }
    // What has come so far, without waiting.
    QByteArray take()
    {
        pump();
        return std::exchange(m_received, {});
    }
    // Closes with a reset instead of the orderly end.
    void reset()
    {
        const linger hard{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(m_fd);
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    }

private:
    void pump()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                m_received.append(buffer, got);
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EINTR))
                m_closed = true;
            return;
        }
    }

    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
    QByteArray m_received;
};

// The server wired as the main window wires it: every message goes through answerRigCommand and its answer
// back to the client, the client held while its answer follows later.
class Served {
public:
    Served()
    {
        QObject::connect(&server, &RigServer::messageReceived, &server,
                         [this](QTcpSocket *client, const QByteArray &message) {
                             answerClientMessage(server, client, message, rig);
                         });
        QObject::connect(&server, &RigServer::clientAccepted, &server,
                         [this](QTcpSocket *client) { accepted << client; });
        QObject::connect(&server, &RigServer::clientDisconnected, &server,
                         [this](QTcpSocket *client) { disconnected << client; });
        QObject::connect(&server, &RigServer::errorOccurred, &server, [this](const QString &text) { errors << text; });
        QObject::connect(&server, &RigServer::listenFinished, &server,
                         [this](bool listening) { finished << listening; });
        QObject::connect(&server, &RigServer::clientsDropped, &server, [this] { ++dropped; });
        QObject::connect(&server, &RigServer::peerRefused, &server, [this](const QString &peer) { refused << peer; });
    }
    // Listens and waits for the end of the attempt, a host name's lookup included; true when listening.
    bool listenAndWait(const QString &host, quint16 port)
    {
        finished.clear();
        server.listen(host, port);
        if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, kLookupDeadline))
            return false;
        return finished == QList<bool>{true} && server.isListening();
    }
    // Listens on a port that the system picks; 0 when listening failed.
    quint16 start() { return server.listen(QStringLiteral("127.0.0.1"), 0) ? server.serverPort() : 0; }
    // The server's end of the client's connection, once accepted.
    QTcpSocket *serverSideOf(const RawClient &client)
    {
        QTcpSocket *found = nullptr;
        const bool seen = QTest::qWaitFor(
            [&] {
                for (QTcpSocket *socket : std::as_const(accepted))
                    if (!disconnected.contains(socket) && socket->peerPort() == client.localPort())
                        found = socket;
                return found != nullptr;
            },
            kDeadline);
        return seen ? found : nullptr;
    }

    RigServer server;
    RecordingRig rig;
    QList<QTcpSocket *> accepted;
    QList<QTcpSocket *> disconnected;
    QStringList errors;
    QStringList refused;
    QList<bool> finished;
    int dropped = 0;
};

QString systemText(const QString &operation, int error)
{
    return QStringLiteral("%1 [%2]: %3").arg(operation).arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
}

const QByteArray InitialFrequency = "12345600\n";

} // namespace

class TestRigServer : public QObject {
    Q_OBJECT
private slots:
    void restartsOnAPortWithAnOldConnection();
    void listensOn_data();
    void listensOn();
    void listenFailures_data();
    void listenFailures();
    void listenReplacesTheEarlierSocket();
    void severalClients();
    void stopsFromItsOwnSignals();
    void addressText_data();
    void addressText();
    void messageFraming_data();
    void messageFraming();
    void unterminatedCommandAnsweredAfterSilence();
    void lockModeSharedAcrossClients();
    void unsentRepliesAreCapped();
    void quitClosesTheConnection();
    void manyConnectionsOpenedAndDropped();
    void clientsBeyondTheCapAreClosed();
    void acceptFailuresAreToldOnce();
    void hostNameIsLookedUpInTheBackground();
    void heldClientWaitsForItsAnswer_data();
    void heldClientWaitsForItsAnswer();
    void pipelinedSetFreqAnsweredInOrder_data();
    void pipelinedSetFreqAnsweredInOrder();
    void othersAreAnsweredBetweenTurns_data();
    void othersAreAnsweredBetweenTurns();
    void hamlibRigctl();
};

void TestRigServer::restartsOnAPortWithAnOldConnection()
{
    Served served;
    QCOMPARE(served.server.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(served.server.port(), quint16(4538));
    QVERIFY(!served.server.isListening());

    const quint16 port = served.start();
    QVERIFY(port != 0);
    {
        RawClient client(port);
        QVERIFY(client.connected());
        QVERIFY(served.serverSideOf(client));
        // The server closes first, so its end of the connection lingers in the system (TIME_WAIT).
        served.server.disconnectAll();
        QVERIFY(client.waitClosed());
    }
    // Only address reuse lets the restarted server bind the port again at once.
    QVERIFY2(served.server.listen(QStringLiteral("127.0.0.1"), port), qPrintable(served.errors.join('\n')));
    QVERIFY(served.errors.isEmpty());
    RawClient again(port);
    QVERIFY(again.sendAll("f\n"));
    QCOMPARE(again.receive(InitialFrequency.size()), InitialFrequency);
}

void TestRigServer::listensOn_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("loopback address") << QStringLiteral("127.0.0.1");
    QTest::newRow("all interfaces") << QStringLiteral("0.0.0.0");
    QTest::newRow("host name") << QStringLiteral("localhost");
}

void TestRigServer::listensOn()
{
    QFETCH(QString, host);
    Served served;
    QVERIFY2(served.listenAndWait(host, 0), qPrintable(served.errors.join('\n')));
    QCOMPARE(served.server.host(), host);
    RawClient client(served.server.serverPort());
    QVERIFY(client.sendAll("\\get_freq\n"));
    QCOMPARE(client.receive(InitialFrequency.size()), InitialFrequency);
}

void TestRigServer::listenFailures_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("portTaken");
    // PORT stands for the port.
    QTest::addColumn<QString>("text");
    QTest::newRow("port in use") << QStringLiteral("127.0.0.1") << true
                                 << systemText(QStringLiteral("Bind to 127.0.0.1:PORT"), EADDRINUSE);
    QTest::newRow("address of another machine")
        << QStringLiteral("192.0.2.1") << false << systemText(QStringLiteral("Bind to 192.0.2.1:PORT"), EADDRNOTAVAIL);
    QTest::newRow("invalid host name") << QStringLiteral("bad host!") << false
                                       << QStringLiteral("Resolve host name bad host!: Invalid hostname");
    QTest::newRow("IPv6 only") << QStringLiteral("::1") << false
                               << QStringLiteral("Resolve host name ::1: no IPv4 address");
}

void TestRigServer::listenFailures()
{
    QFETCH(QString, host);
    QFETCH(bool, portTaken);
    QFETCH(QString, text);

    QTcpServer other;
    quint16 port = 4538;
    if (portTaken) {
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        port = other.serverPort();
    }
    Served served;
    QVERIFY(!served.listenAndWait(host, port));
    QCOMPARE(served.finished, QList<bool>{false});
    QVERIFY(!served.server.isListening());
    QCOMPARE(served.server.lastError(), served.errors.value(0));
    QCOMPARE(served.errors, QStringList{text.replace(QLatin1String("PORT"), QString::number(port))});
    QCOMPARE(served.server.host(), host);
    QCOMPARE(served.server.port(), port);
}

void TestRigServer::listenReplacesTheEarlierSocket()
{
    Served served;
    const quint16 first = served.start();
    QVERIFY(first != 0);
    RawClient old(first);
    QVERIFY(served.serverSideOf(old));

    const quint16 second = served.start();
    QVERIFY(second != 0 && second != first);
    QVERIFY(old.waitClosed());
    QCOMPARE(served.server.clientCount(), 0);
    // No disconnect is reported for them, one drop of them all is.
    QVERIFY(served.disconnected.isEmpty());
    QCOMPARE(served.dropped, 2);
    QVERIFY(!RawClient(first).connected());

    RawClient client(second);
    QVERIFY(client.sendAll("f\n"));
    QCOMPARE(client.receive(InitialFrequency.size()), InitialFrequency);
}

void TestRigServer::severalClients()
{
    Served served;
    const quint16 port = served.start();
    QVERIFY(port != 0);
    RawClient first(port);
    RawClient second(port);
    auto third = std::make_unique<RawClient>(port);
    QTRY_COMPARE_WITH_TIMEOUT(served.accepted.size(), 3, kDeadline);
    QCOMPARE(served.server.clientCount(), 3);

    // What one client sets, the others read.
    QVERIFY(second.sendAll("F 7074000\n"));
    QCOMPARE(second.receive(7), QByteArray("RPRT 0\n"));
    QVERIFY(first.sendAll("f\n"));
    QVERIFY(third->sendAll("f\n"));
    QCOMPARE(first.receive(8), QByteArray("7074000\n"));
    QCOMPARE(third->receive(8), QByteArray("7074000\n"));
    QCOMPARE(served.rig.frequencies, QList<int32_t>{7074000});

    QTcpSocket *thirdSide = served.serverSideOf(*third);
    third.reset();
    QTRY_COMPARE_WITH_TIMEOUT(served.disconnected, QList<QTcpSocket *>{thirdSide}, kDeadline);
    QCOMPARE(served.server.clientCount(), 2);
    QVERIFY(served.errors.isEmpty());

    served.server.disconnectAll();
    QVERIFY(first.waitClosed());
    QVERIFY(second.waitClosed());
    QCOMPARE(served.server.clientCount(), 0);
    QCOMPARE(served.disconnected.size(), 1);
    QVERIFY(!served.server.isListening());
    QVERIFY(!RawClient(port).connected());
}

void TestRigServer::stopsFromItsOwnSignals()
{
    // The main window refuses clients while the encoder is not connected, from inside the accept signal.
    {
        Served served;
        QObject::connect(&served.server, &RigServer::clientAccepted, &served.server,
                         [&served] { served.server.disconnectAll(); });
        const quint16 port = served.start();
        RawClient refused(port);
        QVERIFY(refused.sendAll("f\n"));
        QVERIFY(refused.waitClosed());
        QVERIFY(!served.server.isListening());
        QCOMPARE(served.server.clientCount(), 0);
        QVERIFY(!RawClient(port).connected());
    }
    // A message handler may stop the server too; the messages after it are not delivered.
    {
        Served served;
        QList<QByteArray> messages;
        QObject::connect(&served.server, &RigServer::messageReceived, &served.server,
                         [&](QTcpSocket *, const QByteArray &message) {
                             messages << message;
                             if (message == "stop")
                                 served.server.disconnectAll();
                         });
        const quint16 port = served.start();
        RawClient client(port);
        QVERIFY(client.sendAll("f\nstop\nf\n"));
        // The connections close at once: an answer still queued goes with them.
        QVERIFY(client.waitEnded());
        QCOMPARE(messages, (QList<QByteArray>{"f", "stop"}));
        QVERIFY(!served.server.isListening());
    }
}

void TestRigServer::addressText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port"); // -1: not a number
    QTest::newRow("loopback") << "127.0.0.1:4538" << true << "127.0.0.1" << 4538;
    QTest::newRow("a name") << "localhost:7000" << true << "localhost" << 7000;
    QTest::newRow("a third field is ignored") << "127.0.0.1:4538:9" << true << "127.0.0.1" << 4538;
    QTest::newRow("the low 16 bits") << "127.0.0.1:70000" << true << "127.0.0.1" << 4464;
    QTest::newRow("minus one") << "127.0.0.1:-1" << true << "127.0.0.1" << 65535;
    QTest::newRow("port not a number") << "127.0.0.1:abc" << true << "127.0.0.1" << -1;
    QTest::newRow("no port") << "127.0.0.1" << false << "" << 0;
    QTest::newRow("empty port") << "127.0.0.1:" << false << "" << 0;
    QTest::newRow("empty host") << ":4538" << false << "" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
    // Only the first 255 characters count: the colon beyond them is not seen.
    QTest::newRow("colon past the limit") << QString(255, QLatin1Char('a')) + ":4538" << false << "" << 0;
}

void TestRigServer::addressText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, host);
    QFETCH(int, port);
    const std::optional<ServerAddress> address = parseServerAddress(text);
    QCOMPARE(address.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(address->host, host);
    QCOMPARE(address->port.has_value(), port >= 0);
    if (port >= 0)
        QCOMPARE(int(*address->port), port);
}

void TestRigServer::messageFraming_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("closes");

    using Bytes = QList<QByteArray>;
    Bytes oneByte;
    for (const char c : QByteArray("\\get_freq\n"))
        oneByte << QByteArray(1, c);
    const QByteArray longLine = "F " + QByteArray(252, '0') + "7074000";

    QTest::newRow("one-byte pieces") << oneByte << Bytes{"\\get_freq"} << InitialFrequency << false;
    QTest::newRow("command split over two reads")
        << Bytes{"F 70", "74000\n"} << Bytes{"F 7074000"} << QByteArray("RPRT 0\n") << false;
    QTest::newRow("two pipelined commands")
        << Bytes{"F 7074000\nf\n"} << Bytes{"F 7074000", "f"} << QByteArray("RPRT 0\n7074000\n") << false;
    QTest::newRow("ten pipelined commands")
        << Bytes{QByteArray("f\n").repeated(10)} << Bytes(10, "f") << InitialFrequency.repeated(10) << false;
    QTest::newRow("line ends in one read, next line in the same read")
        << Bytes{"\\chk_", "vfo\r\nf", "\r\n"} << Bytes{"\\chk_vfo\r", "f\r"} << QByteArray("0\n") + InitialFrequency
        << false;
    QTest::newRow("blank lines not answered")
        << Bytes{"\n \r\n\n\nf\n"} << Bytes{"", " \r", "", "", "f"} << InitialFrequency << false;
    QTest::newRow("line over 255 characters cut")
        << Bytes{longLine + "\nf\n"} << Bytes{longLine.left(255), "f"} << QByteArray("RPRT 0\n100000\n") << false;
    QTest::newRow("line over 255 characters in pieces")
        << Bytes{longLine.left(202), longLine.mid(202, 54), longLine.mid(256) + "\nf\n"}
        << Bytes{longLine.left(255), "f"} << QByteArray("RPRT 0\n100000\n") << false;
    QTest::newRow("10 000-byte line") << Bytes{QByteArray(10000, 'x') + '\n'} << Bytes{QByteArray(255, 'x')}
                                      << QByteArray("RPRT -1\n") << false;
    QTest::newRow("NUL and high bytes") << Bytes{QByteArray("\0\x80\xff\x01\x8bxyz\n", 9)}
                                        << Bytes{QByteArray("\0\x80\xff\x01\x8bxyz", 8)} << QByteArray("RPRT -1\n")
                                        << false;
    QTest::newRow("single byte 0x8B") << Bytes{"\x8b\n"} << Bytes{"\x8b"} << QByteArray("RPRT -11\n") << false;
    QTest::newRow("dump_state") << Bytes{"\\dump_state\n"} << Bytes{"\\dump_state"}
                                << QByteArray("1\n11003\n0\n00100.000000 29999900.000000 0x2f -1 -1 0x1 0x0\n"
                                              "0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0x2f 1\n0 0\n"
                                              "0x10 1000\n0x10 2700\n0x10 500\n0x08 2700\n0x08 2700\n0x08 2700\n"
                                              "0x04 2700\n0x04 2700\n0x04 2700\n0x02 500\n0x02 6000\n0x02 500\n"
                                              "0x01 6000\n0x01 20000\n0x01 500\n0 0\n0\n0\n8000\n0\n\n\n"
                                              "0x0\n0x0\n0x0\n0x0\n0x0\n0x0\ndone\n")
                                << false;
    QTest::newRow("get_split_vfo") << Bytes{"s\n"} << Bytes{"s"} << QByteArray("0\nVFOA\n") << false;
    QTest::newRow("quit answers, closes, and later lines are not answered")
        << Bytes{"f\nq\nf\n"} << Bytes{"f", "q"} << InitialFrequency + "RPRT 0\n"
        << true;
}

void TestRigServer::messageFraming()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<QByteArray>, messages);
    QFETCH(QByteArray, reply);
    QFETCH(bool, closes);

    Served served;
    QList<QByteArray> received;
    QObject::connect(&served.server, &RigServer::messageReceived, &served.server,
                     [&received](QTcpSocket *, const QByteArray &message) { received << message; });
    // However slowly the pieces come, they stay one line here; the silence rule has its own test.
    served.server.setTailDelay(600000);
    const quint16 port = served.start();
    RawClient client(port);
    QTcpSocket *serverSide = served.serverSideOf(client);
    QVERIFY(serverSide);
    int reads = 0;
    QObject::connect(serverSide, &QTcpSocket::readyRead, serverSide, [&reads] { ++reads; });
    // quit ends the connection, and the server's end of it goes with it.
    const QPointer<QTcpSocket> side = serverSide;
    for (const QByteArray &piece : std::as_const(pieces)) {
        const int readsBefore = reads;
        QVERIFY(client.sendAll(piece));
        // Each piece is read by the server before the next one goes out.
        QVERIFY(QTest::qWaitFor(
            [&] {
                int waiting = 0;
                return reads > readsBefore && client.unacknowledged() == 0 &&
                       (!side || (::ioctl(side->socketDescriptor(), FIONREAD, &waiting) == 0 && waiting == 0));
            },
            kDeadline));
    }
    QCOMPARE(reads, pieces.size());
    QCOMPARE(client.receive(reply.size()), reply);
    QCOMPARE(received, messages);
    if (closes) {
        QVERIFY(client.waitClosed());
        QCOMPARE(served.disconnected.size(), 1);
    } else {
        // Nothing else was sent before the answer to the next command.
        QVERIFY(client.sendAll("v\n"));
        QCOMPARE(client.receive(5), QByteArray("VFOA\n"));
    }
}

void TestRigServer::unterminatedCommandAnsweredAfterSilence()
{
    Served served;
    RawClient client(served.start());
    QElapsedTimer silence;
    silence.start();
    QVERIFY(client.sendAll("f"));
    QCOMPARE(client.receive(InitialFrequency.size()), InitialFrequency);
    // The server waits for the line to go on before it takes the tail as a message (allowing for clock
    // granularity).
    QVERIFY2(silence.elapsed() >= RigServer::kTailDelayMs - 10, qPrintable(QString::number(silence.elapsed())));

    // Of a long unterminated line the first 255 characters are one message; the next line is a new one.
    QVERIFY(client.sendAll("F " + QByteArray(260, '9')));
    QCOMPARE(client.receive(8), QByteArray("RPRT -1\n"));
    QVERIFY(client.sendAll("\\get_lock_mode\n"));
    QCOMPARE(client.receive(9), QByteArray("0\nRPRT 0\n"));
}

void TestRigServer::lockModeSharedAcrossClients()
{
    Served served;
    const quint16 port = served.start();
    RawClient setter(port);
    RawClient reader(port);
    QVERIFY(setter.sendAll("\\set_lock_mode 7\n"));
    QCOMPARE(setter.receive(7), QByteArray("RPRT 0\n"));
    QVERIFY(reader.sendAll("\\get_lock_mode\n"));
    QCOMPARE(reader.receive(9), QByteArray("7\nRPRT 0\n"));
}

void TestRigServer::unsentRepliesAreCapped()
{
    Served served;
    const quint16 port = served.start();
    // A client that asks and asks but never reads; its small receive window fills quickly.
    RawClient flood(port, 4096);
    RawClient other(port);
    QTcpSocket *floodSide = served.serverSideOf(flood);
    QVERIFY(floodSide);

    const QByteArray requests = QByteArray("\\dump_state\n").repeated(50);
    const auto dropped = [&] {
        return std::count_if(served.errors.cbegin(), served.errors.cend(),
                             [](const QString &text) { return text.endsWith(QLatin1String("reply dropped")); });
    };
    QVERIFY(QTest::qWaitFor(
        [&] {
            flood.send(requests);
            return dropped() > 0;
        },
        kDeadline * 3));
    QVERIFY(served.errors.first().startsWith(QStringLiteral("Send to 127.0.0.1:%1: ").arg(flood.localPort())));
    QVERIFY(floodSide->bytesToWrite() <= RigServer::kMaxUnsentBytes);

    // Much more of the same: the waiting replies stay within the cap.
    const qsizetype before = dropped();
    QVERIFY(QTest::qWaitFor(
        [&] {
            flood.send(requests);
            return dropped() > before + 2000;
        },
        kDeadline * 3));
    QVERIFY(floodSide->bytesToWrite() <= RigServer::kMaxUnsentBytes);
    QCOMPARE(served.server.clientCount(), 2);

    QVERIFY(other.sendAll("f\n"));
    QCOMPARE(other.receive(InitialFrequency.size()), InitialFrequency);

    // quit: its answer cannot be delivered either, so the connection is aborted after the grace time.
    QVERIFY(flood.sendAll("\nq\n"));
    QTRY_COMPARE_WITH_TIMEOUT(served.disconnected, QList<QTcpSocket *>{floodSide}, kDeadline);
    QCOMPARE(served.server.clientCount(), 1);
    QVERIFY(other.sendAll("\\get_freq\n"));
    QCOMPARE(other.receive(InitialFrequency.size()), InitialFrequency);
}

void TestRigServer::quitClosesTheConnection()
{
    Served served;
    RawClient client(served.start());
    QVERIFY(client.sendAll("q\n"));
    QCOMPARE(client.receive(7), QByteArray("RPRT 0\n"));
    QVERIFY(client.waitClosed());
    QTRY_COMPARE_WITH_TIMEOUT(served.disconnected.size(), 1, kDeadline);
    QCOMPARE(served.server.clientCount(), 0);
    QVERIFY(served.errors.isEmpty());
}

void TestRigServer::manyConnectionsOpenedAndDropped()
{
    Served served;
    const quint16 port = served.start();
    constexpr int kBatches = 20;
    constexpr int kPerBatch = 50;
    for (int batch = 0; batch < kBatches; ++batch) {
        // The batch before must be gone: together the two would pass the cap on clients served at once.
        QTRY_COMPARE_WITH_TIMEOUT(served.disconnected.size() + served.refused.size(), batch * kPerBatch, kDeadline);
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < kPerBatch; ++i) {
            auto client = std::make_unique<RawClient>(port);
            QVERIFY(client->connected());
            switch (i % 4) {
            case 1: // half a command
                client->send("\\get_fr");
                break;
            case 2: // a command whose answer is never read
                client->send("f\n");
                break;
            case 3: // a reset instead of a close
                client->send("F 7074000\n");
                client->reset();
                break;
            }
            clients.push_back(std::move(client));
        }
        // A client that resets at once may be gone before the server can read its address: it is closed
        // unserved, as a peer without an address.
        QTRY_COMPARE_WITH_TIMEOUT(served.accepted.size() + served.refused.size(), (batch + 1) * kPerBatch, kDeadline);
    }
    QTRY_COMPARE_WITH_TIMEOUT(served.disconnected.size() + served.refused.size(), kBatches * kPerBatch, kDeadline);
    QCOMPARE(served.server.clientCount(), 0);
    QVERIFY(served.refused.size() <= kBatches * kPerBatch / 4);
    QCOMPARE(served.refused.count(QString()), served.refused.size());

    RawClient client(port);
    QVERIFY(client.sendAll("s\n"));
    QCOMPARE(client.receive(7), QByteArray("0\nVFOA\n"));
}

void TestRigServer::clientsBeyondTheCapAreClosed()
{
    Served served;
    const quint16 port = served.start();
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < RigServer::kMaxClients; ++i) {
        clients.push_back(std::make_unique<RawClient>(port));
        QVERIFY(clients.back()->connected());
    }
    QTRY_COMPARE_WITH_TIMEOUT(served.accepted.size(), RigServer::kMaxClients, kDeadline);
    // One more is closed at once, with nothing sent, and never reaches the program.
    RawClient extra(port);
    QVERIFY(extra.connected());
    QVERIFY(extra.waitClosed());
    QCOMPARE(served.accepted.size(), RigServer::kMaxClients);
    for (const auto &client : clients) {
        QVERIFY(client->sendAll("f\n"));
        QCOMPARE(client->receive(InitialFrequency.size()), InitialFrequency);
    }
    // A place that comes free is taken by the next client.
    clients.pop_back();
    QTRY_COMPARE_WITH_TIMEOUT(served.server.clientCount(), RigServer::kMaxClients - 1, kDeadline);
    RawClient next(port);
    QVERIFY(next.sendAll("f\n"));
    QCOMPARE(next.receive(InitialFrequency.size()), InitialFrequency);
}

namespace {

// The process's descriptor limit, lowered for a test and put back however the test ends.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        m_ok = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    DescriptorLimit(const DescriptorLimit &) = delete;
    DescriptorLimit &operator=(const DescriptorLimit &) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Clients in a child process, so that their descriptors do not count against the server's limit. They stay
// connected until release().
class ClientProcess {
public:
    ClientProcess(quint16 port, int count)
    {
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            // The server's lowered limit is not the clients'.
            rlimit unlimited{};
            ::getrlimit(RLIMIT_NOFILE, &unlimited);
            unlimited.rlim_cur = unlimited.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &unlimited);
            char connected = 0;
            for (int i = 0; i < count; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(port);
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
                    ++connected;
            }
            (void)!::write(ready[1], &connected, 1);
            char byte;
            (void)!::read(hold[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        char connected = 0;
        if (::read(ready[0], &connected, 1) == 1)
            m_connected = static_cast<unsigned char>(connected);
        ::close(ready[0]);
    }
    ~ClientProcess() { release(); }
    int connected() const { return m_connected; }
    // Ends the child: all its connections close.
    void release()
    {
        if (m_hold >= 0)
            ::close(std::exchange(m_hold, -1));
        if (m_pid > 0)
            ::waitpid(std::exchange(m_pid, -1), nullptr, 0);
    }

private:
    pid_t m_pid = -1;
    int m_hold = -1;
    int m_connected = 0;
};

} // namespace

void TestRigServer::acceptFailuresAreToldOnce()
{
    Served served;
    const quint16 port = served.start();
    QVERIFY(port != 0);
    // Room for a few clients only: most of the hundred find no descriptor.
    DescriptorLimit limit(rlim_t(openDescriptors() + 8));
    QVERIFY(limit.ok());
    ClientProcess hundred(port, 100);
    QCOMPARE(hundred.connected(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(!served.errors.isEmpty(), kDeadline);
    QVERIFY2(served.errors.first().startsWith(QStringLiteral("Accept on 127.0.0.1:%1: ").arg(port)),
             qPrintable(served.errors.first()));
    const int accepted = int(served.accepted.size());
    QVERIFY(accepted > 0 && accepted < 100);
    // The failure repeats at every retry while no descriptor is free; the operator hears of it once.
    QTest::qWait(RigServer::kAcceptRetryMs * 3);
    QCOMPARE(served.errors.size(), 1);
    QCOMPARE(int(served.accepted.size()), accepted);

    // Once the clients leave, the server takes clients again by itself, under the same limit.
    hundred.release();
    QTRY_COMPARE_WITH_TIMEOUT(served.server.clientCount(), 0, kDeadline);
    RawClient next(port);
    QVERIFY(next.connected());
    QVERIFY(next.sendAll("f\n"));
    QCOMPARE(next.receive(InitialFrequency.size()), InitialFrequency);
    QVERIFY(served.server.isListening());
}

void TestRigServer::hostNameIsLookedUpInTheBackground()
{
    Served served;
    // The call returns before the answer: nothing waits for the resolver.
    QVERIFY(!served.server.listen(QStringLiteral("localhost"), 0));
    QVERIFY(served.server.isResolving());
    QVERIFY(served.finished.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!served.finished.isEmpty(), kLookupDeadline);
    QCOMPARE(served.finished, QList<bool>{true});
    QVERIFY(!served.server.isResolving());
    QVERIFY(served.server.isListening());

    // A listen that replaces a lookup under way: only the new one counts.
    served.finished.clear();
    QVERIFY(!served.server.listen(QStringLiteral("localhost"), 0));
    QVERIFY(!served.server.isListening());
    const quint16 port = served.start();
    QVERIFY(port != 0);
    QCOMPARE(served.finished, QList<bool>{true});
    // The stale answer arrives in its own time; a lookup of our own that ends after it shows it was ignored.
    bool ownLookupDone = false;
    QHostInfo::lookupHost(QStringLiteral("localhost"), &served.server,
                          [&](const QHostInfo &) { ownLookupDone = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ownLookupDone, kLookupDeadline);
    QCOMPARE(served.finished, QList<bool>{true});
    QCOMPARE(served.server.serverPort(), port);
}

void TestRigServer::heldClientWaitsForItsAnswer_data()
{
    QTest::addColumn<QByteArray>("request");
    // The client ends its sending side right after the request.
    QTest::addColumn<bool>("endsSending");
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("closes");

    using Bytes = QList<QByteArray>;
    QTest::newRow("set_freq, then more lines")
        << QByteArray("F 7074000\nf\n\\get_lock_mode\n") << false << Bytes{"F 7074000", "f", "\\get_lock_mode"}
        << QByteArray("RPRT 0\n7074000\n0\nRPRT 0\n") << false;
    QTest::newRow("set_freq alone, then the end of sending")
        << QByteArray("F 14074000\n") << true << Bytes{"F 14074000"} << QByteArray("RPRT 0\n") << true;
    QTest::newRow("set_freq, more lines, then the end of sending")
        << QByteArray("F 7074000\nf\n\\get_lock_mode\n") << true << Bytes{"F 7074000", "f", "\\get_lock_mode"}
        << QByteArray("RPRT 0\n7074000\n0\nRPRT 0\n") << true;
    QTest::newRow("two set_freq, then the end of sending")
        << QByteArray("F 7074000\nF 14074000\nf\n") << true << Bytes{"F 7074000", "F 14074000", "f"}
        << QByteArray("RPRT 0\nRPRT 0\n14074000\n") << true;
    QTest::newRow("line without its LF, then the end of sending")
        << QByteArray("F 7074000\nf") << true << Bytes{"F 7074000", "f"} << QByteArray("RPRT 0\n7074000\n") << true;
    QTest::newRow("quit behind the set_freq") << QByteArray("F 7074000\nq\nf\n") << false << Bytes{"F 7074000", "q"}
                                              << QByteArray("RPRT 0\nRPRT 0\n") << true;
}

void TestRigServer::heldClientWaitsForItsAnswer()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, endsSending);
    QFETCH(QList<QByteArray>, messages);
    QFETCH(QByteArray, reply);
    QFETCH(bool, closes);

    Served served;
    served.rig.answering = RecordingRig::Answering::Later;
    const quint16 port = served.start();
    RawClient client(port);
    RawClient other(port);
    QTcpSocket *clientSide = served.serverSideOf(client);
    QVERIFY(clientSide);
    QList<QByteArray> received;
    QObject::connect(&served.server, &RigServer::messageReceived, &served.server,
                     [&](QTcpSocket *from, const QByteArray &message) {
                         if (from == clientSide)
                             received << message;
                     });
    QVERIFY(client.sendAll(request));
    if (endsSending)
        client.endSending();

    // The first set_freq waits for the rig; nothing after it is taken, the end of sending is not acted on.
    QTRY_COMPARE_WITH_TIMEOUT(served.rig.waiting.size(), size_t(1), kDeadline);
    QVERIFY(other.sendAll("v\n"));
    QCOMPARE(other.receive(5), QByteArray("VFOA\n"));
    QCOMPARE(received, messages.mid(0, 1));
    QVERIFY(client.quiet());
    QCOMPARE(served.server.clientCount(), 2);

    // Each answer lets the next of the client's lines through, until a set_freq waits again.
    const auto setFreqs =
        std::count_if(messages.cbegin(), messages.cend(), [](const QByteArray &m) { return m.startsWith("F "); });
    for (qsizetype answered = 0; answered < setFreqs; ++answered) {
        QTRY_VERIFY_WITH_TIMEOUT(!served.rig.waiting.empty(), kDeadline);
        QVERIFY(served.rig.answerWaiting());
    }
    QCOMPARE(client.receive(reply.size()), reply);
    QCOMPARE(received, messages);
    if (closes) {
        QVERIFY(client.waitClosed());
        QTRY_COMPARE_WITH_TIMEOUT(served.server.clientCount(), 1, kDeadline);
    } else {
        QVERIFY(client.sendAll("v\n"));
        QCOMPARE(client.receive(5), QByteArray("VFOA\n"));
    }
    QVERIFY(served.errors.isEmpty());
}

void TestRigServer::pipelinedSetFreqAnsweredInOrder_data()
{
    QTest::addColumn<RecordingRig::Answering>("answering");
    QTest::newRow("answered at once") << RecordingRig::Answering::AtOnce;
    QTest::newRow("answered inside the call, as on a closed port") << RecordingRig::Answering::InsideTheCall;
    QTest::newRow("answered later") << RecordingRig::Answering::Later;
}

void TestRigServer::pipelinedSetFreqAnsweredInOrder()
{
    QFETCH(RecordingRig::Answering, answering);
    Served served;
    served.rig.answering = answering;
    // A later answer comes at every turn of the event loop.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, &answerer, [&served] { served.rig.answerWaiting(); });
    answerer.start(0);
    RawClient client(served.start());

    constexpr int kLines = 3000;
    QByteArray request;
    QList<int32_t> frequencies;
    for (int i = 0; i < kLines; ++i) {
        frequencies << 100000 + 100 * i;
        request += "F " + QByteArray::number(frequencies.last()) + "\n";
    }
    QVERIFY(client.sendAll(request + "f\n"));
    const QByteArray reply = QByteArray("RPRT 0\n").repeated(kLines) + QByteArray::number(frequencies.last()) + '\n';
    // The event loop runs freely meanwhile, so that the answers come as fast as the server takes them.
    QByteArray got;
    QVERIFY(serveUntil(
        [&] {
            got += client.take();
            return got.size() >= reply.size();
        },
        kDeadline));
    QVERIFY(got == reply);
    QCOMPARE(served.rig.frequencies, frequencies);
    QVERIFY(served.errors.isEmpty());
}

void TestRigServer::othersAreAnsweredBetweenTurns_data()
{
    // The flooding client's first line, then many get_freq.
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("firstReply");
    QTest::addColumn<QByteArray>("frequency");
    QTest::newRow("get_freq lines in one write") << QByteArray("f\n") << InitialFrequency << InitialFrequency;
    QTest::newRow("get_freq lines behind a set_freq answered later")
        << QByteArray("F 7074000\n") << QByteArray("RPRT 0\n") << QByteArray("7074000\n");
}

void TestRigServer::othersAreAnsweredBetweenTurns()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, firstReply);
    QFETCH(QByteArray, frequency);
    Served served;
    served.rig.answering = RecordingRig::Answering::Later;
    QList<QTcpSocket *> senders;
    QObject::connect(&served.server, &RigServer::messageReceived, &served.server,
                     [&senders](QTcpSocket *client, const QByteArray &) { senders << client; });
    const quint16 port = served.start();
    RawClient flooder(port);
    RawClient other(port);
    QTcpSocket *flooderSide = served.serverSideOf(flooder);
    QTcpSocket *otherSide = served.serverSideOf(other);
    QVERIFY(flooderSide && otherSide);

    constexpr int kLines = 20000;
    QVERIFY(flooder.sendAll(first + QByteArray("f\n").repeated(kLines)));
    const QByteArray expected = firstReply + frequency.repeated(kLines);
    // As soon as the flooding client's first answer is in, the other client asks.
    QByteArray flood, otherReply;
    bool asked = false;
    QVERIFY(serveUntil(
        [&] {
            served.rig.answerWaiting();
            flood += flooder.take();
            if (!asked && flood.size() >= firstReply.size())
                asked = other.send("f\n") == 2;
            otherReply += other.take();
            return flood.size() >= expected.size() && otherReply.size() >= frequency.size();
        },
        kDeadline));
    QVERIFY(flood == expected);
    QCOMPARE(otherReply, frequency);
    // The other client's message came between two of the flooding client's.
    const qsizetype otherAt = senders.indexOf(otherSide);
    QVERIFY2(otherAt < senders.lastIndexOf(flooderSide),
             qPrintable(QStringLiteral("%1 messages of the flooding client before the other one's").arg(otherAt)));
}

void TestRigServer::hamlibRigctl()
{
    const QString rigctl = QStandardPaths::findExecutable(QStringLiteral("rigctl"));
    if (rigctl.isEmpty())
        QSKIP("Hamlib's rigctl is not installed (Debian package libhamlib-utils)");

    Served served;
    QList<QByteArray> messages;
    QObject::connect(&served.server, &RigServer::messageReceived, &served.server,
                     [&messages](QTcpSocket *, const QByteArray &message) { messages << message; });
    const quint16 port = served.start();
    // One rigctl run: it opens the rig (asking for dump_state and more), runs the commands and quits.
    const auto run = [&](const QStringList &commands) {
        QProcess process;
        process.start(rigctl, QStringList{QStringLiteral("-m"), QStringLiteral("2"), QStringLiteral("-r"),
                                          QStringLiteral("127.0.0.1:%1").arg(port)} +
                                  commands);
        // rigctl runs beside us; the server answers whenever the event loop turns.
        if (!process.waitForStarted() ||
            !QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kDeadline * 3))
            return QByteArray("rigctl did not finish");
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return "rigctl failed: " + process.readAllStandardError() + "\nmessages: " + messages.join(" | ");
        return process.readAllStandardOutput();
    };

    QCOMPARE(run({QStringLiteral("f"), QStringLiteral("F"), QStringLiteral("14074000")}), QByteArray("12345600\n"));
    // rigctl keeps what it set in its own cache, so the value the encoder took is read by a fresh run.
    QCOMPARE(run({QStringLiteral("f")}), QByteArray("14074000\n"));
    QCOMPARE(run({QStringLiteral("F"), QStringLiteral("50000")}), QByteArray());
    // 50 kHz is below what the encoder tunes: it gets the lowest frequency.
    QCOMPARE(run({QStringLiteral("f")}), QByteArray("100000\n"));
    QCOMPARE(served.rig.frequencies, (QList<int32_t>{14074000, 100000}));
    QVERIFY(messages.contains("\\dump_state"));
    QVERIFY(messages.contains("F 14074000.000000"));
    QTRY_COMPARE_WITH_TIMEOUT(served.disconnected.size(), 4, kDeadline);
    QCOMPARE(served.server.clientCount(), 0);
    QVERIFY2(served.rig.statusTexts.isEmpty(), qPrintable(served.rig.statusTexts.join('\n')));
    QVERIFY2(served.errors.isEmpty(), qPrintable(served.errors.join('\n')));
}

QTEST_GUILESS_MAIN(TestRigServer)
#include "tst_rigserver.moc"
