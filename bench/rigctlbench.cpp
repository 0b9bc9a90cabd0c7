// SPDX-License-Identifier: GPL-3.0-or-later
#include "rigctlbench.h"

#include "benchclient.h"
#include "benchtable.h"
#include "benchwindow.h"
#include "childprocess.h"
#include "encoderfirmware.h"
#include "encoderprotocol.h"
#include "encodersession.h"
#include "exchangenow.h"
#include "freeport.h"
#include "rigserver.h"

#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include <arpa/inet.h>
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

// The "F" exchange that set_freq makes, run by the session itself on the GUI thread, appended to times.
void timeExchanges(EncoderSession &session, int count, std::vector<double> &times)
{
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        const std::optional<ExchangeOutcome> outcome =
            exchangeNow(session.exchanges(), EncoderRequests::tune(14074000));
        session.applyStatus(outcome ? outcome->reply : QByteArray());
        times.push_back(milliseconds(Clock::now() - start));
    }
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
    const quint16 programPort = bench.session().server().serverPort();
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
}
