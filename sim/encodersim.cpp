// SPDX-License-Identifier: GPL-3.0-or-later
#include "encodersim.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// A frame longer than this is not a command of the board; it is dropped up to its carriage return.
constexpr qsizetype kMaxFrame = 4096;
// Answers beyond this much unread output are dropped, as a board would overrun its own buffer.
constexpr qsizetype kMaxPendingOutput = 64 * 1024;
// While nobody holds the port the master reports a hang-up at once, so poll() cannot wait for the
// opening; it is looked for this often instead.
constexpr milliseconds OpeningCheck{10};

// One piece of output and the earliest moment it may be written. Due times never decrease along
// the queue, so looking at the front is enough to know whether anything can go out.
struct Chunk {
    Clock::time_point due;
    QByteArray bytes;
};

// Rounds up, so that poll() does not wake just before the time and spin: 0.4 ms left gives 1. The
// lower bound matters because a negative timeout would make poll() wait without end.
int msUntil(Clock::time_point when)
{
    const auto left = std::chrono::ceil<milliseconds>(when - Clock::now()).count();
    return int(std::clamp<decltype(left)>(left, 0, 1000 * 1000));
}

void logTraffic(const char *direction, const QByteArray &line)
{
    // Spaces and the listed punctuation stay readable and control bytes are escaped, so a garbled
    // record shows its extra byte as %01 in the log.
    std::fprintf(stderr, "kv284sim %s %s\n", direction, line.toPercentEncoding(" ,:[]-").constData());
}

// Returns false so that a caller can report and leave in one statement; error may be null when the
// caller does not want the text.
bool failWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

// The state shared between the simulator's thread and the callers. The thread runs run(), which
// polls the pseudo-terminal and passes input through service(), readInput(), feed() and execute();
// answers go into outgoing and leave through flushOutput(). All these run with mutex held, which
// run() releases just around its poll(). plugIn() is the exception: it runs on the caller's thread
// and takes mutex itself.
struct EncoderSimulator::Private {
    explicit Private(EncoderSimulatorOptions o) : options(std::move(o)), memory(options.memory), faults(options.faults)
    {
    }

    void run();
    void service();
    void readInput();
    void feed(const QByteArray &bytes);
    void execute(const QByteArray &command);
    void schedule(const QByteArray &line, const EncoderFaults &with);
    void flushOutput();
    void opened();
    void closed();
    void pullPlug();
    bool plugIn(QString *error);
    void saveEeprom();
    void wake() const;
    // A program can hold the port open and still find the board deaf, because each opening starts
    // a restart of restartMs. Call with mutex held.
    bool ready() const { return portOpen && Clock::now() >= restartEnds; }

    EncoderSimulatorOptions options;
    // Held by start(), stop() and replug() throughout, as they start and join the thread; never by the thread.
    std::mutex control;
    mutable std::mutex mutex;
    // Notified when input arrives, when the port opens or closes, when the plug goes in or out and
    // when the thread ends; the wait functions check their own condition after each wake-up.
    mutable std::condition_variable changed;
    EncoderMemory memory;
    EncoderFaults faults;
    QByteArray received;
    QList<Clock::time_point> receivedFrameTimes;
    QByteArray frame;
    bool frameTooLong = false;
    std::deque<Chunk> outgoing;
    // The bytes still in outgoing, kept in step with every push, write and clear, because
    // schedule() drops answers by this number.
    qsizetype pendingBytes = 0;

    int master = -1;
    // The pipe that interrupts poll(). It is made once in start() and survives an unplugging, so
    // replug() goes on using it.
    int wakeRead = -1;
    int wakeWrite = -1;
    QByteArray portPath;
    std::thread thread;
    bool stopping = false;
    bool plugPulled = false;
    bool isUnplugged = false;

    bool portOpen = false;
    Clock::time_point restartEnds;
    int openings = 0;
    int exchanges = 0;
    int rSinceOpening = 0;
    // The channels of garbledChannelsOnce whose record has been garbled since the faults were set.
    QList<int> garbledChannels;
};

EncoderSimulator::EncoderSimulator(EncoderSimulatorOptions options) : d(std::make_unique<Private>(std::move(options)))
{
}

EncoderSimulator::~EncoderSimulator()
{
    // A std::thread destroyed while still joinable ends the process, so the thread has to be
    // joined before the members go.
    stop();
}

bool EncoderSimulator::start(QString *error)
{
    std::lock_guard control(d->control);
    {
        std::lock_guard lock(d->mutex);
        // After an unplugging master is -1 although the simulator was started, so isUnplugged has
        // to be asked as well.
        if (d->master >= 0 || d->isUnplugged)
            return failWith(error, QStringLiteral("the simulator has already been started"));
    }
    if (!d->options.eepromPath.isEmpty()) {
        QFile eeprom(d->options.eepromPath);
        // A file that does not exist yet is no error: the memory given in the options stays, and
        // the first command that changes the EEPROM creates the file. The load comes before
        // plugIn(), so no program can open the port and meet half-loaded channels.
        if (eeprom.exists()) {
            if (!eeprom.open(QIODevice::ReadOnly))
                return failWith(error,
                                QStringLiteral("cannot read %1: %2").arg(eeprom.fileName(), eeprom.errorString()));
            const QByteArray text = eeprom.readAll();
            std::lock_guard lock(d->mutex);
            loadEeprom(text, d->memory);
        }
    }
    int wake[2];
    // Non-blocking at both ends: run() drains the pipe until a read fails, and wake() must not get
    // stuck on a full pipe while it holds the mutex.
    if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0)
        return failWith(error, QStringLiteral("cannot make a pipe: %1").arg(qt_error_string(errno)));
    {
        std::lock_guard lock(d->mutex);
        d->wakeRead = wake[0];
        d->wakeWrite = wake[1];
    }
    // plugIn() locks the mutex itself, so it must not be held here. If it fails, the pipe is
    // closed and reset to -1, which leaves the object as before the call.
    if (!d->plugIn(error)) {
        std::lock_guard lock(d->mutex);
        for (int *fd : {&d->wakeRead, &d->wakeWrite}) {
            ::close(*fd);
            *fd = -1;
        }
        return false;
    }
    d->thread = std::thread([this] { d->run(); });
    return true;
}

void EncoderSimulator::stop()
{
    std::lock_guard control(d->control);
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
        d->wake();
    }
    // Joined without the mutex, since the thread needs it to see stopping and leave its loop. The
    // descriptors are closed after that, when nothing polls them any more.
    if (d->thread.joinable())
        d->thread.join();
    std::lock_guard lock(d->mutex);
    if (d->master >= 0) {
        ::close(d->master);
        d->master = -1;
    }
    // The destructor calls stop() again after an explicit one, so descriptors that are already -1
    // are passed over.
    for (int *fd : {&d->wakeRead, &d->wakeWrite}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    if (!d->options.linkPath.isEmpty() && QFileInfo(d->options.linkPath).isSymLink())
        QFile::remove(d->options.linkPath);
}

bool EncoderSimulator::replug(QString *error)
{
    std::lock_guard control(d->control);
    {
        std::lock_guard lock(d->mutex);
        if (d->stopping)
            return failWith(error, QStringLiteral("the simulator has been stopped"));
        if (d->master < 0 && !d->isUnplugged)
            return failWith(error, QStringLiteral("the simulator has not been started"));
        if (!d->isUnplugged)
            return failWith(error, QStringLiteral("the encoder is plugged in; unplug it first"));
    }
    // The thread ended when it pulled the plug.
    if (d->thread.joinable())
        d->thread.join();
    // On failure isUnplugged stays set, so replug() can be tried again. The old thread must have
    // been joined by now, because assigning to a joinable std::thread ends the process.
    if (!d->plugIn(error))
        return false;
    d->thread = std::thread([this] { d->run(); });
    return true;
}

QByteArray EncoderSimulator::portPath() const
{
    std::lock_guard lock(d->mutex);
    return d->portPath;
}

EncoderMemory EncoderSimulator::memory() const
{
    std::lock_guard lock(d->mutex);
    return d->memory;
}

void EncoderSimulator::setMemory(const EncoderMemory &memory)
{
    std::lock_guard lock(d->mutex);
    d->memory = memory;
    // Keeps the selected channel inside the array: 1000 becomes 999 and -5 becomes 0. The EEPROM
    // file is not written here; the new content reaches it with the next command that changes the
    // EEPROM.
    d->memory.memoryNumber = std::clamp(d->memory.memoryNumber, 0, EncoderMemory::kChannelCount - 1);
}

EncoderFaults EncoderSimulator::faults() const
{
    std::lock_guard lock(d->mutex);
    return d->faults;
}

void EncoderSimulator::setFaults(const EncoderFaults &faults)
{
    std::lock_guard lock(d->mutex);
    d->faults = faults;
    // With the record cleared, each channel in garbledChannelsOnce is garbled once more, even if
    // the same faults are set again.
    d->garbledChannels.clear();
}

void EncoderSimulator::setIdentity(const QByteArray &identity)
{
    std::lock_guard lock(d->mutex);
    d->options.identity = identity;
}

QByteArray EncoderSimulator::received() const
{
    std::lock_guard lock(d->mutex);
    return d->received;
}

QList<QByteArray> EncoderSimulator::frames() const
{
    // Works on a copy, so the lock is not held while splitting. Each frame keeps its carriage
    // return, and an unfinished tail is left out: "R\rS\rM01" gives "R\r" and "S\r".
    const QByteArray bytes = received();
    QList<QByteArray> result;
    qsizetype begin = 0;
    for (qsizetype end = bytes.indexOf('\r'); end >= 0; end = bytes.indexOf('\r', begin)) {
        result.append(bytes.mid(begin, end + 1 - begin));
        begin = end + 1;
    }
    return result;
}

bool EncoderSimulator::waitForFrames(int count, milliseconds timeout) const
{
    std::unique_lock lock(d->mutex);
    // Counts carriage returns since the last clearReceived(), so frames that came before the call
    // count too. Without recordInput nothing is kept, and any count above zero runs into the
    // timeout.
    return d->changed.wait_for(lock, timeout, [this, count] { return d->received.count('\r') >= count; });
}

QList<Clock::time_point> EncoderSimulator::frameTimes() const
{
    std::lock_guard lock(d->mutex);
    return d->receivedFrameTimes;
}

void EncoderSimulator::clearReceived()
{
    std::lock_guard lock(d->mutex);
    // Both are cleared together, because frameTimes() holds one time for each carriage return in
    // received and the two are matched by index.
    d->received.clear();
    d->receivedFrameTimes.clear();
}

void EncoderSimulator::sendRaw(const QByteArray &bytes)
{
    {
        std::lock_guard lock(d->mutex);
        // Takes the due time of the last queued chunk, so raw bytes go out right behind the
        // answers already waiting and do not overtake them. With the port closed they stay queued
        // until it is opened.
        const Clock::time_point due = d->outgoing.empty() ? Clock::now() : d->outgoing.back().due;
        d->outgoing.push_back({due, bytes});
        d->pendingBytes += bytes.size();
        d->wake();
    }
}

bool EncoderSimulator::portOpen() const
{
    std::lock_guard lock(d->mutex);
    return d->portOpen;
}

bool EncoderSimulator::waitUntilReady(milliseconds timeout) const
{
    const auto deadline = Clock::now() + timeout;
    std::unique_lock lock(d->mutex);
    // Readiness is looked at before the deadline, so a board that is ready gives true even with a
    // timeout of zero. An unplugged one gives up at once, as it cannot open without replug().
    while (!d->ready()) {
        if (Clock::now() >= deadline || d->isUnplugged)
            return false;
        // The end of the restart is no event of its own: wake for it.
        const auto until = d->portOpen ? std::min(deadline, d->restartEnds) : deadline;
        d->changed.wait_until(lock, until);
    }
    return true;
}

bool EncoderSimulator::waitUntilClosed(milliseconds timeout) const
{
    std::unique_lock lock(d->mutex);
    // Also true at once for a port that has not been opened, and after an unplugging, as
    // pullPlug() clears portOpen.
    return d->changed.wait_for(lock, timeout, [this] { return !d->portOpen; });
}

int EncoderSimulator::openings() const
{
    std::lock_guard lock(d->mutex);
    return d->openings;
}

int EncoderSimulator::exchanges() const
{
    std::lock_guard lock(d->mutex);
    return d->exchanges;
}

void EncoderSimulator::unplug()
{
    std::lock_guard lock(d->mutex);
    // This just leaves a request; the thread closes the port when it wakes. Use
    // waitUntilUnplugged() before relying on the port being gone.
    d->plugPulled = true;
    d->wake();
}

bool EncoderSimulator::unplugged() const
{
    std::lock_guard lock(d->mutex);
    return d->isUnplugged;
}

bool EncoderSimulator::waitUntilUnplugged(milliseconds timeout) const
{
    std::unique_lock lock(d->mutex);
    return d->changed.wait_for(lock, timeout, [this] { return d->isUnplugged; });
}

// Called with the mutex held, so that start() or stop() cannot close the pipe under it.
void EncoderSimulator::Private::wake() const
{
    const char byte = 0;
    // A failed write does no harm: if the pipe is full, the bytes in it wake poll() anyway.
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
}

void EncoderSimulator::Private::run()
{
    std::unique_lock lock(mutex);
    while (!stopping && !isUnplugged) {
        if (plugPulled) {
            pullPlug();
            break;
        }
        // The descriptors are copied while the mutex is held, so poll() can run without it. The
        // master joins the set only while the port is open; its standing hang-up would otherwise
        // end every poll() at once.
        pollfd fds[2] = {{wakeRead, POLLIN, 0}, {master, POLLIN, 0}};
        nfds_t count = 1;
        int timeout = int(OpeningCheck.count());
        if (portOpen) {
            count = 2;
            // With nothing queued there is no time limit, so every change made by another thread
            // that the loop must notice has to call wake().
            timeout = -1;
            if (!outgoing.empty()) {
                if (outgoing.front().due <= Clock::now())
                    fds[1].events |= POLLOUT;
                else
                    timeout = msUntil(outgoing.front().due);
            }
        }
        // Released for the wait, so that other threads can read the state, change faults or queue
        // bytes meanwhile. That is why stopping and plugPulled are checked again before service().
        lock.unlock();
        ::poll(fds, count, timeout);
        lock.lock();
        if (fds[0].revents) {
            char drain[64];
            while (::read(wakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (!stopping && !plugPulled)
            service();
    }
    changed.notify_all();
}

void EncoderSimulator::Private::service()
{
    // Polled afresh without waiting, because run() does not watch the master while the port is
    // closed, and the hang-up is what tells open from closed.
    pollfd port{master, POLLIN, 0};
    ::poll(&port, 1, 0);
    const bool hungUp = port.revents & POLLHUP;
    // The opening is taken before the bytes that came with it, and a closing after the last bytes the
    // program wrote.
    if (!portOpen && !hungUp)
        opened();
    if (port.revents & (POLLIN | POLLHUP))
        readInput();
    if (portOpen && hungUp)
        closed();
    // Comes last, so an answer without a delay goes out in the same pass that read its command.
    if (portOpen && !isUnplugged)
        flushOutput();
}

void EncoderSimulator::Private::readInput()
{
    char buffer[4096];
    ssize_t got;
    // feed() can pull the plug in the middle of the input, which closes master; isUnplugged is
    // therefore tested before each further read.
    while (!isUnplugged && (got = ::read(master, buffer, sizeof buffer)) > 0) {
        const QByteArray bytes(buffer, got);
        // Recorded before ready() is asked, so received() also shows what a program sent during
        // the restart, though the board never acts on it.
        if (options.recordInput) {
            received += bytes;
            const Clock::time_point now = Clock::now();
            for (qsizetype i = 0; i < bytes.count('\r'); ++i)
                receivedFrameTimes << now;
        }
        // Before the opening is noticed, and while the board restarts, its input is lost.
        if (ready())
            feed(bytes);
        changed.notify_all();
    }
}

void EncoderSimulator::Private::feed(const QByteArray &bytes)
{
    for (char byte : bytes) {
        // Checked before each byte, not right after the command: with unplugAfter at 2 the second
        // command is still executed, and the next byte to arrive pulls the plug.
        if (faults.unplugAfter > 0 && exchanges >= faults.unplugAfter) {
            pullPlug();
            return;
        }
        if (byte == '\r') {
            if (!frame.isEmpty() && !frameTooLong)
                execute(frame);
            // A frame may be spread over several reads, so it is emptied only at its carriage
            // return or when the port opens or closes. Line feeds are skipped, which makes "S\r\n"
            // the same as "S\r".
            frame.clear();
            frameTooLong = false;
        } else if (byte != '\n') {
            if (frame.size() < kMaxFrame)
                frame.append(byte);
            else
                frameTooLong = true;
        }
    }
}

void EncoderSimulator::Private::execute(const QByteArray &command)
{
    // Counts commands the board will not answer as well, so unplugAfter works together with the
    // silent faults.
    ++exchanges;
    if (options.verbose)
        logTraffic("<<", command);
    if (faults.silent)
        return;
    // With answerRFrom at 3 the first two "R" after an opening get no answer and the third does.
    // The count goes up for "R" alone, as the comparison before it short-circuits.
    if (command == "R" && ++rSinceOpening < faults.answerRFrom)
        return;
    const std::optional<int> channel = channelReadOf(command);
    if (channel && faults.silentChannels.contains(*channel))
        return;
    // A stuck channel's store is done on a copy: the answer is the same, the memory keeps what it had.
    bool storesChannel = false;
    const int storedChannel = command.startsWith('W') ? command.mid(1).toInt(&storesChannel) : -1;
    // toInt() gives 0 for text that is no number, so storesChannel is asked first; otherwise such
    // a command would match a stuck channel 0.
    const bool stuck = storesChannel && faults.stuckChannels.contains(storedChannel);
    EncoderMemory copy = memory;
    FirmwareAnswer answer = executeCommand(stuck ? copy : memory, command, options.identity, faults.malformedFrequency);
    // Saves memory, not the copy, so for a stuck channel the file keeps the old frequency as well.
    if (answer.eepromChanged)
        saveEeprom();
    // Runs on the simulator's thread with the mutex held and before the answer is queued. The
    // callback must not call methods such as memory() or setFaults(), which would lock the same
    // mutex again.
    if (options.afterCommand)
        options.afterCommand(command, memory);
    // Inside the channel number: a program that keeps the record's text keeps the byte.
    constexpr qsizetype kGarbleAt = 5;
    const bool garbledOnce =
        channel && faults.garbledChannelsOnce.contains(*channel) && !garbledChannels.contains(*channel);
    if (garbledOnce)
        garbledChannels << *channel;
    // The record "MEM 012,07100000" gets the byte between the 0 and the 1 of its channel number.
    if (garbledOnce || (channel && faults.garbledChannels.contains(*channel)))
        answer.line.insert(kGarbleAt, '\x01');
    schedule(faults.answerLine.isEmpty() ? answer.line : faults.answerLine, faults);
}

void EncoderSimulator::Private::schedule(const QByteArray &line, const EncoderFaults &with)
{
    // Tested before the answer is added, so an answer is queued whole or dropped whole, and the
    // queue can pass the limit by one answer.
    if (pendingBytes > kMaxPendingOutput)
        return;
    if (options.verbose)
        logTraffic(">>", line);
    const Clock::time_point earliest = Clock::now() + milliseconds(std::max(0, with.replyDelayMs));
    // Never earlier than the last queued chunk: if one answer waits 50 ms and the delay is then
    // set to 0, the next answer still goes out behind it.
    const Clock::time_point due = outgoing.empty() ? earliest : std::max(earliest, outgoing.back().due);
    QByteArray first = with.strayLineEnd ? "\r\n" : "";
    if (!with.okOnly)
        first += line + "\r\n";
    const QByteArray ok = with.lowerCaseOk ? "ok\r\n" : "OK\r\n";
    if (with.okDelayMs > 0) {
        outgoing.push_back({due, first});
        outgoing.push_back({due + milliseconds(with.okDelayMs), ok});
    } else {
        outgoing.push_back({due, first + ok});
    }
    pendingBytes += first.size() + ok.size();
}

void EncoderSimulator::Private::flushOutput()
{
    while (!outgoing.empty() && outgoing.front().due <= Clock::now()) {
        Chunk &next = outgoing.front();
        const ssize_t written = ::write(master, next.bytes.constData(), size_t(next.bytes.size()));
        if (written <= 0)
            return;
        pendingBytes -= written;
        // The terminal took only part of the chunk. The rest stays at the front with its due time,
        // so the bytes keep their order and go on when there is room.
        if (written < next.bytes.size()) {
            next.bytes.remove(0, written);
            return;
        }
        outgoing.pop_front();
    }
}

void EncoderSimulator::Private::opened()
{
    portOpen = true;
    ++openings;
    // Opening the port restarts the board, so input is ignored until this time. A negative
    // restartMs counts as 0, which makes the board ready at once.
    restartEnds = Clock::now() + milliseconds(std::max(0, options.restartMs));
    rSinceOpening = 0;
    frame.clear();
    frameTooLong = false;
    changed.notify_all();
}

void EncoderSimulator::Private::closed()
{
    portOpen = false;
    // Answers still waiting belong to the program that has gone; left in the queue, they would
    // reach the next one to open the port.
    outgoing.clear();
    pendingBytes = 0;
    frame.clear();
    changed.notify_all();
}

void EncoderSimulator::Private::pullPlug()
{
    if (options.verbose)
        logTraffic("--", "unplugged");
    ::close(master);
    // Set in the same step as isUnplugged, since a closed descriptor's number can be reused by the
    // next file opened. run() sees isUnplugged and ends the thread.
    master = -1;
    isUnplugged = true;
    portOpen = false;
    outgoing.clear();
    pendingBytes = 0;
    // The device is gone, and so is the name that pointed to it.
    if (!options.linkPath.isEmpty() && QFileInfo(options.linkPath).isSymLink())
        QFile::remove(options.linkPath);
    changed.notify_all();
}

// A new pseudo-terminal, and the link pointed at its slave. The master is opened close-on-exec at once: a
// copy inherited by a child started meanwhile would keep the port from hanging up.
bool EncoderSimulator::Private::plugIn(QString *error)
{
    const int newMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[256] = {};
    if (newMaster < 0 || ::grantpt(newMaster) != 0 || ::unlockpt(newMaster) != 0 ||
        ::ptsname_r(newMaster, name, sizeof name) != 0) {
        // Kept before close(), which may overwrite errno.
        const int reason = errno;
        if (newMaster >= 0)
            ::close(newMaster);
        return failWith(error, QStringLiteral("cannot open a pseudo-terminal: %1").arg(qt_error_string(reason)));
    }
    // Raw mode turns off echo and the translation of line ends; otherwise the terminal would turn
    // the carriage return that ends a command into a line feed.
    termios raw{};
    cfmakeraw(&raw);
    cfsetspeed(&raw, B115200);
    // Both sides raw. The slave is opened once and closed again, and the board must not hold it: only then
    // does the master's hang-up tell when the program opens and closes the port.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        const int reason = errno;
        ::close(newMaster);
        return failWith(error, QStringLiteral("cannot open %1: %2").arg(name, qt_error_string(reason)));
    }
    tcsetattr(slave, TCSANOW, &raw);
    ::close(slave);
    tcsetattr(newMaster, TCSANOW, &raw);
    if (!options.linkPath.isEmpty()) {
        // Only a symbolic link is replaced, such as one left by an earlier run. An ordinary file
        // at that path stays, and making the link then fails.
        if (QFileInfo(options.linkPath).isSymLink())
            QFile::remove(options.linkPath);
        if (!QFile::link(QString::fromLocal8Bit(name), options.linkPath)) {
            ::close(newMaster);
            return failWith(error, QStringLiteral("cannot make the link %1").arg(options.linkPath));
        }
    }
    // Locked only now, when nothing can fail any more, so other threads see either the old state
    // or the complete new port.
    std::lock_guard lock(mutex);
    master = newMaster;
    portPath = name;
    isUnplugged = false;
    // An unplug() asked for while already unplugged is not carried over to the new port.
    plugPulled = false;
    portOpen = false;
    if (options.verbose)
        std::fprintf(stderr, "kv284sim -- plugged in %s\n", portPath.constData());
    changed.notify_all();
    return true;
}

void EncoderSimulator::Private::saveEeprom()
{
    if (options.eepromPath.isEmpty())
        return;
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed save
    // leaves the previous file whole. The failure is only logged; the command is still answered
    // and the memory keeps the change.
    QSaveFile file(options.eepromPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(eepromText(memory)) < 0 || !file.commit())
        std::fprintf(stderr, "kv284sim: cannot write %s\n", qPrintable(options.eepromPath));
}
