// SPDX-License-Identifier: GPL-3.0-or-later
#include "radiobench.h"

#include "benchclient.h"
#include "benchtable.h"
#include "benchwindow.h"
#include "childprocess.h"
#include "encodersim.h"
#include "freeport.h"
#include "linktrace.h"
#include "operatoractions.h"
#include "radiocontrol.h"
#include "recordingrig.h"
#include "rigcommands.h"
#include "rigserver.h"
#include "serve.h"
#include "sessioninternals.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const QString Section = QStringLiteral("radio");
constexpr int kSamples = 40;
constexpr int kNotches = 500;
constexpr double kEncoderPollMs = 300;
constexpr double kFastPollMs = 50;

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A client of rigctld on a blocking loopback socket: one line asked, one line answered.
class LineClient {
public:
    explicit LineClient(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval timeout{5, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~LineClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LineClient(const LineClient &) = delete;
    LineClient &operator=(const LineClient &) = delete;

    // The first line of the answer; empty on an error or a time-out.
    QByteArray ask(const QByteArray &request)
    {
        if (m_fd < 0 || ::write(m_fd, request.constData(), size_t(request.size())) != request.size())
            return {};
        QByteArray line;
        char c = 0;
        while (::read(m_fd, &c, 1) == 1) {
            if (c == '\n')
                return line;
            line += c;
        }
        return {};
    }

private:
    int m_fd = -1;
};

// The radio's frequency as a second client of rigctld sees it, read on a thread of its own as fast as
// rigctld answers, so that the program's event loop never waits for it.
class DialWatcher {
public:
    explicit DialWatcher(quint16 port) : m_port(port)
    {
        m_thread = std::thread([this] {
            LineClient client(m_port);
            while (!m_stop) {
                const qint64 hz = client.ask("f\n").trimmed().toLongLong();
                if (hz <= 0)
                    return;
                if (hz > 0 && hz != m_hz) {
                    m_changedAt = Clock::now().time_since_epoch().count();
                    m_hz = hz;
                }
            }
        });
    }
    ~DialWatcher()
    {
        m_stop = true;
        m_thread.join();
    }
    qint64 frequency() const { return m_hz; }
    Clock::time_point changedAt() const { return Clock::time_point(Clock::duration(m_changedAt.load())); }

private:
    quint16 m_port;
    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_hz = 0;
    std::atomic<Clock::rep> m_changedAt = 0;
    std::thread m_thread;
};

bool turnDial(quint16 port, qint64 hz)
{
    LineClient client(port);
    return client.ask("F " + QByteArray::number(hz) + "\n") == "RPRT 0";
}

void addPercentiles(BenchTable &table, const QString &name, std::vector<double> samples, double goalMs)
{
    if (samples.empty()) {
        table.add(Section, name, QStringLiteral("failed"));
        return;
    }
    std::sort(samples.begin(), samples.end());
    const double p99 = percentile(samples, 0.99);
    table.add(Section, name + QStringLiteral(" p50 / p99"),
              figure(percentile(samples, 0.50), 1) + QStringLiteral(" / ") + figure(p99, 1, QStringLiteral("ms")),
              QStringLiteral("p99 < ") + figure(goalMs, 0, QStringLiteral("ms")),
              ratio(p99, goalMs, QStringLiteral("goal"), Want::Below));
}

RadioSettings radioAt(const QString &port, int model)
{
    RadioSettings settings;
    settings.model = model;
    settings.port = port;
    return settings;
}

// The encoder link's load over a window: the process's CPU time and the share of the line's 11,520 bytes a
// second (115200 baud, 8N1) that the frames and replies took.
struct LinkLoad {
    double cpuMsPerSecond = 0;
    double wirePercent = 0;
};

LinkLoad measureLoad(BenchWindow &window, std::chrono::milliseconds span, const std::function<void()> &tick,
                     std::chrono::milliseconds tickEvery)
{
    const LinkTrace &trace = internals(window.session()).link().trace();
    const qint64 from = trace.msSinceStart();
    const double cpuBefore = processCpuSeconds();
    const auto start = Clock::now();
    auto nextTick = start;
    (void)serveUntil(
        [&] {
            if (tick && Clock::now() >= nextTick) {
                tick();
                nextTick += tickEvery;
            }
            return Clock::now() - start >= span;
        },
        int(span.count()) + 10000);
    const double seconds = milliseconds(Clock::now() - start) / 1000.0;
    const double cpu = processCpuSeconds() - cpuBefore;
    qint64 bytes = 0;
    for (const LinkEvent &event : trace.events())
        if (event.ms >= from && (event.kind == LinkEventKind::Sent || event.kind == LinkEventKind::Reply))
            bytes += event.bytes.size();
    return {cpu * 1000.0 / seconds, 100.0 * double(bytes) / seconds / 11520.0};
}

// followKnob: the encoder's poll follows its knob closely while the radio follows the encoder.
void benchFollowing(BenchTable &table, EncoderSimulator &sim, bool followKnob)
{
    const QString mode = followKnob ? QStringLiteral("fast poll on") : QStringLiteral("fast poll off");
    const quint16 rigPort = freePort();
    QProcess rigctld;
    rigctld.start(QStringLiteral("rigctld"),
                  {QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-T"), QStringLiteral("127.0.0.1"),
                   QStringLiteral("-t"), QString::number(rigPort)});
    endWithParent(rigctld);
    if (!rigctld.waitForStarted(10000) || !serveUntil([&] { return turnDial(rigPort, 7074000); }, 15000)) {
        table.add(Section, QStringLiteral("rigctld -m 1"), QStringLiteral("did not start"));
        return;
    }
    // The radio's own set time: a set asked of rigctld and answered, before the program is linked to it.
    std::vector<double> setTimes;
    for (int i = 0; i < kSamples; ++i) {
        const auto asked = Clock::now();
        if (turnDial(rigPort, 7074000 + (i % 2) * 10))
            setTimes.push_back(milliseconds(Clock::now() - asked));
    }
    (void)turnDial(rigPort, 7074000);
    std::sort(setTimes.begin(), setTimes.end());
    const double setMs = setTimes.empty() ? 0 : percentile(setTimes, 0.99);

    BenchWindow window;
    RadioControl &radio = window.session().radioControl();
    RadioSettings linked = radioAt(QStringLiteral("127.0.0.1:%1").arg(rigPort), 2);
    linked.followKnob = followKnob;
    radio.setForThisRun(linked);
    QString error;
    if (!window.connect(sim.portPath(), &error) ||
        !serveUntil([&] { return sim.memory().vfoFrequency == 7074000; }, 20000)) {
        table.add(Section, QStringLiteral("knob and radio (%1)").arg(mode), QStringLiteral("failed: ") + error);
        endChildProcess(rigctld);
        return;
    }
    const double interval = RadioSettings::kDefaultIntervalMs;
    std::vector<double> knobToRadio;
    std::vector<double> radioToKnob;
    QRandomGenerator phases(284);
    {
        DialWatcher dial(rigPort);
        for (int i = 0; i < kSamples; ++i) {
            // The encoder's own knob, as the poll sees it, turned at any moment of the poll's period. Each turn
            // comes within 2 s of the last, as an operator's turns do: the fast poll, when on, is still
            // running (only the first turn after a rest meets the resting poll).
            const auto phase = Clock::now() + std::chrono::milliseconds(phases.bounded(int(kEncoderPollMs)));
            (void)serveUntil([&] { return Clock::now() >= phase; }, 1000);
            const int32_t knob = 7080000 + i * 1000;
            EncoderMemory memory = sim.memory();
            memory.vfoFrequency = knob;
            const auto turned = Clock::now();
            sim.setMemory(memory);
            if (serveUntil([&] { return dial.frequency() == knob; }, 10000))
                knobToRadio.push_back(milliseconds(dial.changedAt() - turned));
            // The radio's own dial, turned at any moment of the radio's poll period.
            const auto dialPhase = Clock::now() + std::chrono::milliseconds(phases.bounded(int(interval)));
            (void)serveUntil([&] { return Clock::now() >= dialPhase; }, 1000);
            const int32_t dialed = 14000000 + i * 1000;
            const auto dialTurned = Clock::now();
            if (turnDial(rigPort, dialed) && serveUntil([&] { return sim.memory().vfoFrequency == dialed; }, 10000))
                radioToKnob.push_back(milliseconds(Clock::now() - dialTurned));
            // Let the radio's reading of its own dial settle before the next knob change.
            const int from = sim.exchanges();
            (void)serveUntil([&] { return sim.exchanges() >= from + 2; }, 5000);
        }
    }
    addPercentiles(
        table, QStringLiteral("knob to radio, %1 (encoder's change while turning until rigctld holds it)").arg(mode),
        knobToRadio, followKnob ? setMs + kFastPollMs + 100 : kEncoderPollMs + 50);
    if (followKnob)
        table.add(Section, QStringLiteral("radio's own set (rigctld's dummy, p99)"),
                  figure(setMs, 1, QStringLiteral("ms")));
    addPercentiles(
        table,
        QStringLiteral("radio to knob, %1 (rigctld's dial at a random moment until the encoder's VFO)").arg(mode),
        radioToKnob, interval + 100);

    // The load: at rest (the fast spell over), and while the knob turns every 250 ms.
    (void)serveUntil([&] { return !internals(window.session()).fastPoll(); }, 10000);
    const LinkLoad rest = measureLoad(window, 3s, {}, 1s);
    int32_t knob = 7200000;
    const LinkLoad turning = measureLoad(
        window, 3s,
        [&] {
            EncoderMemory memory = sim.memory();
            memory.vfoFrequency = (knob += 100);
            sim.setMemory(memory);
        },
        250ms);
    const auto loadText = [](const LinkLoad &load) {
        return figure(load.cpuMsPerSecond, 1, QStringLiteral("ms CPU/s")) + QStringLiteral(", ") +
               figure(load.wirePercent, 1, QStringLiteral("% of the line"));
    };
    table.add(Section, QStringLiteral("load at rest, %1 (3 s)").arg(mode), loadText(rest));
    table.add(Section, QStringLiteral("load while the knob turns every 250 ms, %1 (3 s)").arg(mode), loadText(turning));
    window.session().disconnectEncoder();
    endChildProcess(rigctld);
}

// setMs: how long the radio takes to answer a set (0: at once; a serial radio at 9600 baud takes tens of
// milliseconds).
void benchNotches(BenchTable &table, EncoderSimulator &sim, int setMs)
{
    // The radio here is a rig-control server of the program's own kind that records every set it is sent.
    RecordingRig rig;
    rig.state.vfoFrequency = 7074000;
    QTimer slowRadio;
    if (setMs > 0) {
        rig.answering = RecordingRig::Answering::Later;
        QObject::connect(&slowRadio, &QTimer::timeout, [&rig] { rig.answerWaiting(); });
        slowRadio.start(setMs);
    }
    const QString name =
        QStringLiteral("sets sent for 500 notches in a second, radio answering a set in %1 ms").arg(setMs);
    RigServer server;
    QObject::connect(&server, &RigServer::messageReceived,
                     [&](QTcpSocket *c, const QByteArray &m) { answerClientMessage(server, c, m, rig); });
    if (!server.listen(QStringLiteral("127.0.0.1"), 0)) {
        table.add(Section, name, QStringLiteral("no server"));
        return;
    }
    BenchWindow window;
    window.session().radioControl().setForThisRun(radioAt(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), 2));
    QString error;
    if (!window.connect(sim.portPath(), &error) ||
        !serveUntil([&] { return sim.memory().vfoFrequency == 7074000; }, 20000)) {
        table.add(Section, name, QStringLiteral("failed: ") + error);
        return;
    }
    rig.frequencies.clear();
    // 500 notches on the 10 Hz digit in one second, as a fast spin of the wheel.
    int sent = 0;
    const auto start = Clock::now();
    (void)serveUntil(
        [&] {
            const int due = std::min(kNotches, int((Clock::now() - start) / 2ms) + 1);
            for (; sent < due; ++sent)
                window.session().actions().tuneVfo(13, true);
            return sent == kNotches;
        },
        20000);
    // The last value the encoder took is the one the radio must end on.
    const bool settled = serveUntil([&] { return internals(window.session()).exchanges().idle(); }, 20000);
    const bool arrived =
        settled &&
        serveUntil(
            [&] { return rig.state.vfoFrequency == sim.memory().vfoFrequency && sim.memory().vfoFrequency != 7074000; },
            20000);
    table.add(Section, name,
              QString::number(rig.frequencies.size()) + (arrived ? QString() : QStringLiteral(" (last not arrived)")),
              QStringLiteral("coalesced, last arrives"),
              arrived ? QStringLiteral("last arrived") : QStringLiteral("missed"));
    window.session().disconnectEncoder();
}

void benchSilentRadio(BenchTable &table, EncoderSimulator &sim)
{
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return;
    BenchWindow window;
    window.session().radioControl().setForThisRun(radioAt(QString::fromLocal8Bit(name), 1020));
    QString error;
    if (!window.connect(sim.portPath(), &error)) {
        table.add(Section, QStringLiteral("get_freq while the radio is silent"), QStringLiteral("failed: ") + error);
        return;
    }
    const quint16 port = internals(window.session()).server().serverPort();
    std::vector<double> latencies;
    runClients(1, [&](int) {
        RigClient client;
        if (!client.connect(port))
            return;
        const auto end = Clock::now() + 3s;
        while (Clock::now() < end) {
            const auto asked = Clock::now();
            if (!client.ask("f\n", 1))
                return;
            latencies.push_back(milliseconds(Clock::now() - asked));
            std::this_thread::sleep_for(5ms);
        }
    });
    addPercentiles(table, QStringLiteral("get_freq while the radio is silent (3 s, every 5 ms)"), latencies, 50);
    const auto disconnectStart = Clock::now();
    window.session().disconnectEncoder();
    table.add(Section, QStringLiteral("Disconnect with a radio call blocked"),
              figure(milliseconds(Clock::now() - disconnectStart), 3, QStringLiteral("ms")),
              QStringLiteral("< 2000 ms"));
    ::close(slave);
    ::close(master);
}

} // namespace

void benchRadio(BenchTable &table)
{
    EncoderSimulatorOptions options;
    options.restartMs = 0;
    options.recordInput = false;
    EncoderSimulator sim(options);
    QString error;
    if (!sim.start(&error)) {
        table.add(Section, QStringLiteral("simulator"), error);
        return;
    }
    benchFollowing(table, sim, true);
    benchFollowing(table, sim, false);
    benchNotches(table, sim, 0);
    benchNotches(table, sim, 30);
    benchSilentRadio(table, sim);
}
