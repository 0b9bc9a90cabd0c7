// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbench.h"

#include "benchtable.h"
#include "blockingreply.h"
#include "encoderprotocol.h"
#include "encodersim.h"
#include "radiostate.h"
#include "serialport.h"

#include <QElapsedTimer>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

const QString Section = QStringLiteral("link");
// 115200 baud, 8N1: a start bit, eight data bits and a stop bit per byte.
constexpr double kWireSecondsPerByte = 10.0 / 115200.0;
constexpr double kExchangeSeconds = 3.0;

struct Port {
    EncoderSimulator sim;
    int fd = -1;

    explicit Port(EncoderSimulatorOptions options) : sim(options) {}
    ~Port()
    {
        if (fd > 0)
            closePort(fd);
    }
    bool open()
    {
        QString error;
        if (!sim.start(&error)) {
            std::fprintf(stderr, "kv284bench: simulator: %s\n", qPrintable(error));
            return false;
        }
        fd = openPort(sim.portPath());
        if (fd <= 0)
            return false;
        setupPort(fd);
        return sim.waitUntilReady(10s);
    }
};

EncoderSimulatorOptions zeroDelay()
{
    EncoderSimulatorOptions options;
    options.restartMs = 0;
    options.recordInput = false;
    return options;
}

void exchanges(BenchTable &table)
{
    Port port(zeroDelay());
    if (!port.open()) {
        table.add(Section, "exchanges", "failed", "the simulator did not start");
        return;
    }
    RadioState state;
    const QByteArray commands[] = {buildFrame("S", {}), buildFrame("F", "14074000"), buildFrame("M", "12")};
    qint64 count = 0;
    qint64 wireBytes = 0;
    qint64 failures = 0;
    const double cpuBefore = threadCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < qint64(kExchangeSeconds * 1000)) {
        const QByteArray &frame = commands[count % std::size(commands)];
        writeFrame(port.fd, frame);
        const QByteArray reply = readReply(port.fd);
        parseStatusReply(reply, state);
        failures += reply.isEmpty();
        // The frame out, the reply line with its CR LF, then "OK" CR LF.
        wireBytes += frame.size() + reply.size() + 2 + 4;
        ++count;
    }
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    const double cpu = threadCpuSeconds() - cpuBefore;
    const double wirePerExchange = double(wireBytes) / double(count) * kWireSecondsPerByte;
    table.add(Section, "exchanges per second (pty, zero-delay simulator)", figure(double(count) / wall, 0));
    table.add(Section, "failed exchanges", QString::number(failures), "0");
    table.add(Section, "time on the wire per exchange, 115200 8N1", figure(wirePerExchange * 1e3, 3, "ms"));
    // The program's own work: the frame, the byte-by-byte reads and the parsing.
    const double cpuShare = cpu / double(count) / wirePerExchange;
    table.add(Section, "program CPU time per exchange / wire time", figure(100 * cpuShare, 2, "%"), "< 5 %",
              ratio(cpuShare, 0.05, "limit", Want::Below));
    // The whole round trip, with the simulator's work and two thread switches in it.
    table.add(Section, "pty round trip per exchange / wire time",
              figure(100 * wall / double(count) / wirePerExchange, 2, "%"));
}

// One readReply on a port that never answers. A silent encoder holds it for its two one-second limits, so the
// CPU it takes is shown per wall second; a hung-up port ends it at once, where a share of a wait of a few
// microseconds means nothing, so the CPU time it took is shown instead.
void silentWait(BenchTable &table, const QString &name, bool unplugged)
{
    EncoderSimulatorOptions options = zeroDelay();
    options.faults.silent = true;
    Port port(options);
    if (!port.open()) {
        table.add(Section, name, "failed", "the simulator did not start");
        return;
    }
    if (unplugged) {
        port.sim.unplug();
        port.sim.waitUntilUnplugged(10s);
    }
    writeFrame(port.fd, buildFrame("S", {}));
    const double threadBefore = threadCpuSeconds();
    const double processBefore = processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    readReply(port.fd);
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    const double reader = threadCpuSeconds() - threadBefore;
    const double process = processCpuSeconds() - processBefore;
    if (unplugged) {
        table.add(Section, name + ": wait", figure(wall * 1e3, 2, "ms"), "at once");
        table.add(Section, name + ": reader CPU time", figure(reader * 1e3, 2, "ms"));
        table.add(Section, name + ": process CPU time", figure(process * 1e3, 2, "ms"));
        return;
    }
    table.add(Section, name + ": wait", figure(wall, 2, "s"), "about 2 s");
    table.add(Section, name + ": reader CPU s per wall s", figure(100 * reader / wall, 3, "%"), "< 1 %",
              ratio(reader / wall, 0.01, "limit", Want::Below));
    table.add(Section, name + ": process CPU s per wall s", figure(100 * process / wall, 3, "%"), "< 1 %",
              ratio(process / wall, 0.01, "limit", Want::Below));
}

} // namespace

void benchLink(BenchTable &table)
{
    exchanges(table);
    silentWait(table, "silent encoder", false);
    silentWait(table, "hung-up port", true);
}
