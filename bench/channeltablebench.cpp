// SPDX-License-Identifier: GPL-3.0-or-later
#include "channeltablebench.h"

#include "benchtable.h"
#include "benchwindow.h"
#include "channelbank.h"
#include "channelsync.h"
#include "channeltablemodel.h"
#include "encoderfirmware.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "encodersession.h"
#include "serve.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Times the channel table against a simulated encoder running as a separate process, whose memory
// comes from a file written here first. One connected window is used throughout: a full read fills
// the table model, ten edits are then made in it and written back, and both runs are served by the
// event loop until the sync stops. The order matters, since the edits are laid over what the read
// delivered, and a failed step adds a "failed" row and ends the section. The memory figure comes
// last, from a separate model that needs no encoder.
const QString Section = QStringLiteral("table");
// 115200 baud, 8N1: a start bit, eight data bits and a stop bit per byte.
constexpr double kWireSecondsPerByte = 10.0 / 115200.0;
constexpr int kChangedChannels = 10;
// A restore pauses this long after each of its lines.
constexpr double kRestorePauseSeconds = 0.2;

// Gives each channel its own valid frequency, 28 kHz apart: channel 0 holds 1800000 and channel
// 999 holds 1800000 + 999 * 28000 = 29772000. With no channel left empty, the read can be judged
// by what the last one contains.
EncoderMemory fullMemory()
{
    EncoderMemory memory;
    for (int channel = 0; channel < EncoderMemory::kChannelCount; ++channel)
        memory.channels[size_t(channel)] = 1800000 + channel * 28000;
    return memory;
}

// Adds up the request frame and the record line of each channel, plus 2 bytes for the line's CR LF
// and 4 for "OK" CR LF. Pauses and processing are left out, so this is the least time the line
// itself needs.
double readWireSeconds(const EncoderMemory &memory)
{
    qint64 bytes = 0;
    for (int channel = 0; channel < EncoderMemory::kChannelCount; ++channel)
        bytes += buildFrame("M", EncoderRequests::readChannel(channel).argument).size() +
                 channelRecord(memory, channel).size() + 2 + 4;
    return double(bytes) * kWireSecondsPerByte;
}

// The kernel gives VmRSS in units of 1024 bytes, so a value of 51200 becomes 52428800. Returns 0
// when the file can't be opened or has no such line.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

} // namespace

void benchChannelTable(BenchTable &table)
{
    QTemporaryDir dir;
    const EncoderMemory memory = fullMemory();
    const QString eeprom = dir.filePath(QStringLiteral("encoder.eeprom"));
    QFile eepromFile(eeprom);
    const QByteArray eepromBytes = eepromText(memory);
    if (!eepromFile.open(QIODevice::WriteOnly) || eepromFile.write(eepromBytes) != eepromBytes.size()) {
        table.add(Section, "read", "failed", QStringLiteral("cannot write ") + eeprom);
        return;
    }
    // Closing flushes the buffered bytes to disk before the simulator process opens the file.
    eepromFile.close();
    SimProcess sim;
    BenchWindow bench;
    QString error;
    if (!sim.start({QStringLiteral("--eeprom"), eeprom}, &error) || !bench.connect(sim.portPath(), &error)) {
        table.add(Section, "read", "failed", error);
        return;
    }
    EncoderSession &session = bench.session();
    ChannelSync &sync = session.channels().sync();
    ChannelTableModel &model = session.channels().table();

    QElapsedTimer timer;
    timer.start();
    sync.read();
    const bool read = serveUntil([&] { return !sync.running(); }, 600000);
    const double readSeconds = double(timer.nsecsElapsed()) / 1e9;
    // The sync also stops running when it gives up early, so the last channel has to hold a
    // frequency before the time counts as that of a full read.
    if (!read || model.content(999) != ChannelContent::Frequency) {
        table.add(Section, "read", "failed", session.statusText());
        return;
    }
    const double wire = readWireSeconds(memory);
    table.add(Section, "read of 1000 channels into the table", figure(readSeconds, 3, "s"));
    table.add(Section, "read time / wire time", figure(readSeconds / wire, 3), "< 1.1",
              ratio(readSeconds, wire, "wire", Want::Below, 1.1));

    // Ten channels spread over the range, each to a new frequency: "F", "W" with its 500 ms, the read-back.
    QList<int> channels;
    for (int i = 0; i < kChangedChannels; ++i) {
        // Channels 7, 107, ... 907 get 7000700, 7010700, ... 7090700. None of these equals the
        // value fullMemory stored there, so all ten are real changes.
        const int channel = i * 100 + 7;
        model.setEdit(channel, model.withFrequency(channel, 7000000 + channel * 100));
        channels << channel;
    }
    timer.restart();
    sync.write(channels);
    const bool written = serveUntil([&] { return !sync.running(); }, 600000);
    const double writeSeconds = double(timer.nsecsElapsed()) / 1e9;
    // An edit still pending after the sync has stopped means that not every change was taken over.
    if (!written || model.changeCount() != 0) {
        table.add(Section, "write", "failed", session.statusText());
        return;
    }
    // Calculated, not run: 1000 lines * 0.2 s = 200 s of pauses alone, hence "at least" in the
    // row.
    const double restoreSeconds = EncoderMemory::kChannelCount * kRestorePauseSeconds;
    table.add(Section, "write 10 changed channels, read-backs included", figure(writeSeconds, 3, "s"), "< 8 s",
              ratio(writeSeconds, 8.0, "goal", Want::Below));
    table.add(Section, "a full restore instead: 1000 lines with 200 ms each, at least", figure(restoreSeconds, 1, "s"));
    table.add(Section, "write / full restore", figure(writeSeconds / restoreSeconds, 4));

    // A table of its own, filled as a read and a labels file fill it: what its 1000 rows hold.
    const qint64 before = residentBytes();
    // Stays alive past the second reading of the resident size, so its rows are still counted
    // there.
    auto filled = std::make_unique<ChannelTableModel>();
    for (int channel = 0; channel < ChannelTableModel::kChannels; ++channel) {
        filled->setRecord(channel, QByteArray::number(channel).rightJustified(3, '0') + ",07074000");
        filled->setEdit(channel, filled->withText(channel, ChannelTableModel::LabelColumn,
                                                  QStringLiteral("label of channel %1").arg(channel)));
    }
    const qint64 after = residentBytes();
    table.add(Section, "one more table, 1000 rows read and labelled: resident size grows by",
              figure(double(after - before) / 1024.0, 0, "KiB"));
}
