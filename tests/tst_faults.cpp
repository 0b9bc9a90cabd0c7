// SPDX-License-Identifier: GPL-3.0-or-later
// Faults from outside while the program works: the encoder unplugged in the middle of the poll, of a
// client's set_freq and of a channel backup; an encoder that answers only garbage for a while; a home
// directory that becomes read-only; a disk that fills during a configuration save and during a backup.
// Each time: no crash, no busy loop (the process's CPU time over the period is measured), the failure told
// as the program tells it, and the operator's files left as they were.
//
// KV284_GARBAGE_SECONDS sets how long the garbage lasts (default 10) for a longer run by hand.
#include "channelbank.h"
#include "channeltransfer.h"
#include "cputime.h"
#include "digitzones.h"
#include "displayline.h"
#include "encodersim.h"
#include "exchangenow.h"
#include "faultwindow.h"
#include "freeport.h"
#include "operatoractions.h"
#include "rigcommands.h"
#include "rigserver.h"
#include "serialportdialog.h"
#include "serve.h"
#include "simwindow.h"
#include "transferprogress.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <random>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList directoryEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A complete backup of another day, so that any change to it shows.
QByteArray olderBackup()
{
    QByteArray bytes;
    for (int channel = 0; channel < 1000; ++channel)
        bytes +=
            QByteArray::number(channel).rightJustified(3, '0') + ",0" + QByteArray::number(3500000 + channel) + '\n';
    return bytes;
}

// The immutable flag (chattr +i): not even root may then change the file or the directory's entries.
class ImmutableFlag {
public:
    explicit ImmutableFlag(const QString &path) : m_path(path) { m_set = change(true); }
    ~ImmutableFlag()
    {
        if (m_set)
            change(false);
    }
    bool isSet() const { return m_set; }
    QString error() const { return m_error; }

private:
    bool change(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int flags = 0;
        const bool done =
            fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
            ::ioctl(fd, FS_IOC_SETFLAGS, &(flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL)) == 0;
        if (!done)
            m_error = qt_error_string(errno);
        if (fd >= 0)
            ::close(fd);
        return done;
    }
    QString m_path;
    QString m_error;
    bool m_set = false;
};

// No file of the process may grow beyond the limit; a write past it fails with EFBIG instead of the signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit limit{bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// A small file system mounted over a directory for the time of a test, and a file that fills it up.
class SmallDisk {
public:
    explicit SmallDisk(const QString &dir) : m_dir(dir)
    {
        m_mounted = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            "size=256k,mode=0755") == 0;
        if (!m_mounted)
            m_error = qt_error_string(errno);
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

    // Writes a filler file until the file system is full.
    bool fill()
    {
        const int fd =
            ::open(QFile::encodeName(fillerPath()).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        const bool full = errno == ENOSPC;
        // The last bytes that fit, so that not a single one is left.
        while (::write(fd, block.constData(), 1) > 0) {
        }
        ::close(fd);
        return full;
    }
    void makeRoom() { QFile::remove(fillerPath()); }
    QString fillerPath() const { return m_dir + QLatin1String("/filler"); }

private:
    QString m_dir;
    QString m_error;
    bool m_mounted = false;
};

// Garbage as a broken board or a wrong baud rate would send: bytes of every value with and without line
// ends, long runs without any, lone "OK" lines, and status replies whose numbers are not numbers.
QByteArray garbage(std::mt19937 &random)
{
    QByteArray bytes;
    switch (random() % 5) {
    case 0:
        for (uint32_t i = random() % 80; i > 0; --i)
            bytes += char(random() % 256);
        bytes += "\r\n";
        break;
    case 1:
        bytes = "OK\r\n";
        break;
    case 2:
        bytes = "S0F1" + QByteArray::number(random() % 1000) + "x5678M0y1:99Z1U0B0L1P00005000\r\nOK\r\n";
        break;
    case 3:
        bytes = QByteArray(int(200 + random() % 2000), char('A' + random() % 26));
        break;
    default:
        bytes = "M" + QByteArray::number(random() % 100) + "\nOK\n";
        break;
    }
    return bytes;
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testHome(); }
    void unplugDuringPolling();
    void unplugDuringSetFreq();
    void tuningTheEncoderNeverTookIsTakenBack_data();
    void tuningTheEncoderNeverTookIsTakenBack();
    void replugIsTakenBackByItself();
    void retryAfterAHangUpDuringIdentification();
    void anotherDeviceAtThePortIsLeftAlone();
    void disconnectWhileSetFreqWaits();
    void silentEncoderIsNamed();
    void clickWhilePollReplyIsPendingWaitsForIt();
    void unplugWhilePollReplyIsAwaited();
    void garbageFromTheEncoder();
    void configHomeBecomesReadOnly();
    void readOnlyHomeWithWritableConfiguration();
    void diskFullDuringConfigSave_data();
    void diskFullDuringConfigSave();
    void unplugDuringBackup();
    void diskFullDuringBackup_data();
    void diskFullDuringBackup();
    void firstRunSaveKeepsTheEncodersOptions_data();
    void firstRunSaveKeepsTheEncodersOptions();
};

void TestFaults::unplugDuringPolling()
{
    FaultWindow f;
    ConfigValues config;
    config.serialPortName = FaultWindow::linkPath().toUtf8();
    writeTestConfig(config);
    QVERIFY(connectAndWait(f.session()));
    QVERIFY(internals(f.session()).radio().connected);
    QVERIFY(internals(f.session()).pollTimer().isActive());

    // Three more polls, then the board is gone.
    EncoderFaults faults;
    faults.unplugAfter = f.sim.exchanges() + 3;
    f.sim.setFaults(faults);
    QTRY_VERIFY_WITH_TIMEOUT(f.sim.unplugged(), 10000);

    // Noticed at once: the port is closed, the poll stops, the operator is told, the lines turn inactive.
    QTRY_COMPARE_WITH_TIMEOUT(f.session().statusText(), unpluggedText(), 10000);
    QVERIFY(!internals(f.session()).link().isOpen());
    QVERIFY(!internals(f.session()).pollTimer().isActive());
    QVERIFY(internals(f.session()).waitingForEncoder());
    QVERIFY(internals(f.session()).radio().connected);
    QCOMPARE(f.w->vfoLine()->fontColor(), QColor(0x80, 0x80, 0x80));
    QCOMPARE(f.w->memoryLine()->fontColor(), QColor(0x80, 0x80, 0x80));
    // Waiting for the board to come back costs next to nothing.
    const qint64 cpuMs = cpuMsWhileWaiting();
    qInfo("waiting for an unplugged encoder: %lld ms of CPU in %lld ms", cpuMs, qlonglong(kIdleWindow.count()));
    QVERIFY2(cpuMs < kMaxIdleCpu.count(), qPrintable(QString::number(cpuMs)));
    QCOMPARE(f.session().statusText(), unpluggedText());

    // Disconnect ends the wait; the operator plugs the board in again and connects: all is as before.
    f.session().disconnectEncoder();
    QVERIFY(!internals(f.session()).waitingForEncoder());
    QCOMPARE(internals(f.session()).link().descriptor(), 0);
    EncoderSimulator replugged(FaultWindow::simulatorOptions());
    QVERIFY(replugged.start());
    QVERIFY(connectAndWait(f.session()));
    QVERIFY(internals(f.session()).radio().connected);
    QCOMPARE(f.session().statusText(), QStringLiteral("Found: Quelvan KV284 Encoder fw 1.2"));
    QTRY_VERIFY_WITH_TIMEOUT(replugged.exchanges() > 3, 10000);
    f.session().disconnectEncoder();
}

void TestFaults::replugIsTakenBackByItself()
{
    FaultWindow f;
    QVERIFY(f.connectByLink());
    Client c(f.port);
    QVERIFY(c.ok);
    QCOMPARE(c.ask("F 14074000\n"), QByteArray("RPRT 0\n"));
    EncoderFaults faults;
    faults.unplugAfter = f.sim.exchanges() + 1;
    f.sim.setFaults(faults);
    QTRY_COMPARE_WITH_TIMEOUT(f.session().statusText(), unpluggedText(), 10000);

    // The clients stay: get_freq has the last known frequency, set_freq hears at once that nothing follows.
    QCOMPARE(c.ask("f\n"), QByteArray("14074000\n"));
    QCOMPARE(c.ask("F 7000000\n"), QByteArray("RPRT -6\n"));
    QCOMPARE(internals(f.session()).radio().vfoFrequency, 14074000);

    // A board at the same path, tuned elsewhere meanwhile: taken back without a box.
    EncoderSimulatorOptions options = FaultWindow::simulatorOptions();
    options.memory.vfoFrequency = 7074000;
    EncoderSimulator replugged(options);
    QVERIFY(replugged.start());
    QTRY_COMPARE_WITH_TIMEOUT(f.session().statusText(), QStringLiteral("Found: Quelvan KV284 Encoder fw 1.2"), 20000);
    QVERIFY(!internals(f.session()).waitingForEncoder());
    QCOMPARE(internals(f.session()).radio().vfoFrequency, 7074000);
    QCOMPARE(f.w->vfoLine()->text(), QStringLiteral("FREQ:  7.074,000"));
    QCOMPARE(f.w->vfoLine()->fontColor(), QColor(0xFF, 0x00, 0x00));
    QVERIFY(internals(f.session()).pollTimer().isActive());
    QCOMPARE(c.ask("f\n"), QByteArray("7074000\n"));
    QCOMPARE(c.ask("F 7074100\n"), QByteArray("RPRT 0\n"));
    QCOMPARE(replugged.memory().vfoFrequency, 7074100);
    QVERIFY(f.seams.boxes.isEmpty());
    f.session().disconnectEncoder();
}

void TestFaults::anotherDeviceAtThePortIsLeftAlone()
{
    FaultWindow f;
    QVERIFY(f.connectByLink());
    EncoderFaults faults;
    faults.unplugAfter = f.sim.exchanges() + 1;
    f.sim.setFaults(faults);
    QTRY_COMPARE_WITH_TIMEOUT(f.session().statusText(), unpluggedText(), 10000);

    // Another board takes the same link and answers "R" with its own identity.
    EncoderSimulatorOptions options = FaultWindow::simulatorOptions();
    options.identity = "Other Board fw 3.1";
    EncoderSimulator other(options);
    QVERIFY(other.start());
    // The moments of its first three identifications: one "R" each, since it answers at once.
    QList<qint64> asked;
    QElapsedTimer clock;
    clock.start();
    for (int round = 1; round <= 3; ++round) {
        QVERIFY2(QTest::qWaitFor([&] { return other.frames().count("R\r") >= round; }, 60000),
                 qPrintable(QString::number(round)));
        asked << clock.elapsed();
        QCOMPARE(other.frames().count("R\r"), round);
    }
    QCOMPARE(f.session().statusText(),
             QStringLiteral("Another device answers on %1: Other Board fw 3.1; waiting for the encoder (Encoder, "
                            "Disconnect to stop)")
                 .arg(FaultWindow::linkPath()));
    // Never polled, and each try comes after a longer wait than the one before.
    QVERIFY(!other.frames().contains("S\r"));
    QVERIFY(internals(f.session()).waitingForEncoder());
    QVERIFY2(asked[1] - asked[0] >= EncoderConnection::kReplugRetryMs,
             qPrintable(QString::number(asked[1] - asked[0])));
    QVERIFY2(asked[2] - asked[1] >= 2 * EncoderConnection::kReplugRetryMs,
             qPrintable(QString::number(asked[2] - asked[1])));
    f.session().disconnectEncoder();
}

void TestFaults::disconnectWhileSetFreqWaits()
{
    FaultWindow f;
    QVERIFY(f.connectByLink());
    Client c(f.port);
    QVERIFY(c.ok);
    EncoderFaults silent;
    silent.silent = true;
    f.sim.setFaults(silent);
    f.sim.clearReceived();
    c.socket.write("F 7074000\n");
    QTRY_VERIFY_WITH_TIMEOUT(f.sim.frames().contains("F7074000\r"), 10000);
    // Encoder, Disconnect while the set_freq waits for its reply: the port closes and stays closed; nothing
    // takes the closing for an unplugged encoder.
    f.session().disconnectEncoder();
    QVERIFY(!internals(f.session()).waitingForEncoder());
    QVERIFY(!internals(f.session()).link().isOpen());
    QVERIFY(internals(f.session()).exchanges().idle());
    QTest::qWait(3 * EncoderConnection::kReplugCheckMs);
    QVERIFY(!internals(f.session()).link().isOpen());
    QCOMPARE(f.session().statusText(), QString());
    QVERIFY(f.seams.texts(QStringLiteral("error")).isEmpty());
}

void TestFaults::silentEncoderIsNamed()
{
    FaultWindow f;
    QVERIFY(f.connectByLink());
    Client c(f.port);
    QVERIFY(c.ok);
    EncoderFaults silent;
    silent.silent = true;
    f.sim.setFaults(silent);
    const QString notAnswering = QStringLiteral("Encoder on %1 is not answering").arg(FaultWindow::linkPath());
    QTRY_COMPARE_WITH_TIMEOUT(f.session().statusText(), notAnswering, 30000);
    // The poll waits without holding the window: a client is answered while the encoder says nothing.
    QElapsedTimer answered;
    answered.start();
    QCOMPARE(c.ask("f\n"), QByteArray(QByteArray::number(internals(f.session()).radio().vfoFrequency) + '\n'));
    QVERIFY2(answered.elapsed() < 1000, qPrintable(QString::number(answered.elapsed())));
    // The first good reply clears it.
    f.sim.setFaults(EncoderFaults());
    QTRY_COMPARE_WITH_TIMEOUT(f.session().statusText(), QStringLiteral("Found: Quelvan KV284 Encoder fw 1.2"), 20000);
    f.session().disconnectEncoder();
}

void TestFaults::clickWhilePollReplyIsPendingWaitsForIt()
{
    FaultWindow f;
    ConfigValues config;
    config.pollEncoder = false;
    QVERIFY(f.connect(config));
    EncoderFaults slow;
    slow.replyDelayMs = 300;
    f.sim.setFaults(slow);
    f.sim.clearReceived();
    const QByteArray tune = "F" + QByteArray::number(internals(f.session()).radio().vfoFrequency) + "\r";
    internals(f.session()).pollStatus();
    QVERIFY(internals(f.session()).link().replyPending());
    // A second tick while the reply is awaited starts nothing.
    internals(f.session()).pollStatus();
    // The click's exchange waits behind the poll: one command at a time, each answered before the next.
    f.w->vfoLine()->clicked(0);
    QVERIFY(f.settle());
    QVERIFY(!internals(f.session()).link().replyPending());
    QCOMPARE(f.sim.frames(), QList<QByteArray>({"S\r", tune}));
    // Nothing is left queued: the next exchange reads its own answer.
    const std::optional<ExchangeOutcome> marker =
        exchangeNow(internals(f.session()).exchanges(), EncoderRequests::identify());
    QVERIFY(marker);
    QCOMPARE(marker->reply, QByteArray("RRR Quelvan KV284 Encoder fw 1.2"));
    QCOMPARE(internals(f.session()).radio().displayMode, DisplayMode::Vfo);
}

void TestFaults::unplugWhilePollReplyIsAwaited()
{
    FaultWindow f;
    QVERIFY(f.connectByLink());
    EncoderFaults silent;
    silent.silent = true;
    f.sim.setFaults(silent);
    QTRY_VERIFY_WITH_TIMEOUT(internals(f.session()).link().replyPending(), 10000);
    // A hung-up port reads as empty, not as an error: the wait must still end at once and not spin.
    QElapsedTimer noticed;
    noticed.start();
    f.sim.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(f.session().statusText(), unpluggedText(), 10000);
    const qint64 ms = noticed.elapsed();
    // Before the reply's first one-second line limit would have ended the wait, as it does for a reader that
    // misses the hang-up.
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    QVERIFY(!internals(f.session()).link().replyPending());
    // A port that keeps reporting its hang-up must not keep the program busy afterwards.
    const qint64 cpuMs = cpuMsWhileWaiting();
    qInfo("unplugged while a reply was awaited: noticed after %lld ms, then %lld ms of CPU in %lld ms", ms, cpuMs,
          qlonglong(kIdleWindow.count()));
    QVERIFY2(cpuMs < kMaxIdleCpu.count(), qPrintable(QString::number(cpuMs)));
    f.session().disconnectEncoder();
}

void TestFaults::unplugDuringSetFreq()
{
    FaultWindow f;
    QVERIFY(f.connect());
    internals(f.session()).pollTimer().stop();
    const QString port = QString::fromUtf8(f.sim.portPath());
    Client c(f.port);
    QVERIFY(c.ok);

    // The next byte the program sends finds the board unplugged: the frame is written, no answer comes.
    EncoderFaults faults;
    faults.unplugAfter = f.sim.exchanges();
    f.sim.setFaults(faults);
    const QByteArray confirmed = QByteArray::number(internals(f.session()).radio().vfoFrequency) + '\n';
    const QString confirmedLine = f.w->vfoLine()->text();
    // A port that went away cannot have taken the frequency, whether or not its frame went out.
    QCOMPARE(c.ask("F 14074000\n"), QByteArray("RPRT -6\n"));
    QVERIFY(f.sim.unplugged());
    // The hang-up was seen: the program waits for the board, and a set_freq hears at once that it cannot be.
    QCOMPARE(f.session().statusText(), unpluggedText(port));
    QCOMPARE(c.ask("F 7074000\n"), QByteArray("RPRT -6\n"));
    const qint64 cpuMs = cpuMsWhileWaiting();
    qInfo("after two set_freq to an unplugged encoder: %lld ms of CPU in %lld ms", cpuMs,
          qlonglong(kIdleWindow.count()));
    QVERIFY2(cpuMs < kMaxIdleCpu.count(), qPrintable(QString::number(cpuMs)));
    // The window goes on: the last value the encoder confirmed is shown, and whatever needs no encoder is
    // answered.
    QCOMPARE(c.ask("f\n"), confirmed);
    QCOMPARE(f.w->vfoLine()->text(), confirmedLine);
    Client other(f.port);
    QCOMPARE(other.ask("\\chk_vfo\n"), QByteArray("0\n"));
}

enum class Gesture { VfoNotch, ProgrammableStep, GoToFrequency, MemoryLineClick };
enum class Fault { Silent, Unplugged };

void TestFaults::tuningTheEncoderNeverTookIsTakenBack_data()
{
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<Fault>("fault");
    const std::pair<const char *, Gesture> gestures[] = {{"VFO notch", Gesture::VfoNotch},
                                                         {"programmable step", Gesture::ProgrammableStep},
                                                         {"Go to Frequency", Gesture::GoToFrequency},
                                                         {"memory line click", Gesture::MemoryLineClick}};
    for (const auto &[name, gesture] : gestures) {
        QTest::addRow("%s, silent", name) << gesture << Fault::Silent;
        QTest::addRow("%s, unplugged", name) << gesture << Fault::Unplugged;
    }
}

void TestFaults::tuningTheEncoderNeverTookIsTakenBack()
{
    QFETCH(Gesture, gesture);
    QFETCH(Fault, fault);
    FaultWindow f;
    QVERIFY(f.connect());
    internals(f.session()).pollTimer().stop();
    Client c(f.port);
    QVERIFY(c.ok);
    const QByteArray confirmed = c.ask("f\n");
    QCOMPARE(confirmed, QByteArray::number(internals(f.session()).radio().vfoFrequency) + '\n');
    const QString confirmedLine = f.w->vfoLine()->text();

    EncoderFaults faults;
    if (fault == Fault::Silent)
        faults.silent = true;
    else
        faults.unplugAfter = f.sim.exchanges();
    f.sim.setFaults(faults);
    f.sim.clearReceived();
    OperatorActions &actions = f.session().actions();
    switch (gesture) {
    case Gesture::VfoNotch:
        QVERIFY(actions.tuneVfo(kVfoDigits[1].zone, true));
        break;
    case Gesture::ProgrammableStep:
        QVERIFY(actions.stepVfo(true));
        break;
    case Gesture::GoToFrequency:
        actions.goToFrequency(7074000);
        break;
    case Gesture::MemoryLineClick:
        actions.selectMemory();
        break;
    }
    // The state takes the gesture's target at once, before the encoder has said anything: get_freq asked
    // now, before the event loop turns, tells it. A client's question would be answered only after a turn, in
    // which a busy machine may already have noticed the unplug and taken the target back.
    const RigAnswer atOnce = answerRigCommand("f", internals(f.session()).rigService());
    QVERIFY(atOnce.lines.value(0) + '\n' != confirmed ||
            internals(f.session()).radio().displayMode == DisplayMode::Memory);
    QTRY_VERIFY_WITH_TIMEOUT(internals(f.session()).exchanges().idle(), 20000);
    QVERIFY(!f.sim.frames().isEmpty() || fault == Fault::Unplugged);
    // The encoder never took it: clients and the window are told what the encoder last said.
    QCOMPARE(c.ask("f\n"), confirmed);
    QCOMPARE(internals(f.session()).radio().displayMode, DisplayMode::Vfo);
    QCOMPARE(f.w->vfoLine()->text(), confirmedLine);
    // An encoder that answers again takes the next gesture as usual.
    if (fault == Fault::Silent) {
        f.sim.setFaults(EncoderFaults());
        actions.goToFrequency(3573000);
        QTRY_COMPARE_WITH_TIMEOUT(c.ask("f\n"), QByteArray("3573000\n"), 20000);
        QCOMPARE(f.sim.memory().vfoFrequency, 3573000);
    }
    f.session().disconnectEncoder();
}

void TestFaults::garbageFromTheEncoder()
{
    FaultWindow f;
    QVERIFY(f.connect());
    QVERIFY(internals(f.session()).pollTimer().isActive());
    const int seconds = std::max(1, qEnvironmentVariableIntValue("KV284_GARBAGE_SECONDS"));
    const int period = qEnvironmentVariableIsSet("KV284_GARBAGE_SECONDS") ? seconds * 1000 : 10000;

    // The board answers every command with garbage instead of its answer.
    EncoderFaults silent;
    silent.silent = true;
    f.sim.setFaults(silent);
    std::mt19937 random(284);
    qint64 garbageBytes = 0;
    const int commandsBefore = f.sim.exchanges();
    int commands = commandsBefore;
    QTimer babble;
    QObject::connect(&babble, &QTimer::timeout, [&] {
        for (; commands < f.sim.exchanges(); ++commands) {
            const QByteArray bytes = garbage(random);
            garbageBytes += bytes.size();
            f.sim.sendRaw(bytes);
        }
    });
    babble.start(5);
    const auto cpuBefore = processCpuTime();
    QElapsedTimer timer;
    timer.start();
    // The length of the fault, not a wait for something: the poll meets the garbage all along.
    QTest::qWait(period);
    babble.stop();
    const qint64 wallMs = timer.elapsed();
    const qint64 cpuMs = std::chrono::duration_cast<std::chrono::milliseconds>(processCpuTime() - cpuBefore).count();
    qInfo("%d commands answered by %lld bytes of garbage in %lld ms: %lld ms of CPU, %lld error reports",
          commands - commandsBefore, garbageBytes, wallMs, cpuMs,
          qlonglong(f.seams.texts(QStringLiteral("error")).size()));
    // A window of several seconds: a loop that spins on the garbage would take most of a core all along.
    QVERIFY2(cpuMs < wallMs / 2, qPrintable(QString::number(cpuMs)));

    // A number that is not a number ends the poll's handler with the error report, in the program's words.
    QTRY_VERIFY(!f.seams.texts(QStringLiteral("error")).isEmpty());
    const QStringList errors = f.seams.texts(QStringLiteral("error"));
    const QRegularExpression invalidInteger(QStringLiteral("^\".*\" is an invalid integer$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (const QString &error : errors)
        QVERIFY2(invalidInteger.match(error).hasMatch(), qPrintable(error));

    // The board comes to its senses: the poll finds its way back through whatever is still queued.
    EncoderMemory memory = f.sim.memory();
    memory.vfoFrequency = 14250000;
    f.sim.setMemory(memory);
    f.sim.setFaults({});
    QTRY_COMPARE_WITH_TIMEOUT(internals(f.session()).radio().vfoFrequency, 14250000, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(f.w->vfoLine()->text(), QStringLiteral("FREQ: 14.250,000"), 5000);
    QVERIFY(internals(f.session()).radio().connected);
}

void TestFaults::configHomeBecomesReadOnly()
{
    FaultWindow f;
    QVERIFY(f.connect());
    const QByteArray stored = readTestConfig();
    QVERIFY(stored.contains("ZeroSuppression=\"True\""));
    const QStringList entries = directoryEntries(testHome());
    {
        const ImmutableFlag readOnly(testConfigPath());
        if (!readOnly.isSet())
            QSKIP(qPrintable(QStringLiteral("cannot make it immutable here: ") + readOnly.error()));
        // Options, Zero suppression, OFF: the save fails, the handler ends with the error report.
        f.w->menus().zeroSuppressionOff->trigger();
        QTRY_COMPARE(f.seams.texts(QStringLiteral("error")).size(), 1);
        QTRY_COMPARE(f.seams.texts(QStringLiteral("error")).size(), 1);
        const QStringList errors = f.seams.texts(QStringLiteral("error"));
        QVERIFY2(errors[0].startsWith(QStringLiteral("Cannot write the configuration file ") + testConfigPath()),
                 qPrintable(errors[0]));
    }
    QCOMPARE(readTestConfig(), stored);
    QCOMPARE(directoryEntries(testHome()), entries);

    // Writable again: the next save goes through.
    f.w->menus().zeroSuppressionOff->trigger();
    QTRY_COMPARE(f.seams.texts(QStringLiteral("error")).size(), 1);
    QVERIFY(readTestConfig().contains("ZeroSuppression=\"False\""));
}

void TestFaults::readOnlyHomeWithWritableConfiguration()
{
    FaultWindow f;
    // A configuration without a port: Connect asks for one and saves it at once.
    writeTestConfig(ConfigValues());
    const QStringList entries = directoryEntries(testHome());
    const ImmutableFlag readOnly(testHome());
    if (!readOnly.isSet())
        QSKIP(qPrintable(QStringLiteral("cannot make it immutable here: ") + readOnly.error()));
    f.seams.dialogScript << [&](QDialog &d) {
        auto &dialog = static_cast<SerialPortDialog &>(d);
        dialog.portEdit()->setText(QString::fromUtf8(f.sim.portPath()));
        dialog.okButton()->click();
        return dialog.result();
    };
    // No file can be made beside the configuration, but the file itself takes the port: Connect completes.
    QVERIFY(connectAndWait(f.session()));
    QVERIFY(internals(f.session()).radio().connected);
    QVERIFY(f.seams.texts(QStringLiteral("error")).isEmpty());
    QVERIFY(readTestConfig().contains("SerialPortName=\"" + f.sim.portPath() + "\""));
    // Every option click saves in place too.
    f.w->menus().zeroSuppressionOff->trigger();
    QVERIFY(f.seams.texts(QStringLiteral("error")).isEmpty());
    QVERIFY(readTestConfig().contains("ZeroSuppression=\"False\""));
    QCOMPARE(directoryEntries(testHome()), entries);
    f.session().disconnectEncoder();
}

void TestFaults::diskFullDuringConfigSave_data()
{
    QTest::addColumn<bool>("fileSystem");
    QTest::newRow("file-size limit") << false;
    QTest::newRow("full file system") << true;
}

void TestFaults::diskFullDuringConfigSave()
{
    QFETCH(bool, fileSystem);
    // The home directory itself becomes the small disk, with the configuration on it.
    std::unique_ptr<SmallDisk> disk;
    if (fileSystem) {
        disk = std::make_unique<SmallDisk>(testHome());
        if (!disk->mounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a small file system here: ") + disk->error()));
    }
    FaultWindow f;
    QVERIFY(f.connect());
    const QByteArray stored = readTestConfig();
    QVERIFY(stored.contains("USANumFormat=\"False\""));
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (fileSystem)
            QVERIFY(disk->fill());
        else
            limit = std::make_unique<FileSizeLimit>(64);
        const QStringList entries = directoryEntries(testHome());
        // Options, Numeric format, USA: the save runs out of room.
        f.w->menus().usaFormat->trigger();
        QTRY_COMPARE(f.seams.texts(QStringLiteral("error")).size(), 1);
        const QStringList errors = f.seams.texts(QStringLiteral("error"));
        QVERIFY2(errors[0].startsWith(QStringLiteral("Cannot write the configuration file ") + testConfigPath()),
                 qPrintable(errors[0]));
        QCOMPARE(directoryEntries(testHome()), entries);
    }
    QCOMPARE(readTestConfig(), stored);

    if (fileSystem)
        disk->makeRoom();
    f.w->menus().usaFormat->trigger();
    QTRY_COMPARE(f.seams.texts(QStringLiteral("error")).size(), 1);
    QVERIFY(readTestConfig().contains("USANumFormat=\"True\""));
}

void TestFaults::unplugDuringBackup()
{
    FaultWindow f;
    ConfigValues config;
    config.pollEncoder = false;
    QVERIFY(f.connect(config));
    const QString dir = testHome() + QLatin1String("unplugged");
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + QLatin1String("/KV284Channels.chn");
    writeFile(file, olderBackup());
    const QStringList entries = directoryEntries(dir);

    // A hundred channels, then the board is gone: the backup ends at the first frame that cannot be sent,
    // and the older backup stays.
    EncoderFaults faults;
    faults.unplugAfter = f.sim.exchanges() + 100;
    f.sim.setFaults(faults);
    f.seams.saveFileNames << file;
    f.session().channels().transfer().backup();
    QVERIFY(serveUntil([&] { return !f.session().channels().transfer().running(); }, 60000));

    QVERIFY(f.sim.unplugged());
    QCOMPARE(f.seams.texts(QStringLiteral("message")),
             QStringList{"Encoder not reachable on " + QString::fromUtf8(f.sim.portPath()) + "; channels file " + file +
                         " not changed."});
    QCOMPARE(f.session().statusText(), unpluggedText(QString::fromUtf8(f.sim.portPath())));
    QCOMPARE(fileBytes(file), olderBackup());
    QCOMPARE(directoryEntries(dir), entries);
}

void TestFaults::diskFullDuringBackup_data()
{
    QTest::addColumn<bool>("fileSystem");
    QTest::newRow("file-size limit") << false;
    QTest::newRow("full file system") << true;
}

void TestFaults::diskFullDuringBackup()
{
    QFETCH(bool, fileSystem);
    FaultWindow f;
    ConfigValues config;
    config.pollEncoder = false;
    QVERIFY(f.connect(config));

    const QString dir = testHome() + QLatin1String("backups");
    QVERIFY(QDir().mkpath(dir));
    std::unique_ptr<SmallDisk> disk;
    if (fileSystem) {
        disk = std::make_unique<SmallDisk>(dir);
        if (!disk->mounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a small file system here: ") + disk->error()));
    }
    const QString file = dir + QLatin1String("/KV284Channels.chn");
    writeFile(file, olderBackup());
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (fileSystem)
            QVERIFY(disk->fill());
        else
            limit = std::make_unique<FileSizeLimit>(4096);
        const QStringList entries = directoryEntries(dir);
        f.seams.saveFileNames << file;
        f.session().channels().transfer().backup();
        QVERIFY(serveUntil([&] { return !f.session().channels().transfer().running(); }, 60000));
        QCOMPARE(f.seams.texts(QStringLiteral("message")), QStringList{"Error writing channel file " + file});
        QCOMPARE(directoryEntries(dir), entries);
    }
    QCOMPARE(fileBytes(file), olderBackup());
    QVERIFY(!f.session().channels().transfer().running());

    // Room again: the backup goes through and replaces the older one.
    if (fileSystem)
        disk->makeRoom();
    f.seams.saveFileNames << file;
    f.session().channels().transfer().backup();
    QVERIFY(serveUntil([&] { return !f.session().channels().transfer().running(); }, 60000));
    QCOMPARE(f.seams.texts(QStringLiteral("message")).size(), 1);
    QCOMPARE(fileBytes(file).count('\n'), 1000);
    QVERIFY(fileBytes(file) != olderBackup());
}

void TestFaults::firstRunSaveKeepsTheEncodersOptions_data()
{
    QTest::addColumn<QByteArray>("stored"); // empty: no file
    QTest::newRow("no configuration file") << QByteArray();
    QTest::newRow("unknown version") << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                   "<KV284ControlConfig ConfigVersion=\"2\"/>\n");
}

void TestFaults::firstRunSaveKeepsTheEncodersOptions()
{
    QFETCH(QByteArray, stored);
    SimWindow f;
    EncoderMemory board = f.sim.memory();
    // The opposite of the program's start-up values.
    board.blinkingCursor = true;
    board.lcdBacklight = false;
    f.sim.setMemory(board);
    QFile::remove(testConfigPath());
    if (!stored.isEmpty())
        writeFile(testConfigPath(), stored);
    // The configuration cannot be read, so the port dialog asks for the port, which is saved at once.
    f.seams.dialogScript << [&](QDialog &d) {
        auto &dialog = static_cast<SerialPortDialog &>(d);
        dialog.portEdit()->setText(QString::fromUtf8(f.sim.portPath()));
        dialog.okButton()->click();
        return dialog.result();
    };
    QVERIFY(connectAndWait(f.session()));
    QVERIFY(internals(f.session()).radio().connected);
    QVERIFY(internals(f.session()).radio().stored.blinkingCursor);
    QVERIFY(!internals(f.session()).radio().stored.lcdBacklight);

    // Options, Poll Encoder saves: the values in force are the encoder's, not those of the file.
    f.w->menus().poll->trigger();
    const ConfigReadResult saved = parseConfig(fileBytes(testConfigPath()));
    QCOMPARE(saved.status, ConfigReadResult::Ok);
    QCOMPARE(saved.values.blinkingCursor, true);
    QCOMPARE(saved.values.lcdBacklight, false);
    QCOMPARE(saved.values.pollEncoder, false);
    QCOMPARE(saved.values.serialPortName, f.sim.portPath());
}

void TestFaults::retryAfterAHangUpDuringIdentification()
{
    FaultWindow f;
    EncoderFaults silent;
    silent.silent = true;
    f.sim.setFaults(silent);
    ConfigValues config;
    config.serialPortName = FaultWindow::linkPath().toUtf8();
    writeTestConfig(config);
    // The board hangs up while an "R" awaits its reply; a new board is at the path when the box is answered.
    std::optional<EncoderSimulator> replugged;
    f.seams.whileBoxOpen = [&] {
        if (!replugged) {
            replugged.emplace(FaultWindow::simulatorOptions());
            QVERIFY(replugged->start());
        }
    };
    f.seams.yesNoRetryAnswers << UiSeams::Answer::Retry;
    f.session().connectEncoder();
    QVERIFY(QTest::qWaitFor(
        [&] {
            return internals(f.session()).connectionState() == ConnectionState::Identifying &&
                   internals(f.session()).link().replyPending();
        },
        20000));
    f.sim.unplug();
    QVERIFY(awaitConnectEnd(f.session()));
    QCOMPARE(f.seams.texts("yesnoretry").size(), 1);
    // Retry opened the port again and asked the new board.
    QVERIFY(replugged);
    QCOMPARE(replugged->frames().value(0), QByteArray("R\r"));
    QVERIFY(internals(f.session()).radio().connected);
    QCOMPARE(internals(f.session()).connectionState(), ConnectionState::Connected);
    QCOMPARE(f.session().statusText(), QStringLiteral("Found: Quelvan KV284 Encoder fw 1.2"));
    QVERIFY(!internals(f.session()).waitingForEncoder());
    f.session().disconnectEncoder();
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
