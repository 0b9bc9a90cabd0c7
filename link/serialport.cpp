// SPDX-License-Identifier: GPL-3.0-or-later
#include "serialport.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lock files this process made, by the device number of the port each one locks, for closePort.
std::mutex LockFilesMutex;
std::map<dev_t, QByteArray> ownLockFiles;

enum class LockFile { NotUsed, Taken, AlreadyOurs, HeldElsewhere };

// The usual HDB form: the PID right-aligned in ten characters and a line feed.
constexpr qsizetype kLockFilePidWidth = 10;
// More than an HDB lock file holds; a longer file's PID is read from its start.
constexpr size_t kMaxLockFileRead = 64;

QByteArray lockFileContent(pid_t pid)
{
    return QByteArray::number(qint64(pid)).rightJustified(kLockFilePidWidth, ' ') + '\n';
}

enum class Owner { Missing, Unreadable, Nobody, Us, Alive };

Owner lockFileOwner(const QByteArray &lockPath)
{
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Owner::Missing : Owner::Unreadable;
    char text[kMaxLockFileRead];
    const ssize_t length = ::read(fd, text, sizeof text);
    ::close(fd);
    if (length < 0)
        return Owner::Unreadable;
    bool ok = false;
    const int pid = QByteArray(text, length).trimmed().toInt(&ok);
    if (!ok || pid <= 0)
        return Owner::Nobody;
    if (pid == ::getpid())
        return Owner::Us;
    // EPERM: the process lives under another user.
    return ::kill(pid, 0) == 0 || errno != ESRCH ? Owner::Alive : Owner::Nobody;
}

// The file is written under a name of its own and linked into place, so that nobody reads it half written.
LockFile takeLockFile(const QByteArray &lockDir, const QByteArray &lockPath)
{
    if (::access(lockDir.constData(), W_OK) != 0)
        return LockFile::NotUsed;
    QByteArray temporary = lockDir + "/LTMP.XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return LockFile::NotUsed;
    const QByteArray content = lockFileContent(::getpid());
    const bool written = ::fchmod(fd, 0644) == 0 && ::write(fd, content.constData(), content.size()) == content.size();
    ::close(fd);
    LockFile result = LockFile::NotUsed;
    // A few rounds: another program may replace the same stale file at the same time.
    for (int round = 0; written && round < 3; ++round) {
        if (::link(temporary.constData(), lockPath.constData()) == 0) {
            result = LockFile::Taken;
            break;
        }
        if (errno != EEXIST)
            break;
        const Owner owner = lockFileOwner(lockPath);
        if (owner == Owner::Us) {
            result = LockFile::AlreadyOurs;
            break;
        }
        if (owner == Owner::Alive || owner == Owner::Unreadable) {
            result = LockFile::HeldElsewhere;
            break;
        }
        if (owner == Owner::Nobody)
            ::unlink(lockPath.constData());
    }
    ::unlink(temporary.constData());
    return result;
}

// A port still open when the process ends (its window closed, its handle never given back) is let go by
// the kernel; its lock file would stay behind.
void removeLockFilesAtExit()
{
    const std::lock_guard guard(LockFilesMutex);
    for (const auto &[device, lockPath] : ownLockFiles) {
        if (lockFileOwner(lockPath) == Owner::Us)
            ::unlink(lockPath.constData());
    }
    ownLockFiles.clear();
}

PortDevice deviceOf(const struct stat &node)
{
    return {node.st_rdev, node.st_ino, node.st_dev, qint64(node.st_ctim.tv_sec), qint64(node.st_ctim.tv_nsec)};
}

} // namespace

std::optional<PortDevice> portDevice(const QByteArray &path)
{
    struct stat node {};
    if (path.isEmpty() || ::stat(path.constData(), &node) != 0)
        return std::nullopt;
    return deviceOf(node);
}

std::optional<PortDevice> openPortDevice(int fd)
{
    struct stat node {};
    if (fd < 0 || ::fstat(fd, &node) != 0)
        return std::nullopt;
    return deviceOf(node);
}

int openPort(const QByteArray &path, const QByteArray &lockDir)
{
    // The lock file names the device itself, however the operator reached it.
    QByteArray lockPath;
    struct stat device {};
    if (char *real = ::realpath(path.constData(), nullptr)) {
        const QByteArray name(real);
        std::free(real);
        if (!lockDir.isEmpty() && ::stat(name.constData(), &device) == 0 && S_ISCHR(device.st_mode))
            lockPath = lockDir + "/LCK.." + name.mid(name.lastIndexOf('/') + 1);
    }
    const LockFile lock = lockPath.isEmpty() ? LockFile::NotUsed : takeLockFile(lockDir, lockPath);
    if (lock == LockFile::HeldElsewhere) {
        errno = EBUSY;
        return -1;
    }
    const auto fail = [&](int error) {
        if (lock == LockFile::Taken)
            ::unlink(lockPath.constData());
        errno = error;
        return -1;
    };
    // Not inherited: a child process would keep the flock after the port is closed. EBUSY from open() is
    // another program's TIOCEXCL.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    // TIOCEXCL does not hold against root; the flock does, also between two opens in one process.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return fail(EBUSY);
    }
    ::ioctl(fd, TIOCEXCL);
    if (lock != LockFile::NotUsed) {
        static const bool removedAtExit = std::atexit(removeLockFilesAtExit) == 0;
        Q_UNUSED(removedAtExit);
        const std::lock_guard guard(LockFilesMutex);
        ownLockFiles[device.st_rdev] = lockPath;
    }
    return fd;
}

termios portAttributes()
{
    termios attributes{};
    // HUPCL stays clear so that closing the port does not drop the modem lines.
    attributes.c_cflag = B115200 | CS8 | CREAD | CLOCAL;
    cfsetispeed(&attributes, B115200);
    cfsetospeed(&attributes, B115200);
    return attributes;
}

void setupPort(int fd)
{
    const termios attributes = portAttributes();
    tcflush(fd, TCIOFLUSH);
    tcsetattr(fd, TCSANOW, &attributes);
}

void flushPortInput(int fd)
{
    tcflush(fd, TCIFLUSH);
}

ssize_t readPort(int fd, void *buf, size_t count)
{
    return ::read(fd, buf, count);
}

ssize_t writePort(int fd, const void *buf, size_t count)
{
    return ::write(fd, buf, count);
}

void closePort(int fd)
{
    QByteArray lockPath;
    struct stat device {};
    if (::fstat(fd, &device) == 0 && S_ISCHR(device.st_mode)) {
        const std::lock_guard guard(LockFilesMutex);
        if (const auto it = ownLockFiles.find(device.st_rdev); it != ownLockFiles.end()) {
            lockPath = it->second;
            ownLockFiles.erase(it);
        }
        // Exclusive mode stays with the line while anyone else still has it open.
        ::ioctl(fd, TIOCNXCL);
    }
    ::close(fd);
    if (!lockPath.isEmpty() && lockFileOwner(lockPath) == Owner::Us)
        ::unlink(lockPath.constData());
}
