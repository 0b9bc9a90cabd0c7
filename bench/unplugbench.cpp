// SPDX-License-Identifier: GPL-3.0-or-later
#include "unplugbench.h"

#include "benchclient.h"
#include "benchtable.h"
#include "benchwindow.h"
#include "encodersession.h"
#include "encodersim.h"
#include "serve.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const QString Section = QStringLiteral("unplug");
// One client asks for the frequency this often, for this long, in each state of the encoder.
constexpr auto kAskInterval = 100ms;
constexpr auto kAskTime = 3s;
constexpr double kLatencyGoalMs = 50;
// The wheel over the kilohertz digit, one notch this often.
constexpr int kKilohertzZone = 11;
constexpr auto kNotchInterval = 50ms;
// A fast spin: a notch every 20 ms, against an encoder that answers this late.
constexpr auto kFastNotchInterval = 20ms;
constexpr int kLateReplyMs = 150;
constexpr int kSettingClients = 4;
// Replugs, at moments spread over one period of the session's path check.
constexpr int kReplugs = 6;
// Longer than any replug may take: a replug that has not ended by then counts as failed.
constexpr auto kReplugLimit = 10s;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The get_freq round trips of one client asking at a steady pace, while the other clients send set_freq after
// set_freq, each waiting for the encoder's answer, and this thread serves the program.
std::vector<double> askWhileOthersSet(RigClient &asker, std::vector<std::unique_ptr<RigClient>> &setters, bool *failed)
{
    std::vector<double> latencies;
    std::atomic<bool> asking = true;
    runClients(1 + int(setters.size()), [&](int which) {
        if (which > 0) {
            while (asking && setters[which - 1]->ask("F 7074000\n", 1)) {
            }
            return;
        }
        auto next = Clock::now();
        const auto end = next + kAskTime;
        for (; next < end; next += kAskInterval) {
            std::this_thread::sleep_until(next);
            const auto start = Clock::now();
            if (!asker.ask("f\n", 1)) {
                *failed = true;
                break;
            }
            latencies.push_back(millisecondsBetween(start, Clock::now()));
        }
        asking = false;
    });
    std::sort(latencies.begin(), latencies.end());
    return latencies;
}

// The get_freq round trips of one client asking at a steady pace while this thread serves the program.
std::vector<double> askAtPace(RigClient &client, bool *failed)
{
    std::vector<std::unique_ptr<RigClient>> none;
    return askWhileOthersSet(client, none, failed);
}

void addLatencies(BenchTable &table, const QString &state, const std::vector<double> &sorted, bool failed)
{
    const QString name = QStringLiteral("get_freq every 100 ms for 3 s, encoder %1: p50 / p99").arg(state);
    if (failed || sorted.empty()) {
        table.add(Section, name, "failed", "the client lost its connection or timed out");
        return;
    }
    const double p99 = percentile(sorted, 0.99);
    table.add(Section, name,
              figure(percentile(sorted, 0.5), 3) + QStringLiteral(" / ") + figure(p99, 3, QStringLiteral("ms")),
              "p99 < 50 ms", ratio(p99, kLatencyGoalMs, "limit", Want::Below));
}

// When each step of one replug was seen.
struct ReplugTimes {
    Clock::time_point plugged, opened, identifyAsked, statusAsked, statusShown;
};

// Watches the simulator on a thread of its own, so that the moments are those at which it received the
// frames, whatever the GUI thread is doing.
class FrameWatch {
public:
    FrameWatch(const EncoderSimulator &sim, ReplugTimes &times)
        : m_thread([this, &sim, &times] {
              const auto deadline = Clock::now() + kReplugLimit;
              bool identify = false;
              while (!m_stop && Clock::now() < deadline) {
                  const QList<QByteArray> frames = sim.frames();
                  for (const QByteArray &frame : frames) {
                      if (!identify && frame == "R\r") {
                          identify = true;
                          times.identifyAsked = Clock::now();
                      } else if (identify && frame == "S\r") {
                          times.statusAsked = Clock::now();
                          m_seenStatus = true;
                          return;
                      }
                  }
                  std::this_thread::sleep_for(500us);
              }
          })
    {
    }
    ~FrameWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    FrameWatch(const FrameWatch &) = delete;
    FrameWatch &operator=(const FrameWatch &) = delete;

    bool seenStatus() const { return m_seenStatus; }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_seenStatus = false;
    std::thread m_thread;
};

// The smallest, the middle and the largest of the values, in milliseconds.
QString spread(std::vector<double> values, int decimals = 0)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return QStringLiteral("none");
    return figure(values.front(), decimals) + QStringLiteral(" / ") + figure(values[values.size() / 2], decimals) +
           QStringLiteral(" / ") + figure(values.back(), decimals, QStringLiteral("ms"));
}

// How long the session took to notice a pulled plug, and the GUI thread's CPU time meanwhile: the notice often
// comes within a millisecond, where a share of the wall time would mean nothing.
struct Notice {
    bool noticed = false;
    double ms = 0;
    double guiCpuMs = 0;
};

Notice unplugAndNotice(EncoderSimulator &sim, EncoderSession &session, const Clock::time_point &waitingSince)
{
    Notice notice;
    const double cpuBefore = threadCpuSeconds();
    const auto pulled = Clock::now();
    sim.unplug();
    notice.noticed = serveUntil(
        [&] {
            return internals(session).waitingForEncoder() &&
                   session.statusText().startsWith(QLatin1String("Encoder unplugged from"));
        },
        5s);
    notice.ms = millisecondsBetween(pulled, waitingSince);
    notice.guiCpuMs = (threadCpuSeconds() - cpuBefore) * 1e3;
    return notice;
}

void addNotices(BenchTable &table, const QString &when, const std::vector<Notice> &notices)
{
    std::vector<double> times, cpu;
    for (const Notice &notice : notices) {
        times.push_back(notice.ms);
        cpu.push_back(notice.guiCpuMs);
    }
    table.add(Section, "unplug() to the status line saying so, " + when + ", min / median / max", spread(times));
    table.add(Section, "  GUI thread CPU time meanwhile, min / median / max", spread(cpu, 2));
}

} // namespace

void benchWindowDuringConnect(BenchTable &table);

void benchUnplug(BenchTable &table)
{
    benchWindowDuringConnect(table);

    QTemporaryDir dir;
    EncoderSimulatorOptions options;
    options.linkPath = dir.filePath(QStringLiteral("ttyKV284"));
    auto sim = std::make_unique<EncoderSimulator>(options);
    BenchWindow bench;
    EncoderSession &session = bench.session();
    QString error;
    if (!dir.isValid() || !sim->start(&error) || !bench.connect(options.linkPath.toUtf8(), &error)) {
        table.add(Section, "the program", "failed", error);
        return;
    }
    // The moment the session said it is waiting: its path check runs every kReplugCheckMs from then on.
    Clock::time_point waitingSince;
    Clock::time_point statusShown;
    Clock::time_point namedSilent;
    QObject::connect(&session, &EncoderSession::statusTextChanged, [&](const QString &text) {
        if (text.startsWith(QLatin1String("Encoder unplugged from")))
            waitingSince = Clock::now();
        else if (text.contains(QLatin1String("not answering")))
            namedSilent = Clock::now();
        else if (text == internals(session).connectedStatusText())
            statusShown = Clock::now();
    });

    RigClient client;
    if (!client.connect(internals(session).server().serverPort())) {
        table.add(Section, "rig-control client", "failed", "no connection to the program's server");
        return;
    }

    // 1. One client's get_freq while the encoder answers, is silent, and is unplugged.
    bool failed = false;
    addLatencies(table, "answering (polling)", askAtPace(client, &failed), failed);

    // A fast spin on an encoder that answers 150 ms late: the notches against the frames that reach it.
    {
        EncoderFaults late = sim->faults();
        late.replyDelayMs = kLateReplyMs;
        sim->setFaults(late);
        serveUntil([&] { return internals(session).exchanges().idle(); }, 5s);
        internals(session).pollTimer().stop();
        sim->clearReceived();
        int notches = 0;
        QTimer wheel;
        QObject::connect(&wheel, &QTimer::timeout, [&] {
            session.actions().tuneVfo(kKilohertzZone, true);
            ++notches;
        });
        wheel.start(kFastNotchInterval);
        serveFor(kAskTime);
        wheel.stop();
        const int32_t target = internals(session).radio().vfoFrequency;
        serveUntil([&] { return internals(session).exchanges().idle(); }, 10s);
        const QList<QByteArray> frames = sim->frames();
        const double seconds = std::chrono::duration<double>(kAskTime).count();
        table.add(Section, "wheel notches / \"F\" frames per second, encoder 150 ms late",
                  figure(notches / seconds, 1) + QStringLiteral(" / ") + figure(double(frames.size()) / seconds, 1),
                  "one frame per reply");
        table.add(Section, "  the last frame sets the last notch's frequency",
                  !frames.isEmpty() && frames.last() == "F" + QByteArray::number(target) + "\r" ? "yes" : "no", "yes");
        // Four clients set the frequency again and again meanwhile.
        std::vector<std::unique_ptr<RigClient>> setters;
        bool failed = false;
        for (int i = 0; i < kSettingClients && !failed; ++i) {
            setters.push_back(std::make_unique<RigClient>());
            failed = !setters.back()->connect(internals(session).server().serverPort());
        }
        if (!failed)
            addLatencies(table, "150 ms late, four clients' set_freq waiting on it",
                         askWhileOthersSet(client, setters, &failed), failed);
        sim->setFaults(EncoderFaults());
        internals(session).pollTimer().start();
    }

    EncoderFaults faults = sim->faults();
    faults.silent = true;
    const auto silentFrom = Clock::now();
    sim->setFaults(faults);
    failed = false;
    addLatencies(table, "silent", askAtPace(client, &failed), failed);
    if (serveUntil([&] { return namedSilent != Clock::time_point{}; }, 5s))
        table.add(Section, "silent: until the status line names it",
                  figure(millisecondsBetween(silentFrom, namedSilent), 0, "ms"),
                  QStringLiteral("%1 unanswered polls").arg(EncoderConnection::kSilentPollsTold));
    else
        table.add(Section, "silent: until the status line names it", "failed", session.statusText());
    std::vector<std::unique_ptr<RigClient>> setters;
    setters.push_back(std::make_unique<RigClient>());
    failed = !setters.back()->connect(internals(session).server().serverPort());
    if (!failed)
        addLatencies(table, "silent, another client's set_freq waiting on it",
                     askWhileOthersSet(client, setters, &failed), failed);
    {
        // The operator turns the wheel over the kilohertz meanwhile, a notch every 50 ms.
        QTimer wheel;
        QObject::connect(&wheel, &QTimer::timeout, [&] { session.actions().tuneVfo(kKilohertzZone, true); });
        wheel.start(kNotchInterval);
        failed = false;
        addLatencies(table, "silent, the wheel turning on the VFO line", askAtPace(client, &failed), failed);
        wheel.stop();
        serveUntil([&] { return internals(session).exchanges().idle(); }, 10s);
    }

    // Pulled while a poll's reply is awaited, as the silent encoder leaves it.
    serveUntil([&] { return internals(session).link().replyPending(); }, 2s);
    Notice whileAwaited = unplugAndNotice(*sim, session, waitingSince);
    if (!whileAwaited.noticed) {
        table.add(Section, "unplug", "failed", "the session did not notice: " + session.statusText());
        return;
    }
    addNotices(table, QStringLiteral("a poll's reply awaited (silent encoder)"), {whileAwaited});
    failed = false;
    addLatencies(table, "unplugged (waiting)", askAtPace(client, &failed), failed);

    // 2. From a board appearing again at the link's path to the first "S" it receives.
    std::vector<double> totals, toOpen, restartWait, identify, toStatusLine;
    std::vector<Notice> whileAnswering;
    for (int replug = 0; replug < kReplugs; ++replug) {
        if (!internals(session).waitingForEncoder()) {
            // The previous replug's first poll: then the plug is pulled again.
            serveFor(500ms);
            whileAnswering.push_back(unplugAndNotice(*sim, session, waitingSince));
            if (!whileAnswering.back().noticed)
                break;
        }
        // A moment at a different offset into the check's period each time.
        const auto period = std::chrono::milliseconds(EncoderConnection::kReplugCheckMs);
        auto moment = waitingSince + period / 4 + replug * period / kReplugs;
        while (moment < Clock::now() + 50ms)
            moment += period;
        serveFor(moment - Clock::now());
        // The old board is gone for good; the new one makes its link at the same path.
        sim.reset();
        ReplugTimes times;
        statusShown = {};
        times.plugged = Clock::now();
        sim = std::make_unique<EncoderSimulator>(options);
        if (!sim->start(&error)) {
            table.add(Section, "replug", "failed", error);
            return;
        }
        bool seenStatus = false;
        {
            FrameWatch watch(*sim, times);
            const bool opened = serveUntil([&] { return internals(session).link().isOpen(); }, kReplugLimit);
            times.opened = Clock::now();
            seenStatus = opened && serveUntil([&] { return watch.seenStatus() && statusShown != Clock::time_point{}; },
                                              kReplugLimit);
        }
        if (!seenStatus) {
            table.add(Section, QStringLiteral("replug %1").arg(replug + 1), "failed",
                      "no status request or identity: " + session.statusText());
            continue;
        }
        times.statusShown = statusShown;
        totals.push_back(millisecondsBetween(times.plugged, times.statusAsked));
        toOpen.push_back(millisecondsBetween(times.plugged, times.opened));
        restartWait.push_back(millisecondsBetween(times.opened, times.identifyAsked));
        identify.push_back(millisecondsBetween(times.identifyAsked, times.statusAsked));
        toStatusLine.push_back(millisecondsBetween(times.plugged, times.statusShown));
    }
    if (totals.empty())
        return;

    const double goalMs = EncoderConnection::kRestartWaitMs + 1000.0;
    const QString goal = QStringLiteral("< %1 ms (restart wait + 1 s)").arg(goalMs, 0, 'f', 0);
    std::vector<double> sorted = totals;
    std::sort(sorted.begin(), sorted.end());
    const auto count = QString::number(sorted.size());
    table.add(Section, "replug to the first \"S\" received, median of " + count,
              figure(sorted[sorted.size() / 2], 0, "ms"), goal,
              ratio(sorted[sorted.size() / 2], goalMs, "limit", Want::Below));
    table.add(Section, "replug to the first \"S\" received, largest of " + count, figure(sorted.back(), 0, "ms"), goal,
              ratio(sorted.back(), goalMs, "limit", Want::Below));
    table.add(Section, "  of which: to the port opened (the path check), min / median / max", spread(toOpen),
              QStringLiteral("0 to %1 ms").arg(EncoderConnection::kReplugCheckMs));
    table.add(Section, "  of which: port opened to \"R\" (the restart wait), min / median / max", spread(restartWait),
              QStringLiteral("%1 ms").arg(EncoderConnection::kRestartWaitMs));
    table.add(Section, "  of which: \"R\" to \"S\" (identify, then ask for the status), min / median / max",
              spread(identify));
    table.add(Section, "replug to the identity back in the status line, min / median / max", spread(toStatusLine));

    addNotices(table, QStringLiteral("encoder answering"), whileAnswering);

    // 3. One client's get_freq while a board that came back restarts and is identified, the path Connect takes.
    if (!internals(session).waitingForEncoder()) {
        serveFor(500ms);
        if (!unplugAndNotice(*sim, session, waitingSince).noticed)
            return;
    }
    sim.reset();
    sim = std::make_unique<EncoderSimulator>(options);
    if (!sim->start(&error)) {
        table.add(Section, "replug", "failed", error);
        return;
    }
    failed = false;
    addLatencies(table, "back at its path: the restart wait and identification", askAtPace(client, &failed), failed);
}

// How late a 10 ms timer on the window's thread fires while Connect runs: the restart wait, "R" and "S".
void benchWindowDuringConnect(BenchTable &table)
{
    const QString name = QStringLiteral("window: a 10 ms timer's lateness during Connect, p99 / max");
    EncoderSimulator sim;
    BenchWindow bench;
    QString error;
    if (!sim.start(&error)) {
        table.add(Section, name, "failed", error);
        return;
    }
    std::vector<double> lateness;
    auto last = Clock::now();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        lateness.push_back(std::max(0.0, millisecondsBetween(last, now) - 10.0));
        last = now;
    });
    ticker.start(10ms);
    const auto started = Clock::now();
    const bool connected = bench.connect(sim.portPath(), &error);
    const double took = millisecondsBetween(started, Clock::now());
    ticker.stop();
    if (!connected || lateness.empty()) {
        table.add(Section, name, "failed", error);
        return;
    }
    std::sort(lateness.begin(), lateness.end());
    const double p99 = percentile(lateness, 0.99);
    table.add(Section, name,
              figure(p99, 1) + QStringLiteral(" / ") + figure(lateness.back(), 1, QStringLiteral("ms")) +
                  QStringLiteral(" over %1 ms").arg(took, 0, 'f', 0),
              "p99 < 50 ms", ratio(p99, kLatencyGoalMs, "limit", Want::Below));
}
