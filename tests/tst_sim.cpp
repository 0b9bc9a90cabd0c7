// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated encoder that the other tests and the demo run against: its commands, its EEPROM file,
// its restart, the fault modes that tst_link does not already drive, and the kv284sim program.
#include "encoderfirmware.h"
#include "encoderprotocol.h"
#include "encodersim.h"
#include "serialport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <poll.h>

using namespace std::chrono_literals;

namespace {

// Everything the port receives until it has been quiet for `quiet`.
QByteArray drain(int fd, std::chrono::milliseconds quiet = 300ms)
{
    QByteArray bytes;
    for (;;) {
        pollfd port{fd, POLLIN, 0};
        if (::poll(&port, 1, int(quiet.count())) <= 0 || !(port.revents & POLLIN))
            return bytes;
        char buffer[4096];
        const ssize_t got = readPort(fd, buffer, sizeof buffer);
        if (got <= 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

// A backup line as the program makes it from a channel record: the character before the first "[" goes,
// then the first four characters.
QByteArray backupLine(const QByteArray &record)
{
    QByteArray reduced = record;
    const qsizetype bracket = reduced.indexOf('[');
    if (bracket > 0)
        reduced.remove(bracket - 1, 1);
    return reduced.mid(4);
}

QString simulatorProgram()
{
    const QString fromCtest = qEnvironmentVariable("KV284_SIM");
    return fromCtest.isEmpty() ? QCoreApplication::applicationDirPath() + "/kv284sim" : fromCtest;
}

EncoderMemory presetMemory()
{
    EncoderMemory memory;
    memory.vfoFrequency = 14074000;
    memory.memoryNumber = 12;
    memory.channels[12] = 7100000;
    return memory;
}

} // namespace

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
    void garbageOnThePort();
    void program();
    void programHelpAndBadArguments();
};

void TestSim::commands_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("then");
    QTest::addColumn<QByteArray>("thenAnswer");
    const QByteArray status = "S0F14074000M012:07100000Z1U0B0L1P00005000";
    QTest::newRow("identify") << QByteArray("R") << QByteArray("RRR Quelvan KV284 Encoder fw 1.2") << QByteArray()
                              << QByteArray();
    QTest::newRow("status, full widths") << QByteArray("S") << status << QByteArray() << QByteArray();
    QTest::newRow("set VFO") << QByteArray("F100000") << QByteArray("S0F00100000M012:07100000Z1U0B0L1P00005000")
                             << QByteArray() << QByteArray();
    QTest::newRow("select empty channel")
        << QByteArray("M7") << QByteArray("S1F14074000M007:--------Z1U0B0L1P00005000") << QByteArray() << QByteArray();
    QTest::newRow("channel record") << QByteArray("M12-") << QByteArray("MEM 012,07100000") << QByteArray()
                                    << QByteArray();
    QTest::newRow("empty channel record")
        << QByteArray("M999-") << QByteArray("MEM 999,[empty]") << QByteArray() << QByteArray();
    QTest::newRow("store VFO in a channel")
        << QByteArray("W13") << status << QByteArray("M13-") << QByteArray("MEM 013,14074000");
    QTest::newRow("store a backup line") << QByteArray("W005,00137000") << QByteArray("MEM 005,00137000")
                                         << QByteArray("M5") << QByteArray("S1F14074000M005:00137000Z1U0B0L1P00005000");
    QTest::newRow("backup line of an empty channel empties it")
        << QByteArray("W012[empty]") << QByteArray("MEM 012,[empty]") << QByteArray("S")
        << QByteArray("S0F14074000M012:--------Z1U0B0L1P00005000");
    QTest::newRow("options") << QByteArray("U1") << QByteArray("S0F14074000M012:07100000Z1U1B0L1P00005000")
                             << QByteArray("P1000") << QByteArray("S0F14074000M012:07100000Z1U1B0L1P00001000");
    QTest::newRow("erase channels and options")
        << QByteArray("EEE") << QByteArray("S0F14074000M012:--------Z1U0B0L1P00005000") << QByteArray("M12-")
        << QByteArray("MEM 012,[empty]");
    QTest::newRow("negative frequency refused") << QByteArray("F-1") << QByteArray("ERR") << QByteArray("S") << status;
    QTest::newRow("channel 1000 refused") << QByteArray("M1000") << QByteArray("ERR") << QByteArray() << QByteArray();
    QTest::newRow("option other than 0 or 1 refused")
        << QByteArray("L2") << QByteArray("ERR") << QByteArray() << QByteArray();
    QTest::newRow("W without argument refused") << QByteArray("W") << QByteArray("ERR") << QByteArray() << QByteArray();
    QTest::newRow("backup line with a nine-digit frequency refused")
        << QByteArray("W012,123456789") << QByteArray("ERR") << QByteArray() << QByteArray();
    QTest::newRow("unknown command") << QByteArray("X") << QByteArray("ERR") << QByteArray() << QByteArray();
}

void TestSim::commands()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, then);
    QFETCH(QByteArray, thenAnswer);
    EncoderMemory memory = presetMemory();
    const QByteArray identity = EncoderSimulatorOptions().identity;
    QCOMPARE(executeCommand(memory, command, identity).line, answer);
    if (!then.isEmpty())
        QCOMPARE(executeCommand(memory, then, identity).line, thenAnswer);
}

void TestSim::backupLinesRestore()
{
    // A backup taken through "M" n "-" and restored through "W" line gives back the same channels.
    EncoderMemory source = presetMemory();
    source.channels[0] = 29999900;
    EncoderMemory target;
    for (int channel : {0, 12}) {
        const QByteArray line = backupLine(executeCommand(source, "M" + QByteArray::number(channel) + "-", {}).line);
        QVERIFY(line.startsWith(QByteArray::number(channel).rightJustified(3, '0')));
        QVERIFY(!line.contains('['));
        QCOMPARE(executeCommand(target, "W" + line, {}).line.left(4), QByteArray("MEM "));
    }
    QCOMPARE(target.channels, source.channels);

    const QByteArray empty = backupLine(executeCommand(source, "M3-", {}).line);
    QCOMPARE(empty, QByteArray("003[empty]"));

    // The malformed-frequency fault shortens exactly the VFO field.
    QCOMPARE(statusLineOf(source, true), QByteArray("S0F4074000M012:07100000Z1U0B0L1P00005000"));
}

void TestSim::anyFrameIsSafe()
{
    QRandomGenerator random(284);
    const QByteArray identity = "id";
    EncoderMemory memory;
    for (int i = 0; i < 20000; ++i) {
        QByteArray frame(random.bounded(1, 16), Qt::Uninitialized);
        for (char &c : frame)
            c = random.bounded(4) ? "FMWUZBLPSRE0123456789-,[:"[random.bounded(25)] : char(random.bounded(256));
        QVERIFY(!executeCommand(memory, frame, identity).line.isEmpty());
        QVERIFY(memory.memoryNumber >= 0 && memory.memoryNumber < EncoderMemory::kChannelCount);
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
        const int fd = openPort(sim.portPath());
        QVERIFY(fd > 0);
        setupPort(fd);
        QVERIFY(sim.waitUntilReady(10s));
        for (const QByteArray frame : {"F7074000", "W5", "W017,00475000", "L0", "P1000"}) {
            QVERIFY(writeFrame(fd, buildFrame(frame, {})));
            QVERIFY(!readReply(fd).isEmpty());
        }
        closePort(fd);
    }
    EncoderSimulator restarted(options);
    QVERIFY(restarted.start());
    const EncoderMemory memory = restarted.memory();
    QCOMPARE(memory.channels[5], 7074000);
    QCOMPARE(memory.channels[17], 475000);
    QCOMPARE(std::count(memory.channels.begin(), memory.channels.end(), EncoderMemory::kEmptyChannel), 998);
    QCOMPARE(memory.lcdBacklight, false);
    QCOMPARE(memory.step, 1000);
    // The VFO is not kept in the EEPROM.
    QCOMPARE(memory.vfoFrequency, EncoderMemory().vfoFrequency);
}

void TestSim::restartIgnoresInputAndCountsOpenings()
{
    EncoderSimulatorOptions options;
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
        QCOMPARE(drain(fd, 100ms), QByteArray());
        QVERIFY(writeFrame(fd, buildFrame("R", {})));
        QCOMPARE(readReply(fd), QByteArray("RRR Quelvan KV284 Encoder fw 1.2"));
        closePort(fd);
        QVERIFY(sim.waitUntilClosed(10s));
    }
    QCOMPARE(sim.exchanges(), 2);
}

void TestSim::answerRFromCountsPerOpening()
{
    EncoderSimulatorOptions options;
    options.restartMs = 0;
    options.faults.answerRFrom = 3;
    EncoderSimulator sim(options);
    QVERIFY(sim.start());
    for (int opening = 1; opening <= 2; ++opening) {
        const int fd = openPort(sim.portPath());
        setupPort(fd);
        QVERIFY(sim.waitUntilReady(10s));
        for (int i = 0; i < 4; ++i)
            QVERIFY(writeFrame(fd, buildFrame("R", {})));
        const QByteArray answer = "RRR Quelvan KV284 Encoder fw 1.2\r\nOK\r\n";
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
    QVERIFY(!sim.unplugged());
    writeFrame(fd, buildFrame("S", {}));
    QVERIFY(sim.waitUntilUnplugged(10s));
    QVERIFY(!QFileInfo::exists(options.linkPath) && !QFileInfo(options.linkPath).isSymLink());
    pollfd port{fd, POLLIN, 0};
    QCOMPARE(::poll(&port, 1, 5000), 1);
    QVERIFY(port.revents & POLLHUP);
    closePort(fd);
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
    QRandomGenerator random(4538);
    QByteArray garbage(64 * 1024, Qt::Uninitialized);
    for (char &c : garbage)
        c = char(random.bounded(256));
    // An overlong frame, then random bytes with many carriage returns, then a clean frame boundary.
    const QByteArray flood = QByteArray(20000, 'F') + garbage + "\r";
    for (qsizetype at = 0; at < flood.size(); at += 1024) {
        QVERIFY(writeFrame(fd, flood.mid(at, 1024)));
        drain(fd, 1ms);
    }
    QVERIFY(sim.waitForFrames(int(flood.count('\r')), 20s));
    drain(fd);
    QVERIFY(writeFrame(fd, buildFrame("S", {})));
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
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    const QByteArray path = sim.readLine().trimmed();
    QVERIFY(path.startsWith("/dev/"));
    QCOMPARE(QFileInfo(link).symLinkTarget(), QString::fromLocal8Bit(path));

    const int fd = openPort(link.toLocal8Bit());
    QVERIFY(fd > 0);
    setupPort(fd);
    for (const auto &[frame, reply] : {std::pair<QByteArray, QByteArray>{"M3-", "MEM 003,07074000"},
                                       {"S", "S0F21074000M000:--------Z1U1B0L1P00005000"},
                                       {"W7", "S0F21074000M000:--------Z1U1B0L1P00005000"}}) {
        QVERIFY(writeFrame(fd, buildFrame(frame, {})));
        QCOMPARE(readReply(fd), reply);
    }
    closePort(fd);

    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
    QFile eeprom(dir.filePath("eeprom"));
    QVERIFY(eeprom.open(QIODevice::ReadOnly));
    const QByteArray kept = eeprom.readAll();
    QVERIFY2(kept.contains("\n003,07074000\n") && kept.contains("\n007,21074000\n"), kept.constData());
}

void TestSim::programHelpAndBadArguments()
{
    QProcess help;
    help.start(simulatorProgram(), {"--help"});
    QVERIFY(help.waitForFinished(10000));
    const QByteArray text = help.readAllStandardOutput();
    for (const char *flag :
         {"--link", "--eeprom", "--restart-ms", "--channel", "--vfo", "--silent", "--answer-r-from", "--lowercase-ok",
          "--stray-crlf", "--ok-delay", "--identity", "--malformed-frequency", "--reply-delay", "--unplug-after"})
        QVERIFY2(text.contains(flag), flag);

    for (const QStringList &arguments : {QStringList{"--channel", "1000=7000000"}, QStringList{"--restart-ms", "soon"},
                                         QStringList{"--option", "Q1"}}) {
        QProcess bad;
        bad.start(simulatorProgram(), arguments);
        QVERIFY(bad.waitForFinished(10000));
        QVERIFY2(bad.exitCode() != 0, qPrintable(arguments.join(' ')));
        QVERIFY(!bad.readAllStandardError().isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestSim)
#include "tst_sim.moc"
