// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port and the encoder exchange, through a real pseudo-terminal against the simulated encoder.
#include "blockingreply.h"
#include "encoderlink.h"
#include "encoderprotocol.h"
#include "encodersim.h"
#include "radiostate.h"
#include "serialport.h"
#include "serve.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the serial port functions, the reply parser and EncoderLink against an EncoderSimulator, so
// that bytes, timing, locks and hang-ups pass through the kernel's terminal driver. Before a test,
// init() starts a new simulator and opens its port on m_fd; cleanup() closes both. The tests of
// the plain functions write a frame on m_fd and block in readReply. Tests that use EncoderLink let
// m_fd go first, since a held port refuses a second opening, and then run the event loop until the
// callback has come. Faults are set on the simulator before the frame that is to meet them.
Q_DECLARE_METATYPE(EncoderFaults)

using namespace std::chrono_literals;

// A device node as a failed comparison shows it.
char *toString(const std::optional<PortDevice> &device)
{
    // Both results come from qstrdup because whoever receives them frees them with delete[]:
    // QCOMPARE does so, and replugMakesANewPortDevice keeps one in a unique_ptr<char[]>. A plain
    // literal must not be returned here.
    if (!device)
        return qstrdup("no device");
    // The nanoseconds are padded to nine digits, so that 5 s and 42 ns read 5.000000042 and not
    // 5.42.
    return qstrdup(qPrintable(QStringLiteral("device %1:%2, inode %3 on %4:%5, changed %6.%7")
                                  .arg(major(device->device))
                                  .arg(minor(device->device))
                                  .arg(device->inode)
                                  .arg(major(device->fileSystem))
                                  .arg(minor(device->fileSystem))
                                  .arg(device->changedSeconds)
                                  .arg(device->changedNanoseconds, 9, 10, QLatin1Char('0'))));
}

namespace {

// What the simulator answers to "S" in its starting state: VFO mode, 7100000 Hz, channel 0 empty,
// zero suppression on, USA format off, cursor off, backlight on, step 5000. It is 41 bytes long;
// with its CR LF and the "OK" line after it, 47 bytes arrive on the port.
const QByteArray kStatus = "S0F07100000M000:--------Z1U0B0L1P00005000";

// One reply the link collected: what came, and whether the callback came before startReply returned.
struct LinkReply {
    // No value means that the callback never came within the wait. An empty array is a callback
    // that came with an empty reply, as after a refused second line or a time-out.
    std::optional<QByteArray> reply;
    bool beforeReturn = false;
};

// Starts a reply on the link and runs the event loop until its callback has come, for at most 20
// s. The line limit counts for a line, so a row with a limit of 60 s can pass only if something
// other than the limit ends its reply.
LinkReply collectReply(EncoderLink &link, std::chrono::milliseconds lineLimit = 1s)
{
    // Shared with the callback, which may still come after a wait that gave up.
    auto reply = std::make_shared<std::optional<QByteArray>>();
    link.startReply([reply](const QByteArray &r) { *reply = r; }, lineLimit);
    // Taken before serveUntil runs the event loop. Afterwards a callback made inside startReply
    // could not be told from one the loop delivered.
    const bool beforeReturn = reply->has_value();
    if (!serveUntil([&] { return reply->has_value(); }, 20000))
        return {std::nullopt, beforeReturn};
    return {*reply, beforeReturn};
}

// The coarse clock the kernel stamps a new node's change time with has moved past the device's: a node made
// from now on has a later time, whatever number and inode it gets. A real replug takes far longer than one
// tick of that clock.
bool clockPast(const PortDevice &device)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    // Strictly later, seconds first: 11.000 s is past 10.996 s although its nanoseconds are fewer,
    // and an equal time is not past, because a node made in the same tick would get the same
    // stamp.
    return now.tv_sec > device.changedSeconds ||
           (now.tv_sec == device.changedSeconds && now.tv_nsec > device.changedNanoseconds);
}

// Bytes waiting on the port's input queue.
int queuedBytes(int fd)
{
    // A failed ioctl gives -1, which is below every count waited for, so a caller polling for
    // bytes goes on waiting until its own time-out.
    int bytes = 0;
    return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

// CPU seconds used by the calling thread: the reader's own cost, without the simulator's thread.
double threadCpuSeconds()
{
    rusage usage{};
    // RUSAGE_THREAD counts the thread that calls it, so both readings of a difference must be
    // taken on the thread that runs the reader.
    getrusage(RUSAGE_THREAD, &usage);
    // System time counts as well as user time, since a reader that spins on system calls spends
    // much of its time in the kernel. 1 s 250000 us of user time and 0 s 500000 us of system time
    // give 1.75.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Whatever is queued on the port after waiting up to the deadline for at least `atLeast` bytes.
QByteArray pendingBytes(int fd, qsizetype atLeast, std::chrono::milliseconds wait = 3s)
{
    QByteArray bytes;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        char buffer[256];
        const ssize_t got = readPort(fd, buffer, sizeof buffer);
        // Reading goes on while bytes come, even past atLeast, so surplus bytes are in the result
        // and make an exact comparison fail.
        if (got > 0) {
            bytes.append(buffer, got);
            continue;
        }
        // Looked at only after a read that got nothing. With atLeast 0 the first empty read ends
        // the call at once, without using up the wait.
        if (bytes.size() >= atLeast || std::chrono::steady_clock::now() >= deadline)
            return bytes;
        // Sleeps until something arrives, but no longer than 20 ms at a time, so that the deadline
        // is looked at again.
        pollfd port{fd, POLLIN, 0};
        ::poll(&port, 1, 20);
    }
}

// The radio-state fields a status reply can set, as tags and values: "S1 F14074000 M12 :-1 Z1 ...".
QByteArray describe(const RadioState &s)
{
    // The blanks between the fields are what expectedState splits at, and the first character of a
    // field is its key there, so the nine keys must stay different. Numbers have no leading zeros:
    // channel 012 of a reply shows as M12, an empty channel as ":-1".
    return QStringLiteral("S%1 F%2 M%3 :%4 Z%5 U%6 B%7 L%8 P%9")
        .arg(s.displayMode == DisplayMode::Memory ? 1 : 0)
        .arg(s.vfoFrequency)
        .arg(s.memoryNumber)
        .arg(s.memoryFrequency)
        .arg(int(s.encoderZeroSuppression))
        .arg(int(s.encoderUsaFormat))
        .arg(int(s.stored.blinkingCursor))
        .arg(int(s.stored.lcdBacklight))
        .arg(s.encoderStep)
        .toLatin1();
}

// describe(start) with the fields named in `changed` replaced.
QByteArray expectedState(const RadioState &start, const QByteArray &changed)
{
    // Replaces fields by their first character and keeps the order of describe(). From "S0
    // F12345600 M7 :3500000 Z0 U1 B1 L0 P777", the change "M5 :-1 Z1" makes "S0 F12345600 M5 :-1
    // Z1 U1 B1 L0 P777".
    QList<QByteArray> fields = describe(start).split(' ');
    for (const QByteArray &field : changed.split(' ')) {
        for (QByteArray &current : fields) {
            // An empty `changed` splits into one empty field, so the test for empty has to come
            // before at(0).
            if (!field.isEmpty() && current.at(0) == field.at(0))
                current = field;
        }
    }
    return fields.join(' ');
}

// The two states differ in all nine fields that describe() shows. A reply with Z1 proves nothing
// on a state that already has zero suppression on, but it does on the other one. A field added
// here needs two different values too.
RadioState startState(bool opposite)
{
    RadioState s;
    s.displayMode = opposite ? DisplayMode::Memory : DisplayMode::Vfo;
    s.vfoFrequency = opposite ? 7000000 : 12345600;
    s.memoryNumber = opposite ? 998 : 7;
    s.memoryFrequency = opposite ? -1 : 3500000;
    s.encoderZeroSuppression = opposite;
    s.encoderUsaFormat = !opposite;
    s.stored.blinkingCursor = !opposite;
    s.stored.lcdBacklight = opposite;
    s.encoderStep = opposite ? 5000 : 777;
    return s;
}

// A file that cannot be opened gives a text no lock file holds, so a missing file is not taken for
// an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// QVERIFY and QCOMPARE return from this helper alone: a failure is recorded for the running test,
// but the caller goes on with its next statement.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A UUCP lock file's content in the HDB form.
QByteArray hdbLock(pid_t pid)
{
    // The PID right-aligned in ten columns and a line feed, 11 bytes in all: 4711 becomes six
    // blanks, "4711" and the line feed.
    return QString::asprintf("%10d\n", int(pid)).toLatin1();
}

// Another process that lives until this object ends.
class OtherProcess {
public:
    OtherProcess() : m_pid(::fork())
    {
        // The child must not run on into the test's code, and it has just the thread that forked,
        // so it keeps to calls that are allowed in that state. _exit skips the exit handlers and
        // static destructors, which belong to the parent.
        if (m_pid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    ~OtherProcess()
    {
        // A failed fork leaves -1 here, and kill(-1, SIGKILL) would go to every process this user
        // may signal. The waitpid matters as well: until it is reaped, an ended child still counts
        // as an existing process, and its lock file would not yet be stale.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would kill and reap the same PID a second time, when the number may already belong to
    // another process.
    OtherProcess(const OtherProcess &) = delete;
    OtherProcess &operator=(const OtherProcess &) = delete;
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid;
};

// The PID of a process that has ended and been reaped.
pid_t finishedPid()
{
    // The child ends at once, and the waitpid below removes its entry from the process table.
    // Without that the PID would still exist as a zombie, and a lock file naming it would look
    // like that of a live process.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so no
// simulator, port or fault carries over from one row to the next. Private slots without arguments
// are run as tests, which is why the two helpers stand in a plain private section.
class TestLink : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void portAttributes();
    void rawMode();
    void failedOpen_data();
    void failedOpen();
    void portForOneProgram_data();
    void portForOneProgram();
    void lockFileInDefaultFolder();
    void noPortWritesAndReadsNothing();
    void framesWritten_data();
    void framesWritten();
    void replies_data();
    void replies();
    void replyLines_data();
    void replyLines();
    void strayLineEndLeavesOkQueued();
    void silentEncoderCostsTwoSecondsAndNoCpu();
    void waitingReplyIsReadWholeAfterItsLimit();
    void unpluggedPortEndsTheReplyAtOnce();
    void endlessLineEndsAtTheLimits();
    void statusReply_data();
    void statusReply();
    void simulatorStatusParses();
    void oneNotifierAndOneTimerServeEveryReply_data();
    void oneNotifierAndOneTimerServeEveryReply();
    void closedPortLetsItsNotifierAndTimerGo_data();
    void closedPortLetsItsNotifierAndTimerGo();
    void linkReplies_data();
    void linkReplies();
    void replugMakesANewPortDevice_data();
    void replugMakesANewPortDevice();
    void noPortDevice_data();
    void noPortDevice();

private:
    // The port init() opened is let go, for a link of the test's own.
    void releaseInitPort();
    // Opens the simulator's port on the link and waits until the board answers.
    bool openLink(EncoderLink &link, const QByteArray &path);

    // Replaced by replugMakesANewPortDevice with a simulator that also keeps a link to its port.
    // Let go of the port on m_fd before resetting it.
    std::unique_ptr<EncoderSimulator> m_sim;
    // The port init() opened, or -1 when there is none. Descriptor 0 does not count as a port
    // either, so the checks ask for more than 0. A test that closes the port must set this back to
    // -1.
    int m_fd = -1;
};

// The port is put into raw mode before the wait for the simulator, so its first bytes already meet
// the final settings. If a check fails here, Qt Test skips the test itself but still calls
// cleanup(), which therefore copes with a port that never opened.
void TestLink::init()
{
    EncoderSimulatorOptions options;
    options.restartMs = 0;
    m_sim = std::make_unique<EncoderSimulator>(options);
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    m_fd = openPort(m_sim->portPath());
    QVERIFY(m_fd > 0);
    setupPort(m_fd);
    QVERIFY(m_sim->waitUntilReady(10s));
}

// Runs after a failed test too, as a failed check merely returns from the test function. That
// closes the port a test left open; where a test closed it, -1 keeps this from closing a number
// that may have been given out again.
void TestLink::cleanup()
{
    if (m_fd > 0)
        closePort(m_fd);
    m_fd = -1;
    m_sim.reset();
}

void TestLink::portAttributes()
{
    // The leading :: is needed: inside the class the plain name means this test function, which
    // hides the function under test.
    const termios wanted = ::portAttributes();
    // On Linux this is B115200 (0x1002) + CS8 (0x30) + CREAD (0x80) + CLOCAL (0x800) = 0x18B2.
    QCOMPARE(wanted.c_cflag, tcflag_t(0x18B2));
    QCOMPARE(wanted.c_iflag, tcflag_t(0));
    QCOMPARE(wanted.c_oflag, tcflag_t(0));
    QCOMPARE(wanted.c_lflag, tcflag_t(0));
    QCOMPARE(wanted.c_line, cc_t(0));
    for (cc_t c : wanted.c_cc)
        QCOMPARE(c, cc_t(0));
    QCOMPARE(cfgetispeed(&wanted), speed_t(B115200));
    QCOMPARE(cfgetospeed(&wanted), speed_t(B115200));

    // The settings are read back from the terminal because tcsetattr already reports success when
    // it could make some of the changes asked for.
    termios applied{};
    QCOMPARE(tcgetattr(m_fd, &applied), 0);
    QCOMPARE(applied.c_iflag, tcflag_t(0));
    QCOMPARE(applied.c_oflag, tcflag_t(0));
    QCOMPARE(applied.c_lflag, tcflag_t(0));
    // With VMIN and VTIME both 0 a read returns at once with what is there, or with 0 bytes.
    // pendingBytes and the last check of rawMode depend on it.
    QCOMPARE(applied.c_cc[VMIN], cc_t(0));
    QCOMPARE(applied.c_cc[VTIME], cc_t(0));
    // Bits named on the left and missing on the right must be off: parity, a second stop bit,
    // hardware flow control and hanging up on close. Other control bits are not compared.
    QCOMPARE(applied.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL | CREAD | CLOCAL),
             tcflag_t(CS8 | CREAD | CLOCAL));
    QCOMPARE(cfgetospeed(&applied), speed_t(B115200));
}

void TestLink::rawMode()
{
    // Start from a cooked line that would translate CR both ways, so that setupPort has to undo it.
    termios cooked{};
    QCOMPARE(tcgetattr(m_fd, &cooked), 0);
    // ICRNL would turn an arriving CR into a line feed, OCRNL with OPOST would do the same to the
    // CR that ends a frame, ICANON would hold bytes back until a line is complete, and ECHO would
    // send the encoder's own bytes back to it.
    cooked.c_iflag |= ICRNL;
    cooked.c_oflag |= OPOST | OCRNL;
    cooked.c_lflag |= ICANON | ECHO;
    QCOMPARE(tcsetattr(m_fd, TCSANOW, &cooked), 0);
    setupPort(m_fd);

    QVERIFY(writeFrame(m_fd, buildFrame("S", "")));
    // Waiting for the reply makes sure that the simulator has taken the frame before received() is
    // looked at.
    QVERIFY(!readReply(m_fd).isEmpty());
    QCOMPARE(m_sim->received(), QByteArray("S\r"));

    // A text with no line feed: with ICANON still on it would not be handed over, and with ICRNL
    // still on it would arrive as line feeds.
    m_sim->sendRaw("\rA\r");
    QCOMPARE(pendingBytes(m_fd, 3), QByteArray("\rA\r"));
    // A read finds nothing waiting and returns at once.
    char byte;
    QCOMPARE(readPort(m_fd, &byte, 1), ssize_t(0));
}

void TestLink::failedOpen_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("no such device") << QByteArray("/dev/kv284-no-such-port");
    QTest::newRow("empty path") << QByteArray();
    QTest::newRow("a directory") << QByteArray("/dev/");
}

void TestLink::failedOpen()
{
    QFETCH(QByteArray, path);
    QVERIFY(openPort(path) < 0);
}

void TestLink::portForOneProgram_data()
{
    // The columns say who holds the port before the attempt, whether it is opened by a symbolic
    // link instead of its device path, and whether the first attempt gets it. Rows that are
    // refused open the port a second time after the holder has let go.
    QTest::addColumn<QString>("heldBy");
    QTest::addColumn<bool>("viaLink");
    QTest::addColumn<bool>("opens");
    QTest::newRow("free port") << "nobody" << false << true;
    QTest::newRow("free port through a link: the lock names the device") << "nobody" << true << true;
    QTest::newRow("held by another descriptor: the flock refuses") << "descriptor" << false << false;
    QTest::newRow("held by another descriptor, through a link") << "descriptor" << true << false;
    QTest::newRow("lock file of a live process refuses") << "live lock file" << false << false;
    QTest::newRow("lock file of a live process, through a link") << "live lock file" << true << false;
    QTest::newRow("lock file of an ended process is replaced") << "stale lock file" << false << true;
    QTest::newRow("lock file naming no process is replaced") << "garbage lock file" << false << true;
}

void TestLink::portForOneProgram()
{
    QFETCH(QString, heldBy);
    QFETCH(bool, viaLink);
    QFETCH(bool, opens);
    // The port init() opened is let go: here the row decides who holds it.
    closePort(m_fd);
    m_fd = -1;
    QTemporaryDir lockDir, linkDir;
    QVERIFY(lockDir.isValid() && linkDir.isValid());
    const QByteArray device = m_sim->portPath();
    // The lock file carries the last part of the device's path: /dev/pts/5 gives LCK..5. The rows
    // that open ttyKV284 expect this same name, so that two programs using different paths to one
    // device meet at one lock file.
    const QString lockFile = lockDir.filePath("LCK.." + QFileInfo(QString::fromLocal8Bit(device)).fileName());
    const QString link = linkDir.filePath("ttyKV284");
    QVERIFY(QFile::link(QString::fromLocal8Bit(device), link));
    const QByteArray path = viaLink ? QFile::encodeName(link) : device;
    const QByteArray dir = QFile::encodeName(lockDir.path());

    int holder = -1;
    std::unique_ptr<OtherProcess> other;
    if (heldBy == QLatin1String("descriptor")) {
        // The holder is this same process, so the lock file names our own PID. An flock belongs to
        // the opening, not to the process, and so it refuses a second opening even here.
        holder = openPort(device, dir);
        QVERIFY(holder > 0);
    } else if (heldBy == QLatin1String("live lock file")) {
        other = std::make_unique<OtherProcess>();
        QVERIFY(other->pid() > 0);
        writeFile(lockFile, hdbLock(other->pid()));
    } else if (heldBy == QLatin1String("stale lock file")) {
        writeFile(lockFile, hdbLock(finishedPid()));
    } else if (heldBy == QLatin1String("garbage lock file")) {
        writeFile(lockFile, "no pid here\n");
    }
    // Kept to show that a refused attempt leaves the holder's lock file as it was.
    const QByteArray before = fileBytes(lockFile);

    // Cleared so that an EBUSY from an earlier call cannot pass for this one's, and saved right
    // after the call because the checks below may change errno.
    errno = 0;
    int fd = openPort(path, dir);
    const int error = errno;
    if (!opens) {
        QCOMPARE(fd, -1);
        QCOMPARE(error, EBUSY);
        QCOMPARE(fileBytes(lockFile), before);
        // Once the holder lets go, the port opens.
        if (holder > 0) {
            closePort(holder);
            holder = -1;
        }
        // Ends the other process, if the row has one, but leaves its lock file in place. The next
        // attempt thus meets a stale file and has to replace it.
        other.reset();
        fd = openPort(path, dir);
    }
    QVERIFY(fd > 0);
    // Our own PID, whether the file was made new or took the place of a stale or unreadable one.
    QCOMPARE(fileBytes(lockFile), hdbLock(::getpid()));
    setupPort(fd);
    QVERIFY(writeFrame(fd, buildFrame("S", "")));
    QVERIFY(m_sim->waitForFrames(1, 10s));
    closePort(fd);
    QVERIFY(!QFileInfo::exists(lockFile));
    // Nothing left behind, the file written under a name of its own included.
    QCOMPARE(QDir(lockDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    // Closed means free: a second program gets the port at once.
    fd = openPort(path, dir);
    QVERIFY(fd > 0);
    closePort(fd);
}

void TestLink::lockFileInDefaultFolder()
{
    // init() has already opened the port when this is reached, so a folder without write access
    // costs just this check.
    if (::access(kDefaultPortLockDir, W_OK) != 0)
        QSKIP("the lock folder is not writable here");
    const QString lockFile = QLatin1String(kDefaultPortLockDir) + QLatin1String("/LCK..") +
                             QFileInfo(QString::fromLocal8Bit(m_sim->portPath())).fileName();
    // init() opened the port.
    QCOMPARE(fileBytes(lockFile), hdbLock(::getpid()));
    closePort(m_fd);
    m_fd = -1;
    QVERIFY(!QFileInfo::exists(lockFile));
}

void TestLink::noPortWritesAndReadsNothing()
{
    // Descriptor 0 is the program's standard input; put a pipe there to see whether anything reaches it.
    int pipeEnds[2];
    // Non-blocking, so that reading the pipe when nothing was written returns at once instead of
    // hanging the test.
    QCOMPARE(pipe2(pipeEnds, O_NONBLOCK), 0);
    const int savedInput = dup(0);
    dup2(pipeEnds[1], 0);
    const bool written = writeFrame(0, buildFrame("S", ""));
    QElapsedTimer timer;
    timer.start();
    const QByteArray reply = readReply(0);
    const qint64 elapsed = timer.elapsed();
    // Standard input is put back before the first check, because a failed QVERIFY returns at once
    // and would leave descriptor 0 on the pipe for the tests that follow.
    dup2(savedInput, 0);
    close(savedInput);
    char byte;
    // Read while the write end is still open: an empty pipe then gives -1, whereas without a
    // writer it would give 0, the sign of an end of file.
    const ssize_t leaked = read(pipeEnds[0], &byte, 1);
    close(pipeEnds[0]);
    close(pipeEnds[1]);

    QVERIFY(!written);
    QCOMPARE(leaked, ssize_t(-1));
    QVERIFY(reply.isEmpty());
    QVERIFY2(elapsed < 1000, "without a port there is nothing to wait for");
    QVERIFY(!writeFrame(-1, buildFrame("S", "")));
}

void TestLink::framesWritten_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("set 14074000 Hz: ten bytes")
        << QByteArray("F") << QByteArray("14074000") << QByteArray("F14074000\r");
    QTest::newRow("status: two bytes") << QByteArray("S") << QByteArray() << QByteArray("S\r");
    QTest::newRow("read channel record") << QByteArray("M") << QByteArray("12-") << QByteArray("M12-\r");
    QTest::newRow("erase") << QByteArray("EEE") << QByteArray() << QByteArray("EEE\r");
}

void TestLink::framesWritten()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, bytes);
    // The frame is compared as it was built and again as the simulator received it, so an error in
    // the building can be told from a change on the way through the terminal.
    const QByteArray frame = buildFrame(command, argument);
    QCOMPARE(frame, bytes);
    QVERIFY(writeFrame(m_fd, frame));
    QVERIFY(m_sim->waitForFrames(1, 5s));
    QCOMPARE(m_sim->received(), bytes);
}

void TestLink::replies_data()
{
    QTest::addColumn<EncoderFaults>("faults");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    // The least time the reply must take, set 50 ms below the delay or limit that causes it: 450
    // for an "OK" after 500 ms, 950 for a line limit of 1 s. There is no upper bound, so a slow
    // machine does not fail these rows.
    QTest::addColumn<int>("atLeastMs");
    const QByteArray status = "S0F07100000M000:--------Z1U0B0L1P00005000";
    QTest::newRow("one burst with CR LF") << EncoderFaults{} << QByteArray("S") << status << 0;
    QTest::newRow("identity") << EncoderFaults{} << QByteArray("R") << QByteArray("RRR Quelvan KV284 Encoder fw 1.2")
                              << 0;
    QTest::newRow("second line lower-case ok")
        << EncoderFaults{.lowerCaseOk = true} << QByteArray("S") << QByteArray() << 0;
    QTest::newRow("OK 500 ms after the line") << EncoderFaults{.okDelayMs = 500} << QByteArray("S") << status << 450;
    QTest::newRow("whole answer 700 ms late") << EncoderFaults{.replyDelayMs = 700} << QByteArray("S") << status << 650;
    QTest::newRow("OK alone: the second line times out")
        << EncoderFaults{.okOnly = true} << QByteArray("S") << QByteArray() << 950;
    // The first line comes at once, then the second line's own limit of 1000 ms runs out 300 ms
    // before the "OK". A row with the "OK" after 500 ms stays inside that limit and keeps its
    // status.
    QTest::newRow("OK 1300 ms after the line: too late")
        << EncoderFaults{.okDelayMs = 1300} << QByteArray("S") << QByteArray() << 950;
}

void TestLink::replies()
{
    QFETCH(EncoderFaults, faults);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(int, atLeastMs);
    m_sim->setFaults(faults);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(writeFrame(m_fd, buildFrame(command, "")));
    QCOMPARE(readReply(m_fd), reply);
    QVERIFY2(timer.elapsed() >= atLeastMs, qPrintable(QString::number(timer.elapsed())));
}

void TestLink::replyLines_data()
{
    QTest::addColumn<QByteArray>("arriving");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("leftOver");
    QTest::newRow("line feeds alone end lines") << QByteArray("A1\nOK\n") << QByteArray("A1") << QByteArray();
    // The first line is everything before the first line feed, CR, blank, A, blank, CR, CR, and
    // loses its outer CRs but not its blanks. The second one becomes "OK" after losing a CR on
    // both sides.
    QTest::newRow("only CR and LF trimmed, blanks kept")
        << QByteArray("\r A \r\r\n\rOK\r\n") << QByteArray(" A ") << QByteArray();
    // One line feed makes one line, "A", CR, "OK". The second line never comes, and its limit ends
    // the reply empty.
    QTest::newRow("a carriage return ends no line") << QByteArray("A\rOK\r\n") << QByteArray() << QByteArray();
    QTest::newRow("second line must be exactly OK") << QByteArray("A\r\nOK \r\n") << QByteArray() << QByteArray();
    QTest::newRow("bytes after the second line feed stay queued")
        << QByteArray("A\r\nOK\r\nB\r\nOK\r\n") << QByteArray("A") << QByteArray("B\r\nOK\r\n");
    // The lengths are given because the text starts with a NUL, where a plain literal would end: 3
    // bytes of text, CR LF, "OK" and CR LF make 9.
    QTest::newRow("any byte values pass")
        << QByteArray("\x00\xff\x7f\r\nOK\r\n", 9) << QByteArray("\x00\xff\x7f", 3) << QByteArray();
}

void TestLink::replyLines()
{
    QFETCH(QByteArray, arriving);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, leftOver);
    m_sim->sendRaw(arriving);
    // The bytes are sent without a command, so nothing more is to come; 300 ms for a line keeps
    // the rows that run into a limit short.
    QCOMPARE(readReply(m_fd, 300ms), reply);
    QCOMPARE(pendingBytes(m_fd, leftOver.size(), 500ms), leftOver);
}

void TestLink::strayLineEndLeavesOkQueued()
{
    m_sim->setFaults({.strayLineEnd = true});
    QVERIFY(writeFrame(m_fd, buildFrame("F", "14074000")));
    // The first line is the stray one, the second is the answer and not "OK".
    QCOMPARE(readReply(m_fd), QByteArray());
    // The reader stops after its second line feed, so the "OK" line of this answer is still on the
    // port when the empty reply is returned.
    QCOMPARE(pendingBytes(m_fd, 4), QByteArray("OK\r\n"));
}

void TestLink::silentEncoderCostsTwoSecondsAndNoCpu()
{
    m_sim->setFaults({.silent = true});
    QVERIFY(writeFrame(m_fd, buildFrame("S", "")));
    const double cpuBefore = threadCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(readReply(m_fd), QByteArray());
    const qint64 elapsed = timer.elapsed();
    const double cpu = threadCpuSeconds() - cpuBefore;
    // Two lines at 1 s each, even though the first brings nothing. The lower bound leaves 100 ms
    // for timer tolerance, the upper one is wide for a busy machine.
    QVERIFY2(elapsed >= 1900 && elapsed < 8000, qPrintable(QString::number(elapsed)));
    // A reader that spins burns about the whole two seconds.
    QVERIFY2(cpu < 0.2, qPrintable(QString::number(cpu)));
}

void TestLink::waitingReplyIsReadWholeAfterItsLimit()
{
    // The program was busy elsewhere while the answer came: it has waited on the port past its line's limit.
    QVERIFY(writeFrame(m_fd, buildFrame("S", "")));
    const QByteArray status = "S0F07100000M000:--------Z1U0B0L1P00005000";
    const auto queued = [this] {
        int bytes = 0;
        return ::ioctl(m_fd, FIONREAD, &bytes) == 0 ? bytes : -1;
    };
    // 41 bytes of status plus 6 for CR LF, "OK" and CR LF: the whole answer has to be waiting
    // before the late reader starts.
    QVERIFY(QTest::qWaitFor([&] { return queued() >= status.size() + 6; }, 5000));
    // A collector that started 5 s ago with a limit of 1 s per line is 4 s over its limit before
    // it has read a byte.
    ReplyCollector late(1s, Clock::now() - 5s);
    waitForReply(m_fd, late);
    // Not ended by its limit at the first byte: the whole reply, and nothing of it left for the next one.
    QCOMPARE(late.reply(), status);
    QVERIFY(writeFrame(m_fd, buildFrame("R", "")));
    QCOMPARE(readReply(m_fd), QByteArray("RRR Quelvan KV284 Encoder fw 1.2"));
}

void TestLink::unpluggedPortEndsTheReplyAtOnce()
{
    m_sim->unplug();
    QVERIFY(m_sim->waitUntilUnplugged(5s));
    // Whether the write still succeeds does not matter: nothing can come back.
    writeFrame(m_fd, buildFrame("S", ""));
    QElapsedTimer timer;
    timer.start();
    // readReplyFrom also says whether the port is gone; the bytes alone cannot, since a time-out
    // gives an empty reply too.
    const ReplyRead read = readReplyFrom(m_fd);
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(read.reply, QByteArray());
    QVERIFY(read.portGone);
    // Well inside one line's second: the time-outs are not waited out for a device that is gone.
    QVERIFY2(elapsed < 900, qPrintable(QString::number(elapsed)));
}

void TestLink::endlessLineEndsAtTheLimits()
{
    // Bytes that keep coming without a line feed must not hold the reader beyond its two limits.
    m_sim->setFaults({.silent = true});
    // Atomic because this thread clears it while the streaming thread reads it.
    std::atomic<bool> streaming = true;
    std::thread stream([this, &streaming] {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (streaming && std::chrono::steady_clock::now() < end) {
            // Faster than a byte-by-byte reader takes them, so that the port never runs dry.
            m_sim->sendRaw(QByteArray(1024, 'x'));
            std::this_thread::sleep_for(1ms);
        }
    });
    QElapsedTimer timer;
    timer.start();
    const QByteArray reply = readReply(m_fd);
    const qint64 elapsed = timer.elapsed();
    streaming = false;
    // Joined before the first check: a failed one returns, and destroying a thread that is still
    // joinable ends the whole program. The thread also uses m_sim, which cleanup() destroys.
    stream.join();
    QCOMPARE(reply, QByteArray());
    QVERIFY2(elapsed >= 1900 && elapsed < 8000, qPrintable(QString::number(elapsed)));
}

void TestLink::statusReply_data()
{
    // The columns are the reply, the fields it sets in the form of describe(), and the error text.
    // The error rows show that the fields are worked through in an order of their own, not in the
    // reply's: S and F before M, M before the colon, the colon before Z, and P after the flags.
    // The first bad number ends the work, and what was set before it stays set.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("changed");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("all fields") << QByteArray("S1F14074000M012:29999900Z1U0B0L1P00001000")
                                << QByteArray("S1 F14074000 M12 :29999900 Z1 U0 B0 L1 P1000") << QByteArray();
    QTest::newRow("fields in another order") << QByteArray("P00000010L0B1U1Z0:00000100M999F29999900S1")
                                             << QByteArray("S1 F29999900 M999 :100 Z0 U1 B1 L0 P10") << QByteArray();
    QTest::newRow("empty reply changes nothing") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("no tags changes nothing") << QByteArray("RRR Quelvan") << QByteArray() << QByteArray();
    QTest::newRow("colon before a letter: empty channel")
        << QByteArray("M005:AZ1") << QByteArray("M5 :-1 Z1") << QByteArray();
    QTest::newRow("colon before dashes: empty channel")
        << QByteArray("M005:--------Z1") << QByteArray("M5 :-1 Z1") << QByteArray();
    QTest::newRow("colon last: empty channel") << QByteArray("M005:") << QByteArray("M5 :-1") << QByteArray();
    QTest::newRow("colon without M untouched")
        << QByteArray("F14074000:29999900") << QByteArray("F14074000") << QByteArray();
    QTest::newRow("F before a letter untouched") << QByteArray("S0FXZ1") << QByteArray("S0 Z1") << QByteArray();
    QTest::newRow("F last untouched") << QByteArray("Z0F") << QByteArray("Z0") << QByteArray();
    // A number may be shorter than its full width when the line ends, and is then read from what
    // is left.
    QTest::newRow("F1234 at the line end") << QByteArray("S1F1234") << QByteArray("S1 F1234") << QByteArray();
    QTest::newRow("S last: VFO mode") << QByteArray("F00100000S") << QByteArray("S0 F100000") << QByteArray();
    QTest::newRow("S with other than 1: VFO mode") << QByteArray("S2") << QByteArray("S0") << QByteArray();
    // U is followed by 2, B by the letter L, and L by nothing; none of these is a 1, so all three
    // are false.
    QTest::newRow("flags true only for 1, false when last")
        << QByteArray("U2Z1BL") << QByteArray("U0 Z1 B0 L0") << QByteArray();
    QTest::newRow("first occurrence of a tag wins")
        << QByteArray("Z1Z0P00000050P00000060") << QByteArray("Z1 P50") << QByteArray();
    QTest::newRow("short channel number at the line end") << QByteArray("M7") << QByteArray("M7") << QByteArray();
    // F takes eight characters whatever they are, so seven digits pull in the tag that follows:
    // "7100000M". S was set before that; M, the colon and Z are not reached.
    QTest::newRow("seven-digit frequency before the next tag")
        << QByteArray("S1F7100000M012:07100000Z1") << QByteArray("S1")
        << QByteArray("\"7100000M\" is an invalid integer");
    // Z0 stands before M in the reply and is still not set, because M is worked through first and
    // fails.
    QTest::newRow("M last: empty number")
        << QByteArray("S1F14074000Z0M") << QByteArray("S1 F14074000") << QByteArray("\"\" is an invalid integer");
    QTest::newRow("P last: empty number, earlier flags applied")
        << QByteArray("S1Z0U1B1L0P") << QByteArray("S1 Z0 U1 B1 L0") << QByteArray("\"\" is an invalid integer");
    // The colon takes "0710000" and the Z after it. M12 is already set by then, Z1 is not.
    QTest::newRow("channel frequency one digit short")
        << QByteArray("M012:0710000Z1") << QByteArray("M12") << QByteArray("\"0710000Z\" is an invalid integer");
    QTest::newRow("blank inside the step")
        << QByteArray("L1P 0001000") << QByteArray("L1") << QByteArray("\" 0001000\" is an invalid integer");
    // The NUL is added as a character since a literal would end there. The eight characters after
    // P are 0001, the NUL and 000, and the message shows the NUL as a backslash and a 0.
    QTest::newRow("NUL inside a number is shown, not an end of the message")
        << QByteArray("L1P0001") + '\0' + QByteArray("000") << QByteArray("L1")
        << QByteArray("\"0001\\0000\" is an invalid integer");
}

void TestLink::statusReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, changed);
    QFETCH(QByteArray, error);
    // From two start states that differ in every field, so that each field set is seen to be set and each
    // field left alone is seen to be left alone.
    for (bool opposite : {false, true}) {
        const RadioState start = startState(opposite);
        RadioState state = start;
        const StatusParse parse = parseStatusReply(reply, state);
        QCOMPARE(parse.error.toUtf8(), error);
        QCOMPARE(parse.ok(), error.isEmpty());
        // Compared after an error as well: fields set before the bad number are kept, and the rest
        // must still be those of the start state.
        QCOMPARE(describe(state), expectedState(start, changed));
    }
}

void TestLink::simulatorStatusParses()
{
    EncoderMemory memory;
    memory.channels[12] = 29999900;
    m_sim->setMemory(memory);
    RadioState state;
    // The checks return from the lambda alone, so after a failed exchange the test goes on to its
    // next comparison. The state is carried from one exchange to the next.
    const auto exchange = [this, &state](const QByteArray &command, const QByteArray &argument) {
        QVERIFY(writeFrame(m_fd, buildFrame(command, argument)));
        QVERIFY(parseStatusReply(readReply(m_fd), state).ok());
    };
    exchange("F", "14074000");
    exchange("M", "12");
    // The "M" command switches to memory mode, hence S1, while the frequency set before it is
    // still in the reply.
    QCOMPARE(describe(state), QByteArray("S1 F14074000 M12 :29999900 Z1 U0 B0 L1 P5000"));
    exchange("M", "13");
    QCOMPARE(state.memoryFrequency, -1);

    // The simulator now sends seven digits for F, so the reader takes the M that follows with
    // them, the same case as a row of statusReply_data.
    m_sim->setFaults({.malformedFrequency = true});
    QVERIFY(writeFrame(m_fd, buildFrame("F", "7100000")));
    const QByteArray reply = readReply(m_fd);
    QCOMPARE(parseStatusReply(reply, state).error, QStringLiteral("\"7100000M\" is an invalid integer"));
}

// Has to come before openLink on the same port: as long as m_fd holds it, the link's own opening
// is refused.
void TestLink::releaseInitPort()
{
    if (m_fd > 0)
        closePort(m_fd);
    m_fd = -1;
}

// The same order as init(): open, set the port up, then wait for the simulator. False means that
// the port did not open or that the simulator was not ready within 10 s.
bool TestLink::openLink(EncoderLink &link, const QByteArray &path)
{
    if (link.open(path) != EncoderLink::OpenResult::Opened)
        return false;
    link.setup();
    return m_sim->waitUntilReady(10s);
}

void TestLink::oneNotifierAndOneTimerServeEveryReply_data()
{
    QTest::addColumn<EncoderFaults>("faults");
    QTest::addColumn<int>("lineLimitMs");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("answered at once") << EncoderFaults{} << 1000 << kStatus;
    QTest::newRow("answered 30 ms late") << EncoderFaults{.replyDelayMs = 30} << 1000 << kStatus;
    QTest::newRow("lower-case ok: refused") << EncoderFaults{.lowerCaseOk = true} << 1000 << QByteArray();
    // The limit is cut to 100 ms because all ten exchanges run into it: about 1 s for the row
    // instead of 10.
    QTest::newRow("OK alone: the second line's limit ends each reply")
        << EncoderFaults{.okOnly = true} << 100 << QByteArray();
}

void TestLink::oneNotifierAndOneTimerServeEveryReply()
{
    QFETCH(EncoderFaults, faults);
    QFETCH(int, lineLimitMs);
    QFETCH(QByteArray, reply);
    releaseInitPort();
    // Declared before the link, so it is destroyed after it. The link's notifier and timer are
    // found as this object's children, which lets the test count them from outside.
    QObject owner;
    EncoderLink link(&owner);
    QVERIFY(openLink(link, m_sim->portPath()));
    m_sim->setFaults(faults);
    // Made when the port opened, and idle while no reply is collected.
    const QList<QSocketNotifier *> notifiers = owner.findChildren<QSocketNotifier *>();
    const QList<QTimer *> timers = owner.findChildren<QTimer *>();
    QCOMPARE(notifiers.size(), 1);
    QCOMPARE(timers.size(), 1);
    // A QPointer turns null when its object is deleted, which a plain pointer in the lists would
    // not show.
    const QPointer<QSocketNotifier> notifier = notifiers[0];
    const QPointer<QTimer> timer = timers[0];
    QCOMPARE(notifier->socket(), qintptr(link.descriptor()));
    // A notifier fires for as long as bytes wait on its descriptor, so one left enabled between
    // replies would keep waking the event loop with nobody reading.
    QVERIFY(!notifier->isEnabled());
    QVERIFY(!timer->isActive());
    QVERIFY(timer->isSingleShot());
    // A coarse timer may be off by 5 %, which is 50 ms on a limit of 1 s.
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    for (int exchange = 0; exchange < 10; ++exchange) {
        QVERIFY(link.send("S", {}));
        const LinkReply got = collectReply(link, std::chrono::milliseconds(lineLimitMs));
        QVERIFY(!got.beforeReturn);
        QCOMPARE(got.reply, std::optional<QByteArray>(reply));
        // The same two serve the next reply: none made, none gone, and both idle again.
        QVERIFY(notifier && timer);
        QCOMPARE(owner.findChildren<QSocketNotifier *>(), notifiers);
        QCOMPARE(owner.findChildren<QTimer *>(), timers);
        QVERIFY(!notifier->isEnabled());
        QVERIFY(!timer->isActive());
    }
}

void TestLink::closedPortLetsItsNotifierAndTimerGo_data()
{
    // The columns say at which moment the port is closed and how often the callback of that reply
    // may come in all, up to the end of the test.
    QTest::addColumn<QString>("closed");
    QTest::addColumn<int>("callbacks");
    QTest::newRow("between replies") << "between replies" << 0;
    QTest::newRow("while a reply is collected: its callback never comes") << "while collecting" << 0;
    QTest::newRow("from an answered reply's callback, inside the notifier's signal") << "answered" << 1;
    QTest::newRow("from the callback of a reply its limit ended, inside the timer's signal") << "limit" << 1;
}

void TestLink::closedPortLetsItsNotifierAndTimerGo()
{
    QFETCH(QString, closed);
    QFETCH(int, callbacks);
    releaseInitPort();
    QObject owner;
    EncoderLink link(&owner);
    QVERIFY(openLink(link, m_sim->portPath()));
    const QPointer<QSocketNotifier> notifier = owner.findChild<QSocketNotifier *>();
    const QPointer<QTimer> timer = owner.findChild<QTimer *>();
    QVERIFY(notifier && timer);
    // The dropped reply's limit is short: the exchange after the reopening outlasts both its lines.
    const std::chrono::milliseconds lineLimit = closed == QLatin1String("answered") ? 1000ms : 50ms;
    // In the two silent rows no answer can come: one closes the port while it is still waiting,
    // the other lets the limit end the reply.
    m_sim->setFaults({.silent = closed != QLatin1String("answered") && closed != QLatin1String("between replies")});
    QVERIFY(link.send("S", {}));
    int called = 0;
    if (closed == QLatin1String("between replies")) {
        QCOMPARE(collectReply(link).reply, std::optional<QByteArray>(kStatus));
        link.close();
    } else if (closed == QLatin1String("while collecting")) {
        link.startReply([&called](const QByteArray &) { ++called; }, lineLimit);
        link.close();
    } else {
        link.startReply(
            [&called, &link](const QByteArray &) {
                ++called;
                // Closes the port from inside a signal of the notifier or the timer, at a moment
                // when that object is still in use further up the call stack.
                link.close();
            },
            lineLimit);
        QVERIFY(serveUntil([&] { return called > 0; }, 20000));
    }
    QVERIFY(!link.isOpen());
    QVERIFY(!link.replyPending());
    // Waits rather than checks at once, because an object that is sending a signal can be deleted
    // only later, from the event loop.
    QVERIFY(QTest::qWaitFor([&] { return !notifier && !timer; }, 10000));

    // The port opened again has a notifier and a timer of its own, and only those.
    QVERIFY(openLink(link, m_sim->portPath()));
    // 200 ms is longer than the two limits of 50 ms a dropped reply had. If its collection were
    // still alive, its callback would come during this exchange.
    m_sim->setFaults({.replyDelayMs = 200});
    QCOMPARE(owner.findChildren<QSocketNotifier *>().size(), 1);
    QCOMPARE(owner.findChildren<QTimer *>().size(), 1);
    QVERIFY(link.send("S", {}));
    QCOMPARE(collectReply(link).reply, std::optional<QByteArray>(kStatus));
    // Checked last, so that a late callback of the reply dropped by close() would be counted too.
    QCOMPARE(called, callbacks);
}

void TestLink::linkReplies_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("lineLimitMs");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("gone");
    QTest::newRow("answered") << "answering" << 1000 << kStatus << false;
    // The program was busy elsewhere while the answer came: its line's limit, 0 ms, is over at once.
    QTest::newRow("reply waiting on the port: read whole past its limit") << "waiting" << 0 << kStatus << false;
    // Limits far beyond the wait's deadline: the reply ends without them.
    QTest::newRow("no port open: empty, still from the event loop") << "none" << 60000 << QByteArray() << false;
    // The limit of 60 s is three times the 20 s collectReply waits, so waiting it out would show
    // as a callback that never came.
    QTest::newRow("unplugged: empty, and the port is gone") << "unplugged" << 60000 << QByteArray() << true;
}

void TestLink::linkReplies()
{
    QFETCH(QString, port);
    QFETCH(int, lineLimitMs);
    QFETCH(QByteArray, reply);
    QFETCH(bool, gone);
    releaseInitPort();
    QObject owner;
    EncoderLink link(&owner);
    if (port != QLatin1String("none"))
        QVERIFY(openLink(link, m_sim->portPath()));
    if (port == QLatin1String("unplugged")) {
        m_sim->unplug();
        QVERIFY(m_sim->waitUntilUnplugged(5s));
    }
    const bool answering = port == QLatin1String("answering") || port == QLatin1String("waiting");
    // Whether a frame still goes out to a port that is gone does not matter: nothing can come back.
    const bool written = link.send("S", {});
    // The frame has to go out only in the rows where an answer is expected.
    QVERIFY(written || !answering);
    if (port == QLatin1String("waiting"))
        QVERIFY(QTest::qWaitFor([&] { return queuedBytes(link.descriptor()) >= kStatus.size() + 6; }, 5000));
    const LinkReply got = collectReply(link, std::chrono::milliseconds(lineLimitMs));
    // Holds in the rows without a usable port too: a caller of startReply need not expect its
    // callback before the call returns.
    QVERIFY(!got.beforeReturn);
    QCOMPARE(got.reply, std::optional<QByteArray>(reply));
    // Tells a port that was unplugged from one that was never opened; both give an empty reply.
    QCOMPARE(link.gone(), gone);
    QVERIFY(!link.replyPending());
    // Nothing more is read until the next reply: a hung-up port would keep an enabled notifier firing.
    for (const QSocketNotifier *notifier : owner.findChildren<QSocketNotifier *>())
        QVERIFY(!notifier->isEnabled());
    for (const QTimer *timer : owner.findChildren<QTimer *>())
        QVERIFY(!timer->isActive());
    if (answering) {
        // Nothing of the reply is left for the next one.
        QVERIFY(link.send("R", {}));
        QCOMPARE(collectReply(link).reply, std::optional<QByteArray>("RRR Quelvan KV284 Encoder fw 1.2"));
    }
}

void TestLink::replugMakesANewPortDevice_data()
{
    QTest::addColumn<bool>("closedBeforeReplug");
    // The old pseudo-terminal's slot is free again and the new one may take its number and inode.
    QTest::newRow("port closed before the replug") << true;
    QTest::newRow("port still held through the unplug and the replug") << false;
}

void TestLink::replugMakesANewPortDevice()
{
    QFETCH(bool, closedBeforeReplug);
    releaseInitPort();
    // The simulator from init() has no link path, so another one takes its place, after the port
    // on it has been let go.
    m_sim.reset();
    QTemporaryDir linkDir;
    QVERIFY(linkDir.isValid());
    const QByteArray path = QFile::encodeName(linkDir.filePath("ttyKV284"));
    EncoderSimulatorOptions options;
    options.restartMs = 0;
    // The link is the fixed name of the port, while the pseudo-terminal behind it changes with a
    // replug.
    options.linkPath = QFile::decodeName(path);
    m_sim = std::make_unique<EncoderSimulator>(options);
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));

    const std::optional<PortDevice> plugged = portDevice(path);
    QVERIFY(plugged);
    // The link is followed to the device itself.
    QCOMPARE(portDevice(m_sim->portPath()), plugged);
    EncoderLink link;
    QCOMPARE(link.openedDevice(), std::nullopt);
    QVERIFY(openLink(link, path));
    QCOMPARE(link.openedDevice(), plugged);
    // Traffic on the port must leave its identity alone. The change time is part of it, and a new
    // one would look like a replug.
    for (int exchange = 0; exchange < 3; ++exchange) {
        QVERIFY(link.send("S", {}));
        QCOMPARE(collectReply(link).reply, std::optional<QByteArray>(kStatus));
        QCOMPARE(portDevice(path), plugged);
        QCOMPARE(link.openedDevice(), plugged);
    }

    m_sim->unplug();
    QVERIFY(m_sim->waitUntilUnplugged(5s));
    QCOMPARE(portDevice(path), std::nullopt);
    if (closedBeforeReplug)
        link.close();
    // Still the device that was opened, also once the port is closed.
    QCOMPARE(link.openedDevice(), plugged);
    QVERIFY(QTest::qWaitFor([&] { return clockPast(*plugged); }, 10000));
    QVERIFY2(m_sim->replug(&error), qPrintable(error));

    const std::optional<PortDevice> replugged = portDevice(path);
    QVERIFY(replugged);
    // Made before the check, since QVERIFY2 takes a plain text; the array is freed when the test
    // returns.
    const std::unique_ptr<char[]> shown(toString(replugged));
    QVERIFY2(replugged != plugged, shown.get());
    // The link remembers the device it opened and does not follow the path to the new one.
    // Comparing the two is how a replug can be noticed.
    QVERIFY(link.openedDevice() != replugged);
    QCOMPARE(portDevice(path), replugged);
    // In the row that held the port through the replug the link is still open here, so opening it
    // again has to replace the old port.
    QVERIFY(openLink(link, path));
    QCOMPARE(link.openedDevice(), replugged);
    QVERIFY(link.send("S", {}));
    QCOMPARE(collectReply(link).reply, std::optional<QByteArray>(kStatus));
    QCOMPARE(portDevice(path), replugged);
}

void TestLink::noPortDevice_data()
{
    // An empty target leaves the path without a file, "empty" clears the path itself, and anything
    // else becomes the target of a symbolic link at the path.
    QTest::addColumn<QString>("target");
    QTest::newRow("no such path") << "";
    QTest::newRow("empty path") << "empty";
    QTest::newRow("a link to a device that is gone") << "/dev/kv284-no-such-port";
}

void TestLink::noPortDevice()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray path = QFile::encodeName(dir.filePath("ttyKV284"));
    if (target == QLatin1String("empty"))
        path.clear();
    else if (!target.isEmpty())
        QVERIFY(QFile::link(target, QFile::decodeName(path)));
    QCOMPARE(portDevice(path), std::nullopt);
    EncoderLink link;
    QCOMPARE(link.open(path), EncoderLink::OpenResult::Failed);
    // A failed opening leaves no device behind that a later comparison could take for the opened
    // one.
    QCOMPARE(link.openedDevice(), std::nullopt);
}

// Without a GUI there is still a QCoreApplication, whose event loop the link's notifier and timer
// need; no display is required.
QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
