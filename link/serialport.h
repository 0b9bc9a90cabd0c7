// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <sys/types.h>
#include <termios.h>

// The encoder's serial line: raw 115200 baud 8N1 in which a read never waits. The descriptor is the
// caller's (EncoderLink owns it); nothing here reports the system's error code except openPort's errno.

// Where the UUCP lock files of serial ports live.
inline constexpr char kDefaultPortLockDir[] = "/run/lock";

// open() with O_RDWR | O_NOCTTY | O_CLOEXEC, taken for this program alone: an exclusive flock() on the
// device, TIOCEXCL, and, where lockDir is writable, the UUCP lock file lockDir/LCK..<device name> holding
// the PID (a lock file whose process is gone is replaced). A negative value when the port cannot be opened;
// errno is then EBUSY when another program holds it.
int openPort(const QByteArray &path, const QByteArray &lockDir = kDefaultPortLockDir);
// Discards both queues, then applies portAttributes(). Failures are not reported: a dead line shows up
// later as a missing reply.
void setupPort(int fd);
// The line settings setupPort applies: a zeroed record with only B115200 | CS8 | CREAD | CLOCAL in the
// control modes and both speeds at 115200, so VMIN = VTIME = 0 and nothing is translated either way.
termios portAttributes();
// Discards what the encoder sent and nobody has read yet.
void flushPortInput(int fd);
// The bytes already received, at most count; 0 when none are waiting, negative on error.
ssize_t readPort(int fd, void *buf, size_t count);
ssize_t writePort(int fd, const void *buf, size_t count);
// Closes the port and removes the lock file openPort made for it.
void closePort(int fd);

// What tells one device node from another: its device number, its inode and the file system holding it, and
// the time its status last changed. A node made anew for a device plugged in again differs in its inode
// (ttyUSB nodes and the by-id links to them are made again) or, where the new node takes the old one's
// number and inode (a pseudo-terminal's freed slot), in that time. Reading and writing the port leave all
// of them alone; only a change of the node's status (its owner, mode or links) makes the same node look new.
struct PortDevice {
    dev_t device = 0;
    ino_t inode = 0;
    dev_t fileSystem = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;
    bool operator==(const PortDevice &) const = default;
};
// The device node behind path, symbolic links followed, without opening it (opening the port restarts the
// board); nothing when no node is there.
std::optional<PortDevice> portDevice(const QByteArray &path);
// The device node an open port's descriptor is on; nothing for a descriptor that is not open.
std::optional<PortDevice> openPortDevice(int fd);
