// SPDX-License-Identifier: GPL-3.0-or-later
#include "rigctlbench.h"

#include "benchclient.h"
#include "benchtable.h"
#include "benchwindow.h"
#include "childprocess.h"
#include "encoderfirmware.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "encodersession.h"
#include "exchangequeue.h"
#include "freeport.h"
#include "rigserver.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const QString Section = QStringLiteral("rigctl");
// Each figure: the program and its peer in alternating slices, so that both meet the same load of a shared
// machine; in a slice every client asks for its length or this many times, whichever comes first.
constexpr int kSlices = 6;
constexpr auto kSliceTime = 250ms;
constexpr int kMaxRequestsPerClient = 100000;
// The flood: this many bytes of get_freq lines behind one set_freq, against an encoder that answers this late.
constexpr qsizetype kFloodBytes = 1024 * 1024;
constexpr int kFloodReplyDelayMs = 500;
// Meanwhile another client asks this often.
constexpr auto kFloodAskInterval = 1ms;
constexpr double kFloodLatencyGoalMs = 50;
constexpr double kFloodGrowthGoalMiB = 8;

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

QByteArray answerTo(quint16 port, const QByteArray &request)
{
    QByteArray answer;
    runClients(1, [&](int) {
        RigClient client;
        if (client.connect(port))
            answer = client.answer(request);
    });
    return answer;
}

// What clients saw in one or more slices of time.
struct Samples {
    std::vector<double> latenciesMs;
    double seconds = 0;
    bool failed = false;

    void add(const Samples &other)
    {
        latenciesMs.insert(latenciesMs.end(), other.latenciesMs.begin(), other.latenciesMs.end());
        seconds += other.seconds;
        failed |= other.failed;
    }
};

struct LoadFigures {
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    bool failed = true;
};

LoadFigures figuresOf(Samples samples)
{
    LoadFigures figures;
    if (samples.latenciesMs.empty() || samples.seconds <= 0)
        return figures;
    std::sort(samples.latenciesMs.begin(), samples.latenciesMs.end());
    figures.failed = samples.failed;
    figures.perSecond = double(samples.latenciesMs.size()) / samples.seconds;
    figures.p50Ms = percentile(samples.latenciesMs, 0.50);
    figures.p99Ms = percentile(samples.latenciesMs, 0.99);
    return figures;
}

// Each client asks once to settle its connection, then all ask in a loop together for the slice's time.
Samples load(quint16 port, const QByteArray &request, int answerLines, int clients, Clock::duration slice)
{
    struct PerClient {
        std::vector<double> latenciesMs;
        Clock::time_point start, end;
        bool failed = false;
    };
    std::vector<PerClient> results(static_cast<size_t>(clients));
    std::latch ready(clients);
    runClients(clients, [&](int i) {
        PerClient &mine = results[size_t(i)];
        RigClient client;
        mine.failed = !client.connect(port) || !client.ask(request, answerLines);
        ready.arrive_and_wait();
        if (mine.failed)
            return;
        mine.latenciesMs.reserve(size_t(kMaxRequestsPerClient));
        mine.start = Clock::now();
        const auto deadline = mine.start + slice;
        for (auto now = mine.start; now < deadline && mine.latenciesMs.size() < size_t(kMaxRequestsPerClient);) {
            if (!client.ask(request, answerLines)) {
                mine.failed = true;
                break;
            }
            const auto answered = Clock::now();
            mine.latenciesMs.push_back(milliseconds(answered - now));
            now = answered;
        }
        mine.end = Clock::now();
    });

    Samples samples;
    Clock::time_point first = Clock::time_point::max(), last = Clock::time_point::min();
    for (const PerClient &result : results) {
        samples.failed |= result.failed;
        samples.latenciesMs.insert(samples.latenciesMs.end(), result.latenciesMs.begin(), result.latenciesMs.end());
        if (!result.latenciesMs.empty()) {
            first = std::min(first, result.start);
            last = std::max(last, result.end);
        }
    }
    if (!samples.latenciesMs.empty())
        samples.seconds = std::chrono::duration<double>(last - first).count();
    return samples;
}

// Hamlib's rigctld with its dummy rig on a free loopback port.
class Rigctld {
public:
    ~Rigctld() { endChildProcess(m_process, 5000); }

    bool start(QString *error)
    {
        m_port = freePort();
        if (m_port == 0) {
            *error = QStringLiteral("no free loopback port");
            return false;
        }
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        endWithParent(m_process);
        m_process.start(QStringLiteral("rigctld"),
                        {QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-T"), QStringLiteral("127.0.0.1"),
                         QStringLiteral("-t"), QString::number(m_port)});
        if (!m_process.waitForStarted(10000)) {
            *error = QStringLiteral("rigctld: ") + m_process.errorString() +
                     QStringLiteral(" (installed by tools/deps.sh, Debian package libhamlib-utils)");
            return false;
        }
        // It listens a moment after it starts.
        const auto deadline = Clock::now() + 10s;
        while (Clock::now() < deadline && m_process.state() == QProcess::Running) {
            RigClient client;
            if (client.connect(m_port))
                return true;
            m_process.waitForFinished(20);
        }
        *error = QStringLiteral("rigctld did not listen on port ") + QString::number(m_port);
        return false;
    }
    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

struct Command {
    const char *name;
    QByteArray request;
    // The program's whole answer, as a client must see it.
    bool (*answerValid)(const QByteArray &answer);
};

const Command Commands[] = {
    {"get_freq", "f\n",
     [](const QByteArray &answer) {
         bool number = false;
         answer.trimmed().toLongLong(&number);
         return number && answer.endsWith('\n') && answer.count('\n') == 1;
     }},
    {"set_freq", "F 14074000\n", [](const QByteArray &answer) { return answer == "RPRT 0\n"; }},
    {"dump_state", "\\dump_state\n",
     [](const QByteArray &answer) { return answer.count('\n') == 37 && answer.endsWith("\ndone\n"); }},
};

QString latencies(const LoadFigures &figures)
{
    return figure(figures.p50Ms, 3) + QStringLiteral(" / ") + figure(figures.p99Ms, 3, QStringLiteral("ms"));
}

QString rate(const LoadFigures &figures)
{
    return figure(figures.perSecond, 0, QStringLiteral("/s"));
}

// The floor under every latency here: one client and a thread that echoes each line at once, both on
// blocking sockets; appends the round trips of one slice to times.
void echoRoundTrips(std::vector<double> &times, Clock::duration slice)
{
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost, 0))
        return;
    const int listening = int(listener.socketDescriptor());
    std::thread echo([listening] {
        pollfd incoming{listening, POLLIN, 0};
        if (::poll(&incoming, 1, kReceiveTimeoutMs) <= 0)
            return;
        const int fd = ::accept(listening, nullptr, nullptr);
        if (fd < 0)
            return;
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const timeval timeout{kReceiveTimeoutMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        char buffer[256];
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            if (::send(fd, buffer, size_t(got), MSG_NOSIGNAL) != got)
                break;
        ::close(fd);
    });
    {
        RigClient client;
        if (client.connect(listener.serverPort())) {
            const auto deadline = Clock::now() + slice;
            for (int i = 0; i < kMaxRequestsPerClient && Clock::now() < deadline; ++i) {
                const auto start = Clock::now();
                if (!client.ask("f\n", 1))
                    break;
                times.push_back(milliseconds(Clock::now() - start));
            }
        }
    }
    echo.join();
}

// One "F" exchange on the wire at 115200 baud, 8N1: the frame out, the status line with its CR LF, "OK" CR LF.
double wireExchangeMs()
{
    EncoderMemory memory;
    memory.vfoFrequency = 14074000;
    const qsizetype bytes = buildFrame("F", "14074000").size() + statusLineOf(memory).size() + 2 + 4;
    return double(bytes) * 10.0 / 115200.0 * 1e3;
}

// The "F" exchange that set_freq makes, as the session makes it: queued, its reply collected from the event
// loop, the next one queued from the completion of the one before; each one's time appended to times.
void timeExchanges(EncoderSession &session, int count, std::vector<double> &times)
{
    QEventLoop loop;
    int left = count;
    Clock::time_point start;
    std::function<void()> next = [&] {
        start = Clock::now();
        internals(session).exchanges().enqueue(EncoderRequests::tune(14074000), nullptr,
                                               [&](const ExchangeOutcome &outcome) {
                                                   internals(session).applyStatus(outcome.reply);
                                                   times.push_back(milliseconds(Clock::now() - start));
                                                   if (--left > 0 && outcome.written)
                                                       next();
                                                   else
                                                       loop.quit();
                                               });
    };
    QTimer::singleShot(0, &loop, next);
    // A simulator that stopped answering ends the slice.
    QTimer::singleShot(30s, &loop, &QEventLoop::quit);
    loop.exec();
}

struct SetFreqAgainstExchange {
    double exchangeP50Ms = 0;
    double echoP50Ms = 0;
    LoadFigures setFreq;
};

// One client's set_freq, the bare exchange and the bare loopback round trip in alternating slices.
SetFreqAgainstExchange interleaved(EncoderSession &session, quint16 port)
{
    std::vector<double> exchanges, echoes;
    Samples requests;
    for (int slice = 0; slice < kSlices; ++slice) {
        timeExchanges(session, 150, exchanges);
        requests.add(load(port, "F 14074000\n", 1, 1, kSliceTime));
        echoRoundTrips(echoes, kSliceTime / 2);
    }
    std::sort(exchanges.begin(), exchanges.end());
    std::sort(echoes.begin(), echoes.end());
    return {percentile(exchanges, 0.5), percentile(echoes, 0.5), figuresOf(std::move(requests))};
}

// The resident size of this process, where the program runs (VmRSS).
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// A client that sends all its lines at once and reads its answers as they come, both as fast as the server
// lets it: true when every line was answered.
bool floodAndRead(quint16 port, const QByteArray &lines)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const qsizetype expected = lines.count('\n');
    qsizetype sent = 0, answered = 0;
    char buffer[65536];
    while (answered < expected) {
        pollfd socket{fd, short(POLLIN | (sent < lines.size() ? POLLOUT : 0)), 0};
        // A server that stops answering ends the flood.
        if (::poll(&socket, 1, kReceiveTimeoutMs) <= 0)
            break;
        if (socket.revents & POLLOUT) {
            const ssize_t n = ::send(fd, lines.constData() + sent, size_t(lines.size() - sent), MSG_NOSIGNAL);
            if (n > 0)
                sent += n;
        }
        if (socket.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            answered += std::count(buffer, buffer + got, '\n');
        }
    }
    ::close(fd);
    return answered == expected;
}

struct FloodFigures {
    QString error;
    LoadFigures other;
    double growthMiB = 0;
    bool floodAnswered = false;
    // From the flood's first byte to its last answer.
    double floodSeconds = 0;
};

// A flooding client's set_freq waits on a slow encoder with kFloodBytes of get_freq pipelined behind it, while
// another client asks get_freq every kFloodAskInterval; the program's resident size is sampled meanwhile.
FloodFigures floodBehindSetFreq()
{
    FloodFigures figures;
    SimProcess sim;
    BenchWindow bench;
    if (!sim.start({QStringLiteral("--reply-delay"), QString::number(kFloodReplyDelayMs)}, &figures.error) ||
        !bench.connect(sim.portPath(), &figures.error))
        return figures;
    const quint16 port = internals(bench.session()).server().serverPort();
    const QByteArray lines = "F 14074000\n" + QByteArray("f\n").repeated(kFloodBytes / 2);
    // Made before the first sample, as is room for every latency: only the program's memory may grow.
    std::vector<double> waits(size_t(100000));
    size_t asked = 0;
    const qint64 before = residentBytes();
    qint64 peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentBytes()); });
    sampler.start(5);
    std::atomic<bool> flooding = true;
    bool askFailed = false;
    runClients(2, [&](int which) {
        if (which == 0) {
            const auto start = Clock::now();
            figures.floodAnswered = floodAndRead(port, lines);
            figures.floodSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            flooding = false;
            return;
        }
        RigClient client;
        if (!client.connect(port)) {
            askFailed = true;
            return;
        }
        for (auto next = Clock::now(); flooding && asked < waits.size(); next += kFloodAskInterval) {
            std::this_thread::sleep_until(next);
            const auto start = Clock::now();
            if (!client.ask("f\n", 1)) {
                askFailed = true;
                return;
            }
            waits[asked++] = milliseconds(Clock::now() - start);
        }
    });
    sampler.stop();
    peak = std::max(peak, residentBytes());
    waits.resize(asked);
    std::sort(waits.begin(), waits.end());
    figures.other.p50Ms = percentile(waits, 0.50);
    figures.other.p99Ms = percentile(waits, 0.99);
    figures.other.failed = askFailed || waits.empty();
    figures.growthMiB = double(peak - before) / (1024 * 1024);
    return figures;
}

// Clients pipelining set_freq to an encoder that answers late, then Disconnect: how deep the completions of
// the requests still waiting were nested in one another (1: each completed on its own, from the event loop).
int deepestNestingAtDisconnect(QString *error)
{
    constexpr int kClients = 32;
    constexpr int kLinesPerClient = 625;
    SimProcess sim;
    BenchWindow bench;
    if (!sim.start({QStringLiteral("--reply-delay"), QStringLiteral("150")}, error) ||
        !bench.connect(sim.portPath(), error))
        return -1;
    const quint16 port = internals(bench.session()).server().serverPort();
    const QByteArray lines = QByteArray("F 7074000\n").repeated(kLinesPerClient);
    std::atomic<int> connected = 0;
    QTimer disconnect;
    QObject::connect(&disconnect, &QTimer::timeout, [&] {
        // Once every client has its requests on the way and a few exchanges have gone by.
        if (connected == kClients) {
            disconnect.stop();
            QTimer::singleShot(1000, [&] { bench.session().disconnectEncoder(); });
        }
    });
    disconnect.start(10);
    runClients(kClients, [&](int) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool up = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        ++connected;
        if (up) {
            ::send(fd, lines.constData(), size_t(lines.size()), MSG_NOSIGNAL);
            // Until the program closes the connection at Disconnect.
            char buffer[4096];
            while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
        }
        if (fd >= 0)
            ::close(fd);
    });
    return internals(bench.session()).exchanges().deepestNesting();
}

} // namespace

void benchRigctl(BenchTable &table)
{
    SimProcess sim;
    BenchWindow bench;
    QString error;
    if (!sim.start({}, &error) || !bench.connect(sim.portPath(), &error)) {
        table.add(Section, "the program", "failed", error);
        return;
    }
    const quint16 programPort = internals(bench.session()).server().serverPort();
    Rigctld rigctld;
    const bool peer = rigctld.start(&error);
    if (!peer)
        table.add(Section, "rigctld -m 1", "failed", error);

    const SetFreqAgainstExchange setFreq = interleaved(bench.session(), programPort);
    const double exchangeMs = setFreq.exchangeP50Ms;
    table.add(Section, "one F exchange with the encoder (pty), p50", figure(exchangeMs, 3, "ms"));
    table.add(Section, "bare loopback round trip (echo thread), p50", figure(setFreq.echoP50Ms, 3, "ms"));
    table.add(Section, "set_freq, 1 client, p50, interleaved with the two above",
              setFreq.setFreq.failed ? "failed" : figure(setFreq.setFreq.p50Ms, 3, "ms"), "<= 1.1x one exchange",
              ratio(setFreq.setFreq.p50Ms, exchangeMs, "exchange", Want::Below, 1.1));
    // The loopback round trip, the event loop, the command and the answer: the same at any encoder speed.
    const double addedMs = setFreq.setFreq.p50Ms - exchangeMs;
    table.add(Section, "what set_freq adds to the exchange (p50 difference)", figure(addedMs, 3, "ms"));
    const double wireMs = wireExchangeMs();
    const double atWireMs = wireMs + addedMs;
    table.add(Section, "set_freq at 115200 baud: one wire exchange + what set_freq adds", figure(atWireMs, 3, "ms"),
              "<= 1.1x one exchange", ratio(atWireMs, wireMs, "wire exchange", Want::Below, 1.1));

    double getFreqP50[2] = {0, 0};
    for (const Command &command : Commands) {
        const QString name = QString::fromLatin1(command.name);
        const QByteArray programAnswer = answerTo(programPort, command.request);
        const int programLines = int(programAnswer.count('\n'));
        const int peerLines = peer ? int(answerTo(rigctld.port(), command.request).count('\n')) : 0;
        table.add(Section, name + ": answer lines, program / rigctld",
                  QStringLiteral("%1 / %2").arg(programLines).arg(peerLines));
        if (!command.answerValid(programAnswer)) {
            table.add(Section, name, "failed",
                      QStringLiteral("the program answered \"") + QString::fromLatin1(programAnswer.left(60)) + '"');
            continue;
        }
        for (int clients : {1, 8}) {
            const QString prefix = name + QStringLiteral(", %1 client%2: ").arg(clients).arg(clients == 1 ? "" : "s");
            const bool getFreq = name == QLatin1String("get_freq");
            // With one client get_freq is a bare round trip: its floor is measured alongside.
            const bool withFloor = getFreq && clients == 1;
            Samples mySamples, theirSamples;
            std::vector<double> echoes;
            for (int slice = 0; slice < kSlices; ++slice) {
                mySamples.add(load(programPort, command.request, programLines, clients, kSliceTime));
                if (peer && peerLines > 0)
                    theirSamples.add(load(rigctld.port(), command.request, peerLines, clients, kSliceTime));
                if (withFloor)
                    echoRoundTrips(echoes, kSliceTime);
            }
            const LoadFigures mine = figuresOf(std::move(mySamples));
            const LoadFigures theirs = figuresOf(std::move(theirSamples));
            if (mine.failed)
                table.add(Section, prefix + "program", "failed", "a client lost its connection or timed out");
            table.add(Section, prefix + "requests/s, program", rate(mine), getFreq ? ">= 2x rigctld" : "",
                      theirs.failed ? QString()
                                    : ratio(mine.perSecond, theirs.perSecond, "rigctld",
                                            getFreq ? Want::AtLeast : Want::Nothing, 2));
            table.add(Section, prefix + "requests/s, rigctld -m 1", theirs.failed ? "failed" : rate(theirs));
            const int slot = clients == 1 ? 0 : 1;
            if (getFreq) {
                getFreqP50[slot] = mine.p50Ms;
                table.add(Section, prefix + "p50 / p99, program", latencies(mine), "p99 < 1 ms",
                          ratio(mine.p99Ms, 1.0, "limit", Want::Below));
            } else if (name == QLatin1String("dump_state")) {
                table.add(Section, prefix + "p50 / p99, program", latencies(mine), "p50 <= 2x get_freq p50",
                          ratio(mine.p50Ms, getFreqP50[slot], "get_freq", Want::Below, 2.0));
            } else {
                // The GUI thread makes one exchange at a time: several clients queue behind each other.
                table.add(Section, prefix + "p50 / p99, program", latencies(mine), "",
                          ratio(mine.p50Ms, exchangeMs, "exchange"));
            }
            table.add(Section, prefix + "p50 / p99, rigctld -m 1", theirs.failed ? "failed" : latencies(theirs), "",
                      theirs.failed ? QString() : ratio(theirs.p50Ms, mine.p50Ms, "program"));
            if (withFloor) {
                std::sort(echoes.begin(), echoes.end());
                const double echoMs = percentile(echoes, 0.5);
                table.add(Section, prefix + "p50, bare loopback echo thread (the floor)", figure(echoMs, 3, "ms"), "",
                          echoMs > 0 ? QStringLiteral("program %1x, rigctld %2x")
                                           .arg(mine.p50Ms / echoMs, 0, 'f', 2)
                                           .arg(theirs.p50Ms / echoMs, 0, 'f', 2)
                                     : QString());
            }
        }
    }
    {
        QString error;
        const int deepest = deepestNestingAtDisconnect(&error);
        const QString name =
            QStringLiteral("32 clients x 625 set_freq, encoder 150 ms late, then Disconnect: deepest nesting of "
                           "completions");
        if (deepest < 0)
            table.add(Section, name, "failed", error);
        else
            table.add(Section, name, QString::number(deepest), "1");
    }
    // Last, with a window and a simulator of its own.
    {
        const FloodFigures flood = floodBehindSetFreq();
        const QString name = QStringLiteral("get_freq every 1 ms during 1 MiB of get_freq behind another client's "
                                            "set_freq, encoder %1 ms late: p50 / p99")
                                 .arg(kFloodReplyDelayMs);
        if (!flood.error.isEmpty()) {
            table.add(Section, name, "failed", flood.error);
        } else {
            table.add(Section, name, flood.other.failed ? "failed" : latencies(flood.other), "p99 < 50 ms",
                      flood.other.failed ? QStringLiteral("the client lost its connection or timed out")
                                         : ratio(flood.other.p99Ms, kFloodLatencyGoalMs, "limit", Want::Below));
            table.add(Section, "  the flooding client got every answer", flood.floodAnswered ? "yes" : "no", "yes");
            table.add(Section, "  the flood, from its first byte to its last answer",
                      figure(flood.floodSeconds, 2, "s"));
            table.add(Section, "  resident memory growth meanwhile", figure(flood.growthMiB, 2, "MiB"), "< 8 MiB",
                      ratio(flood.growthMiB, kFloodGrowthGoalMiB, "limit", Want::Below));
        }
    }
}
