// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelbench.h"

#include "benchclient.h"
#include "benchtable.h"
#include "benchwindow.h"
#include "channelbank.h"
#include "channelfile.h"
#include "channeltransfer.h"
#include "encoderfirmware.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "encodersession.h"
#include "serve.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

const QString Section = QStringLiteral("channels");
// 115200 baud, 8N1: a start bit, eight data bits and a stop bit per byte.
constexpr double kWireSecondsPerByte = 10.0 / 115200.0;

// Every channel in use, so that every answer is a full record.
EncoderMemory fullMemory()
{
    EncoderMemory memory;
    for (int channel = 0; channel < EncoderMemory::kChannelCount; ++channel)
        memory.channels[size_t(channel)] = 1800000 + channel * 28000;
    return memory;
}

// The "M" n "-" frame out, the record with its CR LF, then "OK" CR LF, for every channel.
double wireSeconds(const EncoderMemory &memory)
{
    qint64 bytes = 0;
    for (int channel = 0; channel < kChannelCount; ++channel)
        bytes += buildFrame("M", EncoderRequests::readChannel(channel).argument).size() +
                 channelRecord(memory, channel).size() + 2 + 4;
    return double(bytes) * kWireSecondsPerByte;
}

} // namespace

void benchChannels(BenchTable &table)
{
    QTemporaryDir dir;
    const EncoderMemory memory = fullMemory();
    const QString eeprom = dir.filePath(QStringLiteral("encoder.eeprom"));
    QFile eepromFile(eeprom);
    const QByteArray eepromBytes = eepromText(memory);
    if (!eepromFile.open(QIODevice::WriteOnly) || eepromFile.write(eepromBytes) != eepromBytes.size()) {
        table.add(Section, "backup", "failed", QStringLiteral("cannot write ") + eeprom);
        return;
    }
    eepromFile.close();

    SimProcess sim;
    BenchWindow bench;
    QString error;
    if (!sim.start({QStringLiteral("--eeprom"), eeprom}, &error) || !bench.connect(sim.portPath(), &error)) {
        table.add(Section, "backup", "failed", error);
        return;
    }
    EncoderSession &session = bench.session();
    const QString backup = dir.filePath(QString::fromLatin1(kDefaultChannelFileName));
    bench.seams.saveFileNames << backup;

    // The transfer ends where the end message begins: the first events let through after the transfer has
    // given its controls back are those of that message's wait.
    QElapsedTimer timer;
    qint64 transferNs = -1;
    bool started = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (session.channels().transfer().running())
            started = true;
        else if (started && transferNs < 0)
            transferNs = timer.nsecsElapsed();
    });
    watch.start();
    timer.start();
    session.channels().transfer().backup();
    const double handlerSeconds = double(timer.nsecsElapsed()) / 1e9;
    // The transfer goes on from the event loop.
    const bool ended = serveUntil([&] { return transferNs >= 0; }, 600000);
    watch.stop();

    QFile file(backup);
    const QList<QByteArray> lines = file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
    // The file ends with a line feed: the last piece is empty.
    const qsizetype written = lines.isEmpty() ? 0 : lines.size() - 1;
    const auto answered = std::count_if(lines.begin(), lines.end(), [](const QByteArray &l) { return !l.isEmpty(); });
    table.add(Section, "channel lines written / answered", QStringLiteral("%1 / %2").arg(written).arg(answered),
              "1000 / 1000");
    if (!ended) {
        table.add(Section, "backup", "failed", QStringLiteral("the transfer did not end: ") + session.statusText());
        return;
    }
    const double transferSeconds = double(transferNs) / 1e9;
    const double wire = wireSeconds(memory);
    table.add(Section, "backup of 1000 channels, to the end message", figure(transferSeconds, 3, "s"));
    table.add(Section, "1000 \"M\" n \"-\" exchanges on the wire, 115200 8N1", figure(wire, 3, "s"));
    table.add(Section, "backup time / wire time", figure(transferSeconds / wire, 3), "< 1.1",
              ratio(transferSeconds, wire, "wire", Want::Below, 1.1));
    table.add(Section, "File, Backup handler, until it returns", figure(handlerSeconds, 3, "s"));

    // A restore of the backup's first channels while a client asks get_freq every 100 ms: each line takes the
    // encoder's 200 ms, so the restore runs through the whole 3 s of asking.
    const QString part = dir.filePath(QStringLiteral("part.chn"));
    QFile partFile(part);
    if (lines.size() < 31 || !partFile.open(QIODevice::WriteOnly)) {
        table.add(Section, "restore", "failed", QStringLiteral("cannot write ") + part);
        return;
    }
    for (qsizetype i = 0; i < 30; ++i)
        partFile.write(lines[i] + '\n');
    partFile.close();
    RigClient client;
    if (!client.connect(internals(session).server().serverPort())) {
        table.add(Section, "restore", "failed", "no connection to the program's server");
        return;
    }
    bench.seams.openFileNames << part;
    session.channels().transfer().restore();
    std::vector<double> latencies;
    bool failed = false;
    runClients(1, [&](int) {
        using Clock = std::chrono::steady_clock;
        auto next = Clock::now();
        const auto end = next + std::chrono::seconds(3);
        for (; next < end; next += std::chrono::milliseconds(100)) {
            std::this_thread::sleep_until(next);
            const auto start = Clock::now();
            if (!client.ask("f\n", 1)) {
                failed = true;
                break;
            }
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    });
    const bool restoring = session.channels().transfer().running();
    const bool restoreEnded = serveUntil([&] { return !session.channels().transfer().running(); }, 60000);
    const QString name = QStringLiteral("get_freq every 100 ms for 3 s during a restore: p50 / p99");
    if (failed || latencies.empty() || !restoring) {
        table.add(Section, name, "failed", restoring ? "the client timed out" : "the restore had ended");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    const double p99 = percentile(latencies, 0.99);
    table.add(Section, name, figure(percentile(latencies, 0.5), 3) + QStringLiteral(" / ") + figure(p99, 3, "ms"),
              "p99 < 50 ms", ratio(p99, 50, "limit", Want::Below));
    table.add(Section, "  the restore of 30 channels then ended", restoreEnded ? "yes" : "no", "yes");
}
