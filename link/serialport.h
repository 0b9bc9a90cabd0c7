#pragma once

#include <QByteArray>
#include <sys/types.h>
#include <termios.h>

// The encoder's serial line: raw 115200 baud 8N1 in which a read never waits. The descriptor is the
// caller's (SerialHandle); nothing here keeps state or reports the system's error code.

// open() with O_RDWR | O_NOCTTY and nothing else; a negative value when the device cannot be opened.
int OpenPort(const QByteArray &path);
// Discards both queues, then applies PortAttributes(). Failures are not reported: a dead line shows up
// later as a missing reply.
void SetupPort(int fd);
// The line settings SetupPort applies: a zeroed record with only B115200 | CS8 | CREAD | CLOCAL in the
// control modes and both speeds at 115200, so VMIN = VTIME = 0 and nothing is translated either way.
termios PortAttributes();
// Discards what the encoder sent and nobody has read yet.
void FlushPortInput(int fd);
// The bytes already received, at most count; 0 when none are waiting, negative on error.
ssize_t ReadPort(int fd, void *buf, size_t count);
ssize_t WritePort(int fd, const void *buf, size_t count);
void ClosePort(int fd);
