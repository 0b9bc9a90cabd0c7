// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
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
