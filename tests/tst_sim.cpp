// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated encoder that the other tests and the demo run against: its commands, its EEPROM file,
// its restart, the fault modes that tst_link does not already drive, and the kv284sim program.
#include "blockingreply.h"
#include "encoderfirmware.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "encodersim.h"
#include "serialport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <latch>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Everything the port receives until it has been quiet for `quiet`.
QByteArray drain(int fd, std::chrono::milliseconds quiet = 300ms)
{
    // The quiet time starts again after each chunk, so the total wait can be longer: chunks
    // arriving at 0, 200 and 400 ms with a quiet of 300 ms end the loop at about 700 ms.
    QByteArray bytes;
    for (;;) {
        pollfd port{fd, POLLIN, 0};
        // Ends on a timeout (0), on a failed poll (-1) and on a hang-up that leaves nothing to
        // read.
        if (::poll(&port, 1, int(quiet.count())) <= 0 || !(port.revents & POLLIN))
            return bytes;
        char buffer[4096];
        const ssize_t got = readPort(fd, buffer, sizeof buffer);
        if (got <= 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

// The other end of the port is gone: poll() tells a hang-up and a read finds no byte (0 or EIO).
bool seesHangUp(int fd, std::chrono::milliseconds timeout = 10s)
{
    // POLLHUP need not be requested: poll() reports it whatever the events field holds.
    pollfd port{fd, POLLIN, 0};
    if (::poll(&port, 1, int(timeout.count())) != 1 || !(port.revents & POLLHUP))
        return false;
    char byte;
    // A reply still waiting in the buffer would make this read return 1 and the function false, so
    // callers read their answers first.
    const ssize_t got = ::read(fd, &byte, 1);
    return got == 0 || (got < 0 && errno == EIO);
}

// The program's open of the port without the UUCP lock file. Test programs running beside this one are
// handed a pseudo-terminal's number as soon as it is free, which can be before the lock file of the last
// user of that number is gone: the open would be refused as busy.
int openPortWithoutLockFile(const QByteArray &path)
{
    return openPort(path, {});
}

// One command and its answer, waited for generously: the answer is expected, and the machine may be busy.
QByteArray exchange(int fd, const QByteArray &command)
{
    // The marker differs from any answer a test expects, so a failed comparison shows whether the
    // write or the reply went wrong.
    if (!writeFrame(fd, buildFrame(command, {})))
        return "(not written)";
    return readReply(fd, 10s);
}

// Asks isSymLink() and not exists(), because exists() follows the link and would miss one that
// dangles. No link gives a null string, which lets replugRefused() compare "no link before" with
// "no link after".
QString linkTarget(const QString &link)
{
    const QFileInfo info(link);
    return info.isSymLink() ? info.symLinkTarget() : QString();
}

QString simulatorProgram()
{
    // The environment variable wins; without it the program is expected beside this test's own
    // executable, which needs the application object that the main macro creates.
    const QString fromCtest = qEnvironmentVariable("KV284_SIM");
    return fromCtest.isEmpty() ? QCoreApplication::applicationDirPath() + "/kv284sim" : fromCtest;
}

// The starting point of the command table. Fields not set here keep their defaults, which appear
// in the status line as Z1U0B0L1P00005000.
EncoderMemory presetMemory()
{
    EncoderMemory memory;
    memory.vfoFrequency = 14074000;
    memory.memoryNumber = 12;
    memory.channels[12] = 7100000;
    return memory;
}

} // namespace

// The first three tests call the firmware functions directly on an EncoderMemory, the following
// ones talk to an EncoderSimulator through a pseudo-terminal, and those named program... run the
// simulator as a process of its own. Each builds its own board, so they do not depend on their
// order.
class TestSim : public QObject {
    Q_OBJECT
private slots:
    void commands_data();
    void commands();
    void backupLinesRestore();
    void anyFrameIsSafe();
    void eepromPersists();
    void restartIgnoresInputAndCountsOpenings();
    void answerRFromCountsPerOpening();
    void unplugAfterExchanges();
    void replugAtTheSameLink();
    void replugRefused_data();
    void replugRefused();
    void unplugReplugCycles_data();
    void unplugReplugCycles();
    void replugFromManyThreads();
    void garbageOnThePort();
    void program();
    void programUnplugsAndReplugs();
    void programHelpAndBadArguments();
    void programRefusesReplug_data();
    void programRefusesReplug();
};

// "then" is an optional second command on the same memory, used where the first answer does not
// show the whole effect. An empty one means that the row stops after the first answer.
void TestSim::commands_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("then");
    QTest::addColumn<QByteArray>("thenAnswer");
    // The status of presetMemory(), in fixed widths: S0 for VFO mode, eight digits of VFO
    // frequency, three of channel number, eight of channel frequency, then the options. Refused
    // commands must lead back to exactly this line.
    const QByteArray status = "S0F14074000M012:07100000Z1U0B0L1P00005000";
    QTest::newRow("identify") << QByteArray("R") << QByteArray("RRR Quelvan KV284 Encoder fw 1.2") << QByteArray()
                              << QByteArray();
    QTest::newRow("status, full widths") << QByteArray("S") << status << QByteArray() << QByteArray();
    // The command takes the number as it comes, the answer pads it: F100000 is reported as
    // F00100000.
    QTest::newRow("set VFO") << QByteArray("F100000") << QByteArray("S0F00100000M012:07100000Z1U0B0L1P00005000")
                             << QByteArray() << QByteArray();
    // Selecting a channel also turns S0 into S1, and an empty channel shows eight dashes so that
    // the line keeps its width.
    QTest::newRow("select empty channel")
        << QByteArray("M7") << QByteArray("S1F14074000M007:--------Z1U0B0L1P00005000") << QByteArray() << QByteArray();
    // The trailing dash asks for the channel's record instead of selecting it; program() shows
    // channel 0 still selected after M3-.
    QTest::newRow("channel record") << QByteArray("M12-") << QByteArray("MEM 012,07100000") << QByteArray()
                                    << QByteArray();
    QTest::newRow("empty channel record")
        << QByteArray("M999-") << QByteArray("MEM 999,[empty]") << QByteArray() << QByteArray();
    // The answer is the unchanged status, since channel 12 stays selected; only M13- reveals that
    // 14074000 was stored.
    QTest::newRow("store VFO in a channel")
        << QByteArray("W13") << status << QByteArray("M13-") << QByteArray("MEM 013,14074000");
    // With a comma and a frequency, W stores that value instead of the VFO, and it answers with
    // the channel's record instead of the status.
    QTest::newRow("store a backup line") << QByteArray("W005,00137000") << QByteArray("MEM 005,00137000")
                                         << QByteArray("M5") << QByteArray("S1F14074000M005:00137000Z1U0B0L1P00005000");
    // Channel 12 is the selected one, so emptying it shows at once in the status as dashes.
    QTest::newRow("backup line of an empty channel empties it")
        << QByteArray("W012[empty]") << QByteArray("MEM 012,[empty]") << QByteArray("S")
        << QByteArray("S0F14074000M012:--------Z1U0B0L1P00005000");
    // The second answer still has U1: setting one option leaves the earlier one in place.
    QTest::newRow("options") << QByteArray("U1") << QByteArray("S0F14074000M012:07100000Z1U1B0L1P00005000")
                             << QByteArray("P1000") << QByteArray("S0F14074000M012:07100000Z1U1B0L1P00001000");
    // EEE empties the channels, but the VFO frequency and the selected channel number stay as they
    // were.
    QTest::newRow("erase channels and options")
        << QByteArray("EEE") << QByteArray("S0F14074000M012:--------Z1U0B0L1P00005000") << QByteArray("M12-")
        << QByteArray("MEM 012,[empty]");
    // The S that follows proves that the refused value did not touch the VFO.
    QTest::newRow("negative frequency refused") << QByteArray("F-1") << QByteArray("ERR") << QByteArray("S") << status;
    // Channels run from 0 to 999, so 1000 is the first number out of range.
    QTest::newRow("channel 1000 refused") << QByteArray("M1000") << QByteArray("ERR") << QByteArray() << QByteArray();
    QTest::newRow("option other than 0 or 1 refused")
        << QByteArray("L2") << QByteArray("ERR") << QByteArray() << QByteArray();
    QTest::newRow("W without argument refused") << QByteArray("W") << QByteArray("ERR") << QByteArray() << QByteArray();
    // The frequency field of a record holds eight digits; a ninth has to be refused, not cut off.
    QTest::newRow("backup line with a nine-digit frequency refused")
        << QByteArray("W012,123456789") << QByteArray("ERR") << QByteArray() << QByteArray();
    QTest::newRow("unknown command") << QByteArray("X") << QByteArray("ERR") << QByteArray() << QByteArray();
}

// Both commands work on one EncoderMemory, so the second sees what the first changed. No port,
// restart or timing is involved.
void TestSim::commands()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, then);
    QFETCH(QByteArray, thenAnswer);
    EncoderMemory memory = presetMemory();
    // Taken from the default options, so the "identify" row checks the identity a simulator
    // reports when none is configured.
    const QByteArray identity = EncoderSimulatorOptions().identity;
    QCOMPARE(executeCommand(memory, command, identity).line, answer);
    if (!then.isEmpty())
        QCOMPARE(executeCommand(memory, then, identity).line, thenAnswer);
}

void TestSim::backupLinesRestore()
{
    // A backup taken through "M" n "-" and restored through "W" line gives back the same channels.
    EncoderMemory source = presetMemory();
    // Channel 0 is filled as well, so the lowest number with its leading zeros is covered beside
    // channel 12.
    source.channels[0] = 29999900;
    EncoderMemory target;
    for (int channel : {0, 12}) {
        // reduceChannelReply() turns "MEM 012,07100000" into "012,07100000", and a W in front
        // makes that the command which stores it again.
        const QByteArray line =
            reduceChannelReply(executeCommand(source, "M" + QByteArray::number(channel) + "-", {}).line);
        QVERIFY(line.startsWith(QByteArray::number(channel).rightJustified(3, '0')));
        // A bracket would mean "[empty]": the channel's frequency would have been lost on the way.
        QVERIFY(!line.contains('['));
        // A refused line would answer ERR; the record form shows that it was accepted.
        QCOMPARE(executeCommand(target, "W" + line, {}).line.left(4), QByteArray("MEM "));
    }
    // Compares the whole array, so a frequency stored in a wrong channel fails here too.
    QCOMPARE(target.channels, source.channels);

    // For an empty channel the comma goes as well: "MEM 003,[empty]" becomes "003[empty]", the
    // form that the W012[empty] row of the command table accepts.
    const QByteArray empty = reduceChannelReply(executeCommand(source, "M3-", {}).line);
    QCOMPARE(empty, QByteArray("003[empty]"));

    // The malformed-frequency fault shortens exactly the VFO field.
    QCOMPARE(statusLineOf(source, true), QByteArray("S0F4074000M012:07100000Z1U0B0L1P00005000"));
}

void TestSim::anyFrameIsSafe()
{
    // A fixed seed gives the same frames in every run, so a failure can be repeated.
    QRandomGenerator random(284);
    const QByteArray identity = "id";
    // Kept across all rounds, so each frame meets the state that the earlier ones left behind and
    // not a fresh board.
    EncoderMemory memory;
    for (int i = 0; i < 20000; ++i) {
        // bounded() excludes its upper end: frames are 1 to 15 bytes long.
        QByteArray frame(random.bounded(1, 16), Qt::Uninitialized);
        // About three bytes in four come from the 25 characters that commands are made of, so many
        // frames get past the first letter; the rest may be any byte, zero included.
        for (char &c : frame)
            c = random.bounded(4) ? "FMWUZBLPSRE0123456789-,[:"[random.bounded(25)] : char(random.bounded(256));
        // Even a frame that makes no sense must be answered, with ERR at least, because a client
        // waits for a line.
        QVERIFY(!executeCommand(memory, frame, identity).line.isEmpty());
        // memoryNumber selects an entry of channels, so a value outside the range would lead to
        // access beyond the array.
        QVERIFY(memory.memoryNumber >= 0 && memory.memoryNumber < EncoderMemory::kChannelCount);
        // The same bytes also serve as a two-line EEPROM file. What is loaded does not matter,
        // only that the next round can go on with it.
        loadEeprom(frame + "\n" + frame, memory);
    }
}

void TestSim::eepromPersists()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    EncoderSimulatorOptions options;
    options.restartMs = 0;
    options.eepromPath = dir.filePath("eeprom");
    {
        EncoderSimulator sim(options);
        QVERIFY(sim.start());
        // The scope ends the first simulator before a second one reads the same file.
        const int fd = openPort(sim.portPath());
        QVERIFY(fd > 0);
        setupPort(fd);
        QVERIFY(sim.waitUntilReady(10s));
        // F7074000 comes first because W5 stores the current VFO. That frequency differs from the
        // default 7100000, so the last check can tell a kept VFO from a forgotten one.
        for (const QByteArray frame : {"F7074000", "W5", "W017,00475000", "L0", "P1000"}) {
            QVERIFY(writeFrame(fd, buildFrame(frame, {})));
            // Waiting for each reply makes sure that the board has carried out the frame before
            // the port is closed.
            QVERIFY(!readReply(fd).isEmpty());
        }
        closePort(fd);
    }
    // options.memory was never set, so the channels found below can come only from the file.
    EncoderSimulator restarted(options);
    QVERIFY(restarted.start());
    const EncoderMemory memory = restarted.memory();
    QCOMPARE(memory.channels[5], 7074000);
    QCOMPARE(memory.channels[17], 475000);
    // Two of the 1000 channels were written, channels 5 and 17, which leaves 998 empty.
    QCOMPARE(std::count(memory.channels.begin(), memory.channels.end(), EncoderMemory::kEmptyChannel), 998);
    QCOMPARE(memory.lcdBacklight, false);
    QCOMPARE(memory.step, 1000);
    // The VFO is not kept in the EEPROM.
    QCOMPARE(memory.vfoFrequency, EncoderMemory().vfoFrequency);
}

void TestSim::restartIgnoresInputAndCountsOpenings()
{
    EncoderSimulatorOptions options;
    // Long enough for the R written right after the opening to arrive while the board is still
    // restarting.
    options.restartMs = 400;
    EncoderSimulator sim(options);
    QVERIFY(sim.start());
    QCOMPARE(sim.openings(), 0);
    for (int opening = 1; opening <= 2; ++opening) {
        const int fd = openPort(sim.portPath());
        QVERIFY(fd > 0);
        setupPort(fd);
        QVERIFY(writeFrame(fd, buildFrame("R", {})));
        QVERIFY(sim.waitUntilReady(10s));
        QCOMPARE(sim.openings(), opening);
        // The frame written during the restart reached the board and was lost.
        QCOMPARE(sim.frames().size(), 2 * opening - 1);
        // Silence after the restart too: the early frame is not held back and answered late.
        QCOMPARE(drain(fd, 100ms), QByteArray());
        QVERIFY(writeFrame(fd, buildFrame("R", {})));
        QCOMPARE(readReply(fd), QByteArray("RRR Quelvan KV284 Encoder fw 1.2"));
        closePort(fd);
        // The board must notice the closing before the loop opens the port again, or the second
        // opening might not count as one of its own.
        QVERIFY(sim.waitUntilClosed(10s));
    }
    // Four frames were received but two answered: frames() includes those lost in a restart,
    // exchanges() does not.
    QCOMPARE(sim.exchanges(), 2);
}

void TestSim::answerRFromCountsPerOpening()
{
    EncoderSimulatorOptions options;
    options.restartMs = 0;
    // The first two R frames of an opening get no answer, the third and later ones do. Of the four
    // sent below, two are therefore answered.
    options.faults.answerRFrom = 3;
    EncoderSimulator sim(options);
    QVERIFY(sim.start());
    // The second round expects the same bytes as the first. If the count ran on across openings,
    // all four frames would be answered this time.
    for (int opening = 1; opening <= 2; ++opening) {
        const int fd = openPort(sim.portPath());
        setupPort(fd);
        QVERIFY(sim.waitUntilReady(10s));
        for (int i = 0; i < 4; ++i)
            QVERIFY(writeFrame(fd, buildFrame("R", {})));
        const QByteArray answer = "RRR Quelvan KV284 Encoder fw 1.2\r\nOK\r\n";
        // Reads the raw bytes, so the OK line after the identity is compared too, along with the
        // line ends.
        QCOMPARE(drain(fd), answer + answer);
        closePort(fd);
        QVERIFY(sim.waitUntilClosed(10s));
    }
}

void TestSim::unplugAfterExchanges()
{
    QTemporaryDir dir;
    EncoderSimulatorOptions options;
    options.restartMs = 0;
    options.linkPath = dir.filePath("encoder");
    // The fault strikes after two complete exchanges, when a further frame arrives, and not
    // straight after the second answer.
    options.faults.unplugAfter = 2;
    EncoderSimulator sim(options);
    QVERIFY(sim.start());
    QCOMPARE(QFileInfo(options.linkPath).symLinkTarget(), QString::fromLocal8Bit(sim.portPath()));
    const int fd = openPort(options.linkPath.toLocal8Bit());
    QVERIFY(fd > 0);
    setupPort(fd);
    QVERIFY(sim.waitUntilReady(10s));
    for (int i = 0; i < 2; ++i) {
        QVERIFY(writeFrame(fd, buildFrame("S", {})));
        QVERIFY(!readReply(fd).isEmpty());
    }
    // Two answers are out and the board is still there; the third frame is what pulls the plug.
    QVERIFY(!sim.unplugged());
    // The result is not checked, since the device may vanish around this write.
    writeFrame(fd, buildFrame("S", {}));
    QVERIFY(sim.waitUntilUnplugged(10s));
    // Both questions are needed: exists() is also false for a link that points nowhere, and
    // isSymLink() finds such a leftover.
    QVERIFY(!QFileInfo::exists(options.linkPath) && !QFileInfo(options.linkPath).isSymLink());
    pollfd port{fd, POLLIN, 0};
    QCOMPARE(::poll(&port, 1, 5000), 1);
    QVERIFY(port.revents & POLLHUP);
    closePort(fd);
}

void TestSim::replugAtTheSameLink()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    EncoderSimulatorOptions options;
    // Long enough that a frame written right after the opening falls inside the restart.
    options.restartMs = 1000;
    options.linkPath = dir.filePath("encoder");
    options.eepromPath = dir.filePath("eeprom");
    // Used for the first plugging in; the changes made while unplugged must take precedence over
    // it later.
    options.memory = presetMemory();
    EncoderSimulator sim(options);
    QVERIFY(sim.start());
    const QByteArray oldPath = sim.portPath();
    const int oldFd = openPortWithoutLockFile(options.linkPath.toLocal8Bit());
    QVERIFY(oldFd > 0);
    setupPort(oldFd);
    QVERIFY(sim.waitUntilReady(10s));
    // Channel 5 in the EEPROM file holds the VFO of this first plugging in.
    QCOMPARE(exchange(oldFd, "W5"), QByteArray("S0F14074000M012:07100000Z1U0B0L1P00005000"));

    // unplug() is an order that takes effect a little later, so the state is awaited before
    // anything is checked.
    sim.unplug();
    QVERIFY(sim.waitUntilUnplugged(10s));
    QVERIFY(seesHangUp(oldFd));
    QVERIFY(!QFileInfo(options.linkPath).isSymLink());

    // Changed while unplugged: the board must come back with this, not with the EEPROM file or the options.
    EncoderMemory changed = sim.memory();
    // Each value differs from both the preset and the file: channel 5 holds 14074000 in the file
    // and 5357000 here, so the status after the replug tells which source was used.
    changed.vfoFrequency = 3573000;
    changed.memoryMode = true;
    changed.memoryNumber = 5;
    changed.channels[5] = 5357000;
    changed.lcdBacklight = false;
    sim.setMemory(changed);

    QString error;
    QVERIFY2(sim.replug(&error), qPrintable(error));
    QVERIFY(!sim.unplugged());
    const QByteArray newPath = sim.portPath();
    // The old slave is still held open here, so its number cannot have been handed out again.
    QVERIFY(newPath != oldPath);
    QCOMPARE(linkTarget(options.linkPath), QString::fromLocal8Bit(newPath));

    // The old device is gone for good: it cannot be opened again, and the descriptor still held on it
    // reaches nothing.
    QVERIFY(openPortWithoutLockFile(oldPath) < 0);
    // Taken before the write to the old descriptor, so that a frame wrongly reaching the new board
    // would show up in the count.
    const int exchangesBefore = sim.exchanges();
    QVERIFY(!writeFrame(oldFd, buildFrame("S", {})));
    QVERIFY(seesHangUp(oldFd));
    closePort(oldFd);

    const int fd = openPortWithoutLockFile(options.linkPath.toLocal8Bit());
    QVERIFY(fd > 0);
    setupPort(fd);
    // Sent during the restart on purpose; the silence checked below shows that a replugged board
    // restarts like a newly opened one.
    QVERIFY(writeFrame(fd, buildFrame("S", {})));
    QVERIFY(sim.waitUntilReady(10s));
    // Openings are counted over the simulator's whole life, not per plugging in: one before the
    // unplug and one after.
    QCOMPARE(sim.openings(), 2);
    // The frame sent during the restart was lost, as at any opening.
    QCOMPARE(drain(fd, 100ms), QByteArray());
    // S1 and M005:05357000 come from memoryMode and channel 5, F03573000 from the VFO and L0 from
    // the backlight, all set while unplugged.
    QCOMPARE(exchange(fd, "S"), QByteArray("S1F03573000M005:05357000Z1U0B0L0P00005000"));
    // One more only: neither the frame on the old descriptor nor the one lost in the restart
    // counts as an exchange.
    QCOMPARE(sim.exchanges(), exchangesBefore + 1);

    // The EEPROM file is still written at every change.
    QCOMPARE(exchange(fd, "W9"), QByteArray("S1F03573000M005:05357000Z1U0B0L0P00005000"));
    closePort(fd);
    QFile eeprom(options.eepromPath);
    QVERIFY(eeprom.open(QIODevice::ReadOnly));
    const QByteArray kept = eeprom.readAll();
    // Channel 5 must hold the value set while unplugged, and channel 9 the VFO stored by W9. The
    // line breaks on both sides make sure that whole lines match.
    QVERIFY2(kept.contains("\n005,05357000\n") && kept.contains("\n009,03573000\n"), kept.constData());

    sim.stop();
    QVERIFY(!QFileInfo(options.linkPath).isSymLink());
}

// A replug is accepted only while the simulator is running and unplugged. Each row breaks one part
// of that or both.
void TestSim::replugRefused_data()
{
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("unplug");
    QTest::addColumn<bool>("stop");
    QTest::newRow("never started") << false << false << false;
    QTest::newRow("plugged in") << true << false << false;
    QTest::newRow("stopped") << true << false << true;
    QTest::newRow("unplugged, then stopped") << true << true << true;
}

void TestSim::replugRefused()
{
    QFETCH(bool, start);
    QFETCH(bool, unplug);
    QFETCH(bool, stop);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    EncoderSimulatorOptions options;
    options.restartMs = 0;
    options.linkPath = dir.filePath("encoder");
    EncoderSimulator sim(options);
    if (start)
        QVERIFY(sim.start());
    if (unplug) {
        sim.unplug();
        QVERIFY(sim.waitUntilUnplugged(10s));
    }
    if (stop)
        sim.stop();
    // The state is recorded before the refused call, so the checks can show that a refusal changes
    // neither the port, the link nor the unplugged flag.
    const QByteArray path = sim.portPath();
    const QString target = linkTarget(options.linkPath);

    QString error;
    QVERIFY(!sim.replug(&error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(sim.unplugged(), unplug);
    QCOMPARE(sim.portPath(), path);
    QCOMPARE(linkTarget(options.linkPath), target);
    // Once more without an error string, since that argument is optional.
    QVERIFY(!sim.replug());
    if (start && !stop) {
        // Still the same board on the same port.
        const int fd = openPortWithoutLockFile(options.linkPath.toLocal8Bit());
        QVERIFY(fd > 0);
        setupPort(fd);
        QVERIFY(sim.waitUntilReady(10s));
        QVERIFY(exchange(fd, "S").startsWith("S0F"));
        closePort(fd);
        // One opening in all, made by this test: the refused replugs neither restarted the board
        // nor replaced its device.
        QCOMPARE(sim.openings(), 1);
    }
}

void TestSim::unplugReplugCycles_data()
{
    QTest::addColumn<bool>("byFault");
    QTest::newRow("unplug()") << false;
    QTest::newRow("unplugAfter fault") << true;
}

void TestSim::unplugReplugCycles()
{
    QFETCH(bool, byFault);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    EncoderSimulatorOptions options;
    options.restartMs = 0;
    options.linkPath = dir.filePath("encoder");
    EncoderSimulator sim(options);
    QVERIFY(sim.start());
    QList<QByteArray> paths{sim.portPath()};
    // The descriptors stay open to the end. That keeps the numbers of the old pseudo-terminals in
    // use, so a repeated path would be a real error and not a number handed out again.
    QList<int> heldFds;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        QCOMPARE(linkTarget(options.linkPath), QString::fromLocal8Bit(paths.last()));
        const int fd = openPortWithoutLockFile(options.linkPath.toLocal8Bit());
        QVERIFY(fd > 0);
        heldFds.append(fd);
        setupPort(fd);
        QVERIFY(sim.waitUntilReady(10s));
        QCOMPARE(sim.openings(), cycle);
        if (byFault) {
            EncoderFaults faults = sim.faults();
            // The limit is compared with the total of exchanges, which runs on across replugs. In
            // the second cycle two are already done, so the limit becomes 4 and again leaves room
            // for two.
            faults.unplugAfter = sim.exchanges() + 2;
            sim.setFaults(faults);
        }
        QVERIFY(exchange(fd, "S").startsWith("S0F"));
        QVERIFY(exchange(fd, "S").startsWith("S0F"));
        QCOMPARE(sim.exchanges(), 2 * cycle);
        QVERIFY(!sim.unplugged());
        // A timeout of 0 ms asks for the present state without waiting.
        QVERIFY(!sim.waitUntilUnplugged(0ms));
        // In the fault rows the third frame of the cycle reaches the limit and pulls the plug; it
        // gets no answer and is not counted.
        if (byFault)
            QVERIFY(writeFrame(fd, buildFrame("S", {})));
        else
            sim.unplug();
        QVERIFY(sim.waitUntilUnplugged(10s));
        QVERIFY(sim.unplugged());
        QVERIFY(!sim.waitUntilReady(0ms));
        QVERIFY(seesHangUp(fd));
        QVERIFY(!QFileInfo(options.linkPath).isSymLink());
        // The last cycle ends unplugged, so the totals below cover three pluggings in.
        if (cycle == 3)
            break;
        if (byFault) {
            // Still in force it would pull the plug at the next byte.
            EncoderFaults faults = sim.faults();
            faults.unplugAfter = 0;
            sim.setFaults(faults);
        } else {
            // Pulling a plug already out is no order for the next plugging in.
            sim.unplug();
        }
        QString error;
        QVERIFY2(sim.replug(&error), qPrintable(error));
        // Every earlier slave is held open, so each plugging in is a device of its own.
        QVERIFY(!paths.contains(sim.portPath()));
        paths.append(sim.portPath());
    }
    // Three cycles of two answered frames each; the three frames that pulled the plug in the fault
    // row are not among them.
    QCOMPARE(sim.exchanges(), 6);
    QCOMPARE(sim.openings(), 3);
    for (int fd : heldFds)
        closePort(fd);
}

// First, several threads call replug() at once and one may win. Then replug() runs against stop(),
// where either order must end in the same stopped state.
void TestSim::replugFromManyThreads()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    EncoderSimulatorOptions options;
    options.restartMs = 0;
    options.linkPath = dir.filePath("encoder");
    EncoderSimulator sim(options);
    QVERIFY(sim.start());
    constexpr int kRacers = 4;
    for (int round = 0; round < 5; ++round) {
        sim.unplug();
        QVERIFY(sim.waitUntilUnplugged(10s));
        std::atomic<int> plugged = 0;
        // The latch holds the threads until all four have arrived, so that their calls overlap
        // instead of following one another.
        std::latch ready(kRacers);
        std::vector<std::thread> racers;
        for (int i = 0; i < kRacers; ++i) {
            racers.emplace_back([&] {
                ready.arrive_and_wait();
                // Readers alongside, as any user of the class may be.
                (void)sim.portPath();
                (void)sim.memory();
                // Only a successful call raises the counter. The losers find the board plugged in
                // already and are refused, as in replugRefused().
                if (sim.replug())
                    ++plugged;
            });
        }
        for (std::thread &racer : racers)
            racer.join();
        QCOMPARE(plugged.load(), 1);
        QVERIFY(!sim.unplugged());
        // The link has to name the winner's port, not one that a losing thread might have made.
        QCOMPARE(linkTarget(options.linkPath), QString::fromLocal8Bit(sim.portPath()));
        const int fd = openPortWithoutLockFile(options.linkPath.toLocal8Bit());
        QVERIFY(fd > 0);
        setupPort(fd);
        QVERIFY(sim.waitUntilReady(10s));
        QVERIFY(exchange(fd, "S").startsWith("S0F"));
        closePort(fd);
        // The closing is awaited so that the next round's unplug() meets a board with no open
        // port.
        QVERIFY(sim.waitUntilClosed(10s));
    }

    // A replug racing stop(): whichever comes first, the simulator ends stopped, without a link, and
    // refuses to come back.
    for (int round = 0; round < 40; ++round) {
        EncoderSimulator racing(options);
        QVERIFY(racing.start());
        racing.unplug();
        QVERIFY(racing.waitUntilUnplugged(10s));
        // Two parties: the replugging thread and this one, which arrives below after starting it.
        std::latch go(2);
        std::thread replugger([&] {
            go.arrive_and_wait();
            (void)racing.replug();
        });
        go.arrive_and_wait();
        // Staggered from round to round, so that stop() falls at different points of replug()'s work.
        const auto skew = std::chrono::steady_clock::now() + round * 50us;
        // A busy wait, because the steps are 50 microseconds and a sleep could overshoot them. The
        // delay grows from 0 in the first round to 1950 microseconds in the last.
        while (std::chrono::steady_clock::now() < skew) {
        }
        racing.stop();
        // Joined before the checks, so both calls have returned and the final state is settled.
        replugger.join();
        QVERIFY(!QFileInfo(options.linkPath).isSymLink());
        QVERIFY(!racing.replug());
    }
}

void TestSim::garbageOnThePort()
{
    EncoderSimulatorOptions options;
    options.restartMs = 0;
    EncoderSimulator sim(options);
    QVERIFY(sim.start());
    const int fd = openPort(sim.portPath());
    setupPort(fd);
    QVERIFY(sim.waitUntilReady(10s));
    // Again a fixed seed, which makes the flood the same in every run.
    QRandomGenerator random(4538);
    QByteArray garbage(64 * 1024, Qt::Uninitialized);
    for (char &c : garbage)
        c = char(random.bounded(256));
    // An overlong frame, then random bytes with many carriage returns, then a clean frame boundary.
    const QByteArray flood = QByteArray(20000, 'F') + garbage + "\r";
    // Sent in pieces, with the answers read in between: a pseudo-terminal buffers little, and with
    // nobody reading, the answers would pile up until both sides are stuck.
    for (qsizetype at = 0; at < flood.size(); at += 1024) {
        QVERIFY(writeFrame(fd, flood.mid(at, 1024)));
        drain(fd, 1ms);
    }
    // A carriage return ends a frame, so their number in the flood is the number of frames to wait
    // for. Only then is the board known to be through with it.
    QVERIFY(sim.waitForFrames(int(flood.count('\r')), 20s));
    // Clears the answers still under way, so that the next reply read belongs to the S frame.
    drain(fd);
    QVERIFY(writeFrame(fd, buildFrame("S", {})));
    // Only the head of the line is compared, since commands hidden in the random bytes may have
    // changed the figures behind it.
    QVERIFY(readReply(fd).startsWith("S0F"));
    closePort(fd);
}

void TestSim::program()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("encoder");
    QProcess sim;
    sim.start(simulatorProgram(), {"--restart-ms", "0", "--link", link, "--channel", "3=7074000", "--vfo", "21074000",
                                   "--option", "U1", "--eeprom", dir.filePath("eeprom")});
    QVERIFY2(sim.waitForStarted(10000), qPrintable(sim.errorString()));
    // The first line on standard output is the path of the port, so a complete line also tells
    // that the port exists.
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    const QByteArray path = sim.readLine().trimmed();
    QVERIFY(path.startsWith("/dev/"));
    QCOMPARE(QFileInfo(link).symLinkTarget(), QString::fromLocal8Bit(path));

    const int fd = openPort(link.toLocal8Bit());
    QVERIFY(fd > 0);
    setupPort(fd);
    // Run in this order on one board. Channel 3 and U1 come from the arguments; W7 stores the VFO
    // but answers with the same status, because channel 0 stays selected.
    for (const auto &[frame, reply] : {std::pair<QByteArray, QByteArray>{"M3-", "MEM 003,07074000"},
                                       {"S", "S0F21074000M000:--------Z1U1B0L1P00005000"},
                                       {"W7", "S0F21074000M000:--------Z1U1B0L1P00005000"}}) {
        QVERIFY(writeFrame(fd, buildFrame(frame, {})));
        QCOMPARE(readReply(fd), reply);
    }
    closePort(fd);

    // terminate() sends SIGTERM. The normal exit with code 0 shows that the program handles the
    // signal and ends by itself, which is when the link is removed.
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
    QFile eeprom(dir.filePath("eeprom"));
    QVERIFY(eeprom.open(QIODevice::ReadOnly));
    const QByteArray kept = eeprom.readAll();
    // Channel 3 was set only on the command line and still reached the file, beside channel 7
    // stored by W7.
    QVERIFY2(kept.contains("\n003,07074000\n") && kept.contains("\n007,21074000\n"), kept.constData());
}

void TestSim::programUnplugsAndReplugs()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("encoder");
    QProcess sim;
    // Unplugs at the first frame after three exchanges and plugs itself back in 300 ms later,
    // without any order from this side.
    sim.start(simulatorProgram(),
              {"--restart-ms", "0", "--link", link, "--unplug-after", "3", "--replug-after", "300"});
    QVERIFY2(sim.waitForStarted(10000), qPrintable(sim.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    QString path = QString::fromLocal8Bit(sim.readLine().trimmed());
    QCOMPARE(linkTarget(link), path);

    // Gathers standard error over both rounds, because each read hands over only what has arrived
    // since the last one.
    QByteArray errors;
    // Two pluggings in, each for three exchanges: the count starts afresh after every replug.
    for (int plugging = 1; plugging <= 2; ++plugging) {
        const int fd = openPortWithoutLockFile(link.toLocal8Bit());
        QVERIFY2(fd > 0, qPrintable(link));
        setupPort(fd);
        // The expected line is that of an unconfigured board: VFO at 7100000, channel 0 selected
        // and empty.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(exchange(fd, "S"), QByteArray("S0F07100000M000:--------Z1U0B0L1P00005000"));
        // Written before the board reads it and finds itself unplugged: from here to the link's return is
        // at least the pause, however late this side looks.
        QElapsedTimer sinceUnplugFrame;
        sinceUnplugFrame.start();
        QVERIFY(writeFrame(fd, buildFrame("S", {})));
        QVERIFY(seesHangUp(fd));
        // The slave is still held, so the device plugged back in has another name. The link is read once per
        // look: the old one may go between two readings.
        const auto pluggedBackIn = [&] {
            const QString target = linkTarget(link);
            return !target.isEmpty() && target != path;
        };
        QTRY_VERIFY_WITH_TIMEOUT(pluggedBackIn(), 10000);
        // 300 ms written in nanoseconds; elapsed() gives whole milliseconds and would cut off the
        // fraction.
        QVERIFY2(sinceUnplugFrame.nsecsElapsed() >= 300'000'000,
                 qPrintable(QString::number(sinceUnplugFrame.elapsed())));
        // Remembers the new device, so the next round waits for a link that differs from this one
        // and not from the first.
        path = linkTarget(link);
        closePort(fd);
        // The retried expression reads and appends each time it is evaluated, so a message that
        // arrives in pieces is still counted once it is whole.
        QTRY_VERIFY_WITH_TIMEOUT((errors += sim.readAllStandardError()).count("plugged back in") == plugging, 10000);
    }
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    // Two pluggings in with two messages each, in turn: even lines report the unplugging, odd ones
    // the return. The last must also name the new port.
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        QVERIFY2(line.contains(link.toLocal8Bit()), line.constData());
        QVERIFY2(line.contains(i % 2 == 0 ? "unplugged" : "plugged back in"), line.constData());
    }
    QVERIFY2(lines.last().contains(path.toLocal8Bit()), lines.last().constData());

    // And it answers at the link once more.
    const int fd = openPortWithoutLockFile(link.toLocal8Bit());
    QVERIFY(fd > 0);
    setupPort(fd);
    QVERIFY(exchange(fd, "S").startsWith("S0F"));
    closePort(fd);

    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestSim::programHelpAndBadArguments()
{
    QProcess help;
    help.start(simulatorProgram(), {"--help"});
    QVERIFY(help.waitForFinished(10000));
    const QByteArray text = help.readAllStandardOutput();
    // Checks that the help names these options; a flag missing from the text is printed as the
    // failure message.
    for (const char *flag : {"--link", "--eeprom", "--restart-ms", "--channel", "--vfo", "--silent", "--answer-r-from",
                             "--lowercase-ok", "--stray-crlf", "--ok-delay", "--identity", "--malformed-frequency",
                             "--reply-delay", "--unplug-after", "--replug-after"})
        QVERIFY2(text.contains(flag), flag);

    // One row for a value out of range, one for text in place of a number and one for an unknown
    // option letter.
    for (const QStringList &arguments : {QStringList{"--channel", "1000=7000000"}, QStringList{"--restart-ms", "soon"},
                                         QStringList{"--option", "Q1"}}) {
        QProcess bad;
        bad.start(simulatorProgram(), arguments);
        // The program has to end by itself; one that accepted the argument would keep running and
        // fail here after ten seconds.
        QVERIFY(bad.waitForFinished(10000));
        QVERIFY2(bad.exitCode() != 0, qPrintable(arguments.join(' ')));
        QVERIFY(!bad.readAllStandardError().isEmpty());
    }
}

// LINK stands for a path in the temporary directory, known only when the test runs. "reason" is
// the option that the error message has to name.
void TestSim::programRefusesReplug_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("without --link") << "--unplug-after 3 --replug-after 300" << QByteArray("--link");
    QTest::newRow("without --unplug-after") << "--link LINK --replug-after 300" << QByteArray("--unplug-after");
    QTest::newRow("negative delay") << "--link LINK --unplug-after 3 --replug-after -1" << QByteArray("--replug-after");
    QTest::newRow("delay not a number") << "--link LINK --unplug-after 3 --replug-after soon"
                                        << QByteArray("--replug-after");
}

void TestSim::programRefusesReplug()
{
    QFETCH(QString, arguments);
    QFETCH(QByteArray, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("encoder");
    QProcess sim;
    // Split first, then LINK replaced, so a temporary path containing a space still arrives as one
    // argument. The match is case-sensitive and leaves "--link" alone.
    sim.start(simulatorProgram(), arguments.split(' ').replaceInStrings("LINK", link));
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QVERIFY(sim.exitCode() != 0);
    // Refused before any port is made.
    QCOMPARE(sim.readAllStandardOutput(), QByteArray());
    const QByteArray errors = sim.readAllStandardError();
    QVERIFY2(errors.contains(reason), errors.constData());
    // A refused start must leave no link behind either.
    QVERIFY(!QFileInfo(link).isSymLink());
}

QTEST_GUILESS_MAIN(TestSim)
#include "tst_sim.moc"
