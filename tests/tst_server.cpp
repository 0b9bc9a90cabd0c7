// SPDX-License-Identifier: GPL-3.0-or-later
// The rig-control server as the window runs it, against the simulated encoder and real TCP clients:
// who is served, the indicator, set_freq on the wire, the address dialog and Hamlib's own client.
#include "allowlist.h"
#include "clientindicator.h"
#include "freeport.h"
#include "programsettings.h"
#include "rigserver.h"
#include "serve.h"
#include "serveraddressdialog.h"
#include "simwindow.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace std::chrono_literals;

namespace {

// A client that reads whole lines, waiting in the event loop so that the window can answer.
class Client {
public:
    explicit Client(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        ok = socket.waitForConnected(5000);
    }
    QByteArray ask(const QByteArray &request, int lines = 1)
    {
        socket.write(request);
        QByteArray answer;
        // A missing answer shows as a short one in the caller's comparison.
        if (!QTest::qWaitFor(
                [&] {
                    answer += socket.readAll();
                    return answer.count('\n') >= lines || socket.state() != QAbstractSocket::ConnectedState;
                },
                10000))
            qWarning("no complete answer to %s", request.constData());
        return answer;
    }
    bool ok = false;
    QTcpSocket socket;
};

// A client that sends its request and ends its sending side at once, as `printf ... | nc -N` does (QTcpSocket
// cannot end only one side).
class HalfClosingClient {
public:
    HalfClosingClient(quint16 port, const QByteArray &request)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The request is small: the system takes it whole.
        m_sent = ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                 ::send(m_fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size() &&
                 ::shutdown(m_fd, SHUT_WR) == 0;
    }
    ~HalfClosingClient() { ::close(m_fd); }
    HalfClosingClient(const HalfClosingClient &) = delete;
    HalfClosingClient &operator=(const HalfClosingClient &) = delete;

    bool sent() const { return m_sent; }
    // Everything the server sends until it ends the connection, read while the window runs; false when the
    // connection was still open at the deadline.
    bool readToEnd(QByteArray &received)
    {
        return QTest::qWaitFor(
            [&] {
                char buffer[4096];
                for (;;) {
                    const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (got > 0) {
                        received.append(buffer, got);
                        continue;
                    }
                    return got == 0 || (errno != EAGAIN && errno != EINTR);
                }
            },
            20000);
    }

private:
    int m_fd = -1;
    bool m_sent = false;
};

// A connected window whose server listens on a free port.
struct ServedWindow : SimWindow {
    ServedWindow()
    {
        port = freePort();
        internals(session()).server().setPort(port);
    }
    ServerAddressDialog *addressDialog() const { return w->serverAddressDialog(); }
    quint16 port = 0;
};

} // namespace

class TestServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testHome(); }
    void indicatorFollowsTheClients();
    void disconnectDropsEveryClient();
    void clientsAreTurnedAwayWhileDisconnected();
    void setFreqTunesTheEncoder();
    void setFreqReportsASilentEncoder();
    void clientsAnsweredWhileSetFreqWaits();
    void getFreqFollowsTheMode();
    void halfClosedClientGetsEveryAnswer_data();
    void halfClosedClientGetsEveryAnswer();
    void floodBehindAWaitingSetFreqLetsOthersIn();
    void pipelinedSetFreqEndedByTheOperator_data();
    void pipelinedSetFreqEndedByTheOperator();
    void addressDialog_data();
    void addressDialog();
    void addressInUse();
    void networkAddressIsAskedFirst_data();
    void networkAddressIsAskedFirst();
    void allowListKeepsOtherHostsOut();
    void serverForThisRunIsNotSaved();
    void setFreqAnswersWhateverTheEncoderSays_data();
    void setFreqAnswersWhateverTheEncoderSays();
    void connectKeepsAServerFailureInView();
    void clientCountFollowsAListenThatDropsClients();
    void addressDialogLooksUpNames_data();
    void addressDialogLooksUpNames();
    void hamlibRigctl();
};

void TestServer::indicatorFollowsTheClients()
{
    ServedWindow f;
    QVERIFY(f.w->clientIndicator()->isHidden());
    QVERIFY(f.connect());
    Client a(f.port), b(f.port);
    QVERIFY(a.ok && b.ok);
    QTRY_COMPARE(internals(f.session()).radio().clientCount, 2);
    QVERIFY(f.w->clientIndicator()->isVisible());
    a.socket.disconnectFromHost();
    QTRY_COMPARE(internals(f.session()).radio().clientCount, 1);
    QVERIFY(f.w->clientIndicator()->isVisible());
    b.socket.disconnectFromHost();
    QTRY_COMPARE(internals(f.session()).radio().clientCount, 0);
    QVERIFY(f.w->clientIndicator()->isHidden());
}

void TestServer::disconnectDropsEveryClient()
{
    ServedWindow f;
    QVERIFY(f.connect());
    Client a(f.port), b(f.port);
    QTRY_COMPARE(internals(f.session()).radio().clientCount, 2);
    f.session().disconnectEncoder();
    QCOMPARE(internals(f.session()).radio().clientCount, 0);
    QVERIFY(f.w->clientIndicator()->isHidden());
    QTRY_COMPARE(a.socket.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(b.socket.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!internals(f.session()).server().isListening());
}

void TestServer::clientsAreTurnedAwayWhileDisconnected()
{
    ServedWindow f;
    // The address dialog can start the server before any connection; the first client stops it.
    QVERIFY(internals(f.session()).server().listen(QStringLiteral("127.0.0.1"), f.port));
    Client a(f.port);
    QTRY_COMPARE(a.socket.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!internals(f.session()).server().isListening());
    QCOMPARE(internals(f.session()).radio().clientCount, 0);
}

void TestServer::setFreqTunesTheEncoder()
{
    ServedWindow f;
    QVERIFY(f.connect());
    internals(f.session()).pollTimer().stop();
    Client c(f.port);
    f.sim.clearReceived();
    QCOMPARE(c.ask("F 14074000.000000\n"), QByteArray("RPRT 0\n"));
    QCOMPARE(f.sim.frames(), QList<QByteArray>{"F14074000\r"});
    QCOMPARE(f.sim.memory().vfoFrequency, 14074000);
    QCOMPARE(f.w->vfoLine()->text(), QStringLiteral("FREQ: 14.074,000"));
    QCOMPARE(c.ask("f\n"), QByteArray("14074000\n"));
    // Clamped below and above; the encoder is set to the clamped value.
    QCOMPARE(c.ask("\\set_freq 50000\n"), QByteArray("RPRT 0\n"));
    QCOMPARE(c.ask("F 35000000\n"), QByteArray("RPRT 0\n"));
    QCOMPARE(f.sim.frames(), QList<QByteArray>({"F14074000\r", "F100000\r", "F29999900\r"}));
    // No integer: nothing reaches the encoder.
    QCOMPARE(c.ask("F abc\n"), QByteArray("RPRT -1\n"));
    QCOMPARE(f.sim.frames().size(), 3);
}

void TestServer::clientsAnsweredWhileSetFreqWaits()
{
    ServedWindow f;
    QVERIFY(f.connect());
    internals(f.session()).pollTimer().stop();
    // The encoder has stopped answering: a set_freq waits out its two one-second line limits.
    f.sim.setFaults({.silent = true});
    f.sim.clearReceived();
    Client setter(f.port);
    Client reader(f.port);
    QVERIFY(setter.ok && reader.ok);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    // One client's set_freq and get_freq in one write: its answers come in the order it asked.
    setter.socket.write("F 7074000\nf\n");
    QTRY_VERIFY_WITH_TIMEOUT(!f.sim.frames().isEmpty(), 10000);
    // Meanwhile every other client is answered from the state, the frequency the encoder last confirmed.
    const QByteArray confirmed = QByteArray::number(internals(f.session()).radio().vfoFrequency) + '\n';
    for (int i = 0; i < 3; ++i)
        QCOMPARE(reader.ask("f\n"), confirmed);
    QCOMPARE(setter.socket.bytesAvailable(), 0);
    QCOMPARE(setter.ask(QByteArray(), 2), "RPRT -5\n" + confirmed);
    QCOMPARE(f.sim.frames(), QList<QByteArray>{"F7074000\r"});
    // The window's own timers ran all along (about 100 ticks in 2 s; a busy machine gets fewer).
    QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
}

void TestServer::setFreqReportsASilentEncoder()
{
    ServedWindow f;
    QVERIFY(f.connect());
    internals(f.session()).pollTimer().stop();
    EncoderFaults silent;
    silent.silent = true;
    f.sim.setFaults(silent);
    Client c(f.port);
    const int32_t confirmed = internals(f.session()).radio().vfoFrequency;
    const QString line = f.w->vfoLine()->text();
    QCOMPARE(c.ask("F 7074000\n"), QByteArray("RPRT -5\n"));
    // Nothing the encoder did not confirm is shown or told as its frequency.
    QCOMPARE(internals(f.session()).radio().vfoFrequency, confirmed);
    QCOMPARE(f.w->vfoLine()->text(), line);
}

void TestServer::getFreqFollowsTheMode()
{
    ServedWindow f;
    EncoderMemory m = f.sim.memory();
    m.memoryMode = true;
    m.memoryNumber = 3;
    f.sim.setMemory(m);
    QVERIFY(f.connect());
    internals(f.session()).pollTimer().stop();
    Client c(f.port);
    // Memory mode on an empty channel.
    QCOMPARE(c.ask("f\n"), QByteArray("-1\n"));
    QCOMPARE(c.ask("\\get_split_vfo\n", 2), QByteArray("0\nVFOA\n"));
    QCOMPARE(c.ask("get_freq\n"), QByteArray("RPRT -1\n"));
    QCOMPARE(f.session().statusText(), QStringLiteral("Remote command not recognized: get_freq"));
}

void TestServer::halfClosedClientGetsEveryAnswer_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    // The frequency the encoder is left at.
    QTest::addColumn<int>("tuned");
    QTest::newRow("set_freq alone") << QByteArray("F 14074000\n") << QByteArray("RPRT 0\n") << 14074000;
    QTest::newRow("set_freq, then get_freq")
        << QByteArray("F 7074000\nf\n") << QByteArray("RPRT 0\n7074000\n") << 7074000;
    QTest::newRow("two set_freq, then get_freq")
        << QByteArray("F 7074000\nF 14074000\nf\n") << QByteArray("RPRT 0\nRPRT 0\n14074000\n") << 14074000;
    QTest::newRow("get_freq without its line end")
        << QByteArray("F 7074000\nf") << QByteArray("RPRT 0\n7074000\n") << 7074000;
}

void TestServer::halfClosedClientGetsEveryAnswer()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    QFETCH(int, tuned);
    ServedWindow f;
    QVERIFY(f.connect());
    internals(f.session()).pollTimer().stop();
    // The end of the client's sending side comes while its set_freq still waits for the encoder.
    f.sim.setFaults({.replyDelayMs = 300});
    HalfClosingClient client(f.port, request);
    QVERIFY(client.sent());
    QByteArray received;
    QVERIFY2(client.readToEnd(received), received.constData());
    QCOMPARE(received, answer);
    QCOMPARE(f.sim.memory().vfoFrequency, tuned);
    QTRY_COMPARE(internals(f.session()).radio().clientCount, 0);
}

void TestServer::floodBehindAWaitingSetFreqLetsOthersIn()
{
    ServedWindow f;
    QVERIFY(f.connect());
    internals(f.session()).pollTimer().stop();
    f.sim.setFaults({.replyDelayMs = 300});
    Client flooder(f.port), other(f.port);
    QVERIFY(flooder.ok && other.ok);
    // A set_freq that waits for the encoder, and a long run of get_freq behind it in the same write.
    constexpr int kLines = 50000;
    flooder.socket.write("F 7074000\n" + QByteArray("f\n").repeated(kLines));
    const QByteArray expected = "RPRT 0\n" + QByteArray("7074000\n").repeated(kLines);

    // Once the set_freq is answered, the other client asks; it is answered while the flooding client's lines
    // are still being served.
    QByteArray flood, otherAnswer;
    bool asked = false;
    qsizetype floodWhenOtherAnswered = -1;
    const bool served = serveUntil(
        [&] {
            flood += flooder.socket.readAll();
            if (!asked && flood.startsWith("RPRT 0\n")) {
                other.socket.write("f\n");
                asked = true;
            }
            if (asked && floodWhenOtherAnswered < 0) {
                otherAnswer += other.socket.readAll();
                if (otherAnswer.endsWith('\n'))
                    floodWhenOtherAnswered = flood.size();
            }
            return flood.size() >= expected.size() && floodWhenOtherAnswered >= 0;
        },
        60000);
    QVERIFY2(served, qPrintable(QStringLiteral("flood %1 of %2 bytes, other client's answer \"%3\"")
                                    .arg(flood.size())
                                    .arg(expected.size())
                                    .arg(QString::fromLatin1(otherAnswer))));
    QCOMPARE(otherAnswer, QByteArray("7074000\n"));
    QVERIFY(flood == expected);
    QVERIFY2(floodWhenOtherAnswered < expected.size(),
             qPrintable(QStringLiteral("the other client waited for all %1 bytes").arg(floodWhenOtherAnswered)));
}

void TestServer::pipelinedSetFreqEndedByTheOperator_data()
{
    QTest::addColumn<bool>("exit");
    QTest::newRow("Encoder, Disconnect") << false;
    QTest::newRow("File, Exit") << true;
}

void TestServer::pipelinedSetFreqEndedByTheOperator()
{
    QFETCH(bool, exit);
    ServedWindow f;
    QVERIFY(f.connect());
    internals(f.session()).pollTimer().stop();
    f.sim.setFaults({.replyDelayMs = 1000});
    f.sim.clearReceived();
    Client client(f.port);
    QVERIFY(client.ok);
    // Many set_freq in one write: the first waits for the slow encoder, the others behind it.
    constexpr int kLines = 20000;
    client.socket.write(QByteArray("F 1\n").repeated(kLines));
    QTRY_VERIFY_WITH_TIMEOUT(!f.sim.frames().isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(client.socket.bytesToWrite(), 0, 10000);

    // The encoder's exchanges end at once, the one under way and every one that would follow it.
    if (exit)
        f.w->menus().exit->trigger();
    else
        f.w->menus().disconnectEncoder->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(client.socket.state(), QAbstractSocket::UnconnectedState, 10000);
    // What the client heard before the connection closed says that the encoder could not follow.
    const QByteArray heard = client.socket.readAll();
    QCOMPARE(heard, QByteArray("RPRT -6\n").repeated(heard.size() / 8));
    QCOMPARE(f.sim.frames(), QList<QByteArray>{"F100000\r"});
    if (exit) {
        QCOMPARE(f.seams.exitStatus, std::optional<int>(0));
        return;
    }
    // The program goes on: connected again, it serves set_freq as before.
    f.sim.setFaults({});
    QVERIFY(f.connect());
    Client next(f.port);
    QCOMPARE(next.ask("F 7074000\n"), QByteArray("RPRT 0\n"));
}

void TestServer::addressDialog_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("hostAfter");
    QTest::addColumn<int>("portOffset"); // -1: the old port; else added to the free base port
    QTest::newRow("no colon") << "4538" << false << true << "Invalid syntax, use address:port"
                              << "127.0.0.1" << -1;
    QTest::newRow("empty host") << ":4538" << false << true << "Invalid syntax, use address:port"
                                << "127.0.0.1" << -1;
    QTest::newRow("port not a number stops the server")
        << "10.0.0.1:abc" << false << false << "Invalid syntax, use address:port"
        << "10.0.0.1" << -1;
    QTest::newRow("new port") << "127.0.0.1:%1" << true << true << "<id>"
                              << "127.0.0.1" << 0;
    QTest::newRow("third field ignored") << "127.0.0.1:%1:x" << true << true << "<id>"
                                         << "127.0.0.1" << 0;
    // Asked about first (networkAddressIsAskedFirst); the scripted operator keeps the server as it is.
    QTest::newRow("all interfaces, declined") << "0.0.0.0:%1" << false << true << "<id>"
                                              << "127.0.0.1" << -1;
    QTest::newRow("low 16 bits") << "127.0.0.1:%2" << true << true << "<id>"
                                 << "127.0.0.1" << 0;
}

void TestServer::addressDialog()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(bool, listening);
    QFETCH(QString, status);
    QFETCH(QString, hostAfter);
    QFETCH(int, portOffset);
    ServedWindow f;
    QVERIFY(f.connect());
    const quint16 oldPort = f.port;
    const quint16 newPort = freePort();
    Client c(oldPort);
    QTRY_COMPARE(internals(f.session()).radio().clientCount, 1);
    QFile::remove(testConfigPath());

    f.w->menus().serverAddress->trigger();
    QCOMPARE(f.addressDialog()->addressEdit()->text(), QStringLiteral("127.0.0.1:%1").arg(oldPort));
    f.addressDialog()->addressEdit()->setText(QString(text)
                                                  .replace(QLatin1String("%1"), QString::number(newPort))
                                                  .replace(QLatin1String("%2"), QString::number(int(newPort) + 65536)));
    f.addressDialog()->okButton()->click();

    QCOMPARE(f.addressDialog()->isVisible(), !accepted);
    QCOMPARE(internals(f.session()).server().isListening(), listening);
    // "<id>": the status line keeps the encoder's identity.
    QCOMPARE(f.session().statusText(),
             status == QLatin1String("<id>") ? internals(f.session()).identityText() : status);
    QCOMPARE(internals(f.session()).server().host(), hostAfter);
    QCOMPARE(internals(f.session()).server().port(), portOffset < 0 ? oldPort : quint16(newPort + portOffset));
    const bool refused = status == QLatin1String("Invalid syntax, use address:port");
    QCOMPARE(f.addressDialog()->addressEdit()->palette().color(QPalette::Text),
             refused ? QColor(Qt::red) : QColor(Qt::black));
    // A working address saves the configuration (the address itself is not stored).
    QCOMPARE(QFile::exists(testConfigPath()), accepted);
    if (accepted) {
        QCOMPARE(internals(f.session()).radio().clientCount, 0);
        Client d(newPort);
        QVERIFY(d.ok);
        QCOMPARE(d.ask("\\chk_vfo\n"), QByteArray("0\n"));
    } else if (listening) {
        QCOMPARE(internals(f.session()).radio().clientCount, 1); // the server and its clients were not touched
    }
    f.addressDialog()->hide();
}

void TestServer::networkAddressIsAskedFirst_data()
{
    QTest::addColumn<QString>("host");
    // What the operator answers, when asked.
    QTest::addColumn<bool>("openIt");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("hostAfter");
    // Nothing here binds anything but loopback: 192.0.2.1 (a documentation address) is no address of this
    // machine, so its listen fails.
    QTest::newRow("all interfaces, declined") << "0.0.0.0" << false << true << true << "127.0.0.1";
    QTest::newRow("a LAN address, confirmed") << "192.0.2.1" << true << true << false << "192.0.2.1";
    QTest::newRow("another loopback address, not asked") << "127.0.0.2" << false << false << true << "127.0.0.2";
}

void TestServer::networkAddressIsAskedFirst()
{
    QFETCH(QString, host);
    QFETCH(bool, openIt);
    QFETCH(bool, asked);
    QFETCH(bool, listening);
    QFETCH(QString, hostAfter);
    ServedWindow f;
    QVERIFY(f.connect());
    f.seams.riskyChoices = {openIt};
    f.w->menus().serverAddress->trigger();
    f.addressDialog()->addressEdit()->setText(host + QLatin1Char(':') + QString::number(freePort()));
    f.addressDialog()->allowListEdit()->setText(QStringLiteral("127.0.0.0/8, 192.168.1.0/24"));
    f.addressDialog()->okButton()->click();

    const QStringList questions = f.seams.texts(QStringLiteral("saferisky"));
    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (asked) {
        // The question names the address, the hosts that would reach it, and what it risks.
        QVERIFY(questions.front().contains(host));
        QVERIFY(questions.front().contains(QLatin1String("(127.0.0.0/8, 192.168.1.0/24)")));
        QVERIFY(questions.front().contains(QLatin1String("nothing is encrypted")));
        QVERIFY(questions.front().endsWith(QLatin1String("|Keep the server as it is|Open to the network")));
    }
    QVERIFY(serveUntil([&] { return !internals(f.session()).server().isResolving(); }, 10000));
    QCOMPARE(internals(f.session()).server().isListening(), listening);
    QCOMPARE(internals(f.session()).server().host(), hostAfter);
    // Declined, or failed, the dialog stays with the text typed.
    QCOMPARE(f.addressDialog()->isVisible(), (asked && !openIt) || !listening);
    // Loopback only: the status bar does not say the server is open.
    QVERIFY(internals(f.session()).networkExposureText().isEmpty());
    QVERIFY(f.w->networkExposure()->text().isEmpty());
    f.addressDialog()->hide();
}

void TestServer::allowListKeepsOtherHostsOut()
{
    // The list kept by an earlier test of this process goes back to the loopback network.
    QVERIFY(saveAllowListText(defaultAllowListText()).isEmpty());
    ServedWindow f;
    QVERIFY(f.connect());
    const quint16 port = freePort();
    f.w->menus().serverAddress->trigger();
    QCOMPARE(f.addressDialog()->allowListEdit()->text(), QStringLiteral("127.0.0.0/8"));
    // A list that cannot be read changes nothing and says why.
    f.addressDialog()->allowListEdit()->setText(QStringLiteral("127.0.0.2/40"));
    f.addressDialog()->addressEdit()->setText(QStringLiteral("127.0.0.1:%1").arg(port));
    f.addressDialog()->okButton()->click();
    QVERIFY(f.addressDialog()->isVisible());
    QVERIFY(f.session().statusText().startsWith(QLatin1String("'127.0.0.2/40' is not an IPv4 host or network")));
    QCOMPARE(f.addressDialog()->allowListEdit()->palette().color(QPalette::Text), QColor(Qt::red));
    // One host only: 127.0.0.2.
    f.addressDialog()->allowListEdit()->setText(QStringLiteral("127.0.0.2"));
    f.addressDialog()->okButton()->click();
    QVERIFY(!f.addressDialog()->isVisible());
    QCOMPARE(readAllowListText(), QStringLiteral("127.0.0.2/32"));
    const int32_t vfo = f.sim.memory().vfoFrequency;

    // A peer at 127.0.0.3 is closed before its set_freq is read, is never a client, and is told once.
    for (int i = 0; i < 2; ++i) {
        QTcpSocket outsider;
        QVERIFY(outsider.bind(QHostAddress(QStringLiteral("127.0.0.3"))));
        outsider.connectToHost(QHostAddress::LocalHost, port);
        outsider.write("F 14000000\n");
        QVERIFY(serveUntil([&] { return outsider.state() == QAbstractSocket::UnconnectedState; }, 10000));
        QVERIFY(outsider.readAll().isEmpty());
    }
    QCOMPARE(internals(f.session()).radio().clientCount, 0);
    QVERIFY(internals(f.session()).server().isListening());
    QCOMPARE(f.session().statusText(),
             QStringLiteral("Rig control refused connections from hosts not on the allow-list: 1 since the last "
                            "notice, the last from 127.0.0.3"));

    // The host on the list is served as ever.
    QTcpSocket allowed;
    QVERIFY(allowed.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    allowed.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(allowed.waitForConnected(5000));
    allowed.write("f\n");
    QByteArray answer;
    QVERIFY(serveUntil(
        [&] {
            answer += allowed.readAll();
            return answer.endsWith('\n');
        },
        10000));
    QCOMPARE(answer, QByteArray::number(vfo) + '\n');
    QCOMPARE(internals(f.session()).radio().clientCount, 1);
    QCOMPARE(f.sim.memory().vfoFrequency, vfo);
}

void TestServer::serverForThisRunIsNotSaved()
{
    QVERIFY(saveAllowListText(defaultAllowListText()).isEmpty());
    ServedWindow f;
    const quint16 port = freePort();
    // As main() hands over --listen and --allow: nothing is asked, nothing is saved.
    QCOMPARE(f.session().setServerForThisRun(QStringLiteral("127.0.0.4:%1").arg(port), QStringLiteral("127.0.0.5")),
             QString());
    QCOMPARE(f.session().setServerForThisRun(QStringLiteral("127.0.0.4"), QString()),
             QStringLiteral("'127.0.0.4' is not address:port"));
    QVERIFY(f.connect());
    QCOMPARE(internals(f.session()).server().serverAddress(), QHostAddress(QStringLiteral("127.0.0.4")));
    QCOMPARE(internals(f.session()).server().serverPort(), port);
    QCOMPARE(f.session().allowListText(), QStringLiteral("127.0.0.5/32"));
    QCOMPARE(readAllowListText(), defaultAllowListText());
    QVERIFY(f.seams.texts(QStringLiteral("saferisky")).isEmpty());
}

void TestServer::addressInUse()
{
    ServedWindow f;
    QVERIFY(f.connect());
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
    f.w->menus().serverAddress->trigger();
    f.addressDialog()->addressEdit()->setText(QStringLiteral("127.0.0.1:%1").arg(squatter.serverPort()));
    f.addressDialog()->okButton()->click();
    QVERIFY(f.addressDialog()->isVisible());
    QVERIFY(f.session().statusText().startsWith(QStringLiteral("NET Error: ")));
    QVERIFY(!internals(f.session()).server().isListening());
    QCOMPARE(f.addressDialog()->addressEdit()->palette().color(QPalette::Text), QColor(Qt::red));
    // Typing turns the text black again; a working address clears the complaint.
    f.addressDialog()->addressEdit()->setText(QStringLiteral("127.0.0.1:%1").arg(freePort()));
    QCOMPARE(f.addressDialog()->addressEdit()->palette().color(QPalette::Text), QColor(Qt::black));
    f.addressDialog()->okButton()->click();
    QVERIFY(!f.addressDialog()->isVisible());
    QCOMPARE(f.session().statusText(), QString());
}

void TestServer::setFreqAnswersWhateverTheEncoderSays_data()
{
    QTest::addColumn<QByteArray>("replyLine"); // empty: the simulator's own status line
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("errorReports");
    QTest::newRow("status reply") << QByteArray() << QByteArray("RPRT 0\n") << 0;
    QTest::newRow("frequency field one digit short")
        << QByteArray("S0F7074000M000:--------Z1U0B0L1P00005000") << QByteArray("RPRT -8\n") << 1;
    QTest::newRow("P ends the line") << QByteArray("S0F07074000M000:--------Z1U0B0L1P") << QByteArray("RPRT -8\n") << 1;
    QTest::newRow("letters in the channel field")
        << QByteArray("S0F07074000MABC:--------Z1U0B0L1P00005000") << QByteArray("RPRT -8\n") << 1;
    QTest::newRow("no frequency field") << QByteArray("ERR") << QByteArray("RPRT -8\n") << 0;
    QTest::newRow("frequency tag without digits")
        << QByteArray("S0FM000:--------Z1U0B0L1P00005000") << QByteArray("RPRT -8\n") << 0;
}

void TestServer::setFreqAnswersWhateverTheEncoderSays()
{
    QFETCH(QByteArray, replyLine);
    QFETCH(QByteArray, answer);
    QFETCH(int, errorReports);
    ServedWindow f;
    QVERIFY(f.connect());
    internals(f.session()).pollTimer().stop();
    EncoderFaults faults;
    faults.answerLine = replyLine;
    f.sim.setFaults(faults);
    Client c(f.port);
    QVERIFY(c.ok);
    f.sim.clearReceived();
    const QByteArray confirmed = QByteArray::number(internals(f.session()).radio().vfoFrequency) + '\n';
    // One answer line, at once: Hamlib's client would otherwise wait 10 s and send again.
    QCOMPARE(c.ask("F 7074000\n"), answer);
    QCOMPARE(f.sim.frames(), QList<QByteArray>{"F7074000\r"});
    // The operator still hears of a reply that could not be read.
    QTRY_COMPARE(f.seams.texts("error").size(), errorReports);
    // The connection goes on as before; a reply without a readable frequency confirmed nothing.
    const bool frequencyRead = replyLine.isEmpty() || replyLine.contains("F07074000");
    QCOMPARE(c.ask("f\n"), frequencyRead ? QByteArray("7074000\n") : confirmed);
    QCOMPARE(c.socket.bytesAvailable(), 0);
}

void TestServer::connectKeepsAServerFailureInView()
{
    ServedWindow f;
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::LocalHost, f.port));
    QVERIFY(f.connect());
    const QString error = QStringLiteral("NET Error: Bind to 127.0.0.1:%1 [%2]: %3")
                              .arg(f.port)
                              .arg(EADDRINUSE)
                              .arg(QString::fromLocal8Bit(std::strerror(EADDRINUSE)));
    // Both the encoder found and the server not listening.
    QCOMPARE(f.session().statusText(), internals(f.session()).identityText() + QStringLiteral("; ") + error);
    QCOMPARE(f.w->clientIndicator()->toolTip(), error);
    QVERIFY(!internals(f.session()).server().isListening());

    // A later listen that succeeds clears both.
    f.w->menus().serverAddress->trigger();
    f.addressDialog()->addressEdit()->setText(QStringLiteral("127.0.0.1:%1").arg(freePort()));
    f.addressDialog()->okButton()->click();
    QVERIFY(internals(f.session()).server().isListening());
    QCOMPARE(f.session().statusText(), internals(f.session()).identityText());
    QCOMPARE(f.w->clientIndicator()->toolTip(), QString());
}

void TestServer::clientCountFollowsAListenThatDropsClients()
{
    ServedWindow f;
    QVERIFY(f.connect());
    Client c(f.port);
    QTRY_COMPARE(internals(f.session()).radio().clientCount, 1);
    QVERIFY(f.w->clientIndicator()->isVisible());

    // The address dialog's listen replaces the server and drops the client: nobody is left to count.
    f.w->menus().serverAddress->trigger();
    f.addressDialog()->addressEdit()->setText(QStringLiteral("127.0.0.1:%1").arg(f.port));
    f.addressDialog()->okButton()->click();
    QTRY_COMPARE(c.socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(internals(f.session()).radio().clientCount, 0);
    QVERIFY(f.w->clientIndicator()->isHidden());
    Client d(f.port);
    QTRY_COMPARE(internals(f.session()).radio().clientCount, 1);
}

void TestServer::addressDialogLooksUpNames_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("name of this machine") << "localhost" << true;
    QTest::newRow("name that does not resolve") << "kv284-no-such-host.invalid" << false;
}

void TestServer::addressDialogLooksUpNames()
{
    QFETCH(QString, host);
    QFETCH(bool, accepted);
    ServedWindow f;
    QVERIFY(f.connect());
    const quint16 newPort = freePort();
    f.w->menus().serverAddress->trigger();
    f.addressDialog()->addressEdit()->setText(QStringLiteral("%1:%2").arg(host).arg(newPort));
    // A name other than localhost may stand for any address: the operator is asked, and goes on.
    f.seams.riskyChoices = {true};
    f.addressDialog()->okButton()->click();
    QCOMPARE(f.seams.texts(QStringLiteral("saferisky")).size(), host == QLatin1String("localhost") ? 0 : 1);
    // OK returns before the answer: the window, the poll and the clients go on meanwhile.
    QVERIFY(internals(f.session()).server().isResolving());
    QVERIFY(f.addressDialog()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!internals(f.session()).server().isResolving(), 60000);
    QCOMPARE(f.addressDialog()->isVisible(), !accepted);
    QCOMPARE(internals(f.session()).server().isListening(), accepted);
    if (accepted) {
        QCOMPARE(f.session().statusText(), internals(f.session()).identityText());
        Client c(newPort);
        QVERIFY(c.ok);
        QCOMPARE(c.ask("\\chk_vfo\n"), QByteArray("0\n"));
    } else {
        QVERIFY2(f.session().statusText().startsWith(QStringLiteral("NET Error: Resolve host name ") + host +
                                                     QLatin1Char(':')),
                 qPrintable(f.session().statusText()));
        QCOMPARE(f.addressDialog()->addressEdit()->palette().color(QPalette::Text), QColor(Qt::red));
    }
    f.addressDialog()->hide();
}

void TestServer::hamlibRigctl()
{
    const QString rigctl = QStandardPaths::findExecutable(QStringLiteral("rigctl"));
    if (rigctl.isEmpty())
        QSKIP("Hamlib's rigctl is not installed");
    ServedWindow f;
    QVERIFY(f.connect());
    const QString address = QStringLiteral("127.0.0.1:%1").arg(f.port);
    auto run = [&](const QStringList &command) {
        QProcess p;
        p.start(rigctl, QStringList{"-m", "2", "-r", address} + command);
        // The window answers from this thread's event loop while rigctl runs.
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 30000))
            return QStringLiteral("rigctl did not finish");
        return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    };
    QCOMPARE(run({"F", "14074000"}), QString());
    QCOMPARE(f.sim.memory().vfoFrequency, 14074000);
    QCOMPARE(run({"f"}), QStringLiteral("14074000"));
    QCOMPARE(run({"F", "50000"}), QString());
    QCOMPARE(run({"f"}), QStringLiteral("100000"));
    QCOMPARE(f.w->vfoLine()->text(), QStringLiteral("FREQ:    100,000"));
    // get_lock_mode ends with a status line, as Hamlib's rigctld answers it; a 4.5 client reads one line and
    // clears the rest before its next command, so the next answer is still its own.
    QCOMPARE(run({"get_lock_mode", "get_powerstat"}), QStringLiteral("0\n1"));
}

QTEST_MAIN(TestServer)
#include "tst_server.moc"
