// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoderlink.h"

#include "encoderprotocol.h"
#include "serialport.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Descriptor 0 means "no port open" to the rest of the program. Should the process run with its standard
// input closed, open() can hand out 0: move such a port to a higher descriptor.
int openPortAboveZero(const QByteArray &path)
{
    int fd = openPort(path);
    if (fd == 0) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        // The copy keeps the port and its locks; without a copy the port is closed as any other.
        if (moved < 0)
            closePort(fd);
        else
            ::close(fd);
        fd = moved;
    }
    return fd;
}

} // namespace

EncoderLink::~EncoderLink()
{
    close();
}

EncoderLink::OpenResult EncoderLink::open(const QByteArray &path)
{
    close();
    m_fd = openPortAboveZero(path);
    if (m_fd > 0)
        return OpenResult::Opened;
    const bool inUse = errno == EBUSY;
    m_fd = 0;
    return inUse ? OpenResult::InUse : OpenResult::Failed;
}

void EncoderLink::close()
{
    if (m_fd > 0)
        closePort(m_fd);
    m_fd = 0;
}

void EncoderLink::setup()
{
    setupPort(m_fd);
}

void EncoderLink::flushInput()
{
    flushPortInput(m_fd);
}

bool EncoderLink::send(const QByteArray &command, const QByteArray &argument)
{
    return writeFrame(m_fd, buildFrame(command, argument));
}

QByteArray EncoderLink::readReply(std::chrono::milliseconds lineLimit)
{
    return ::readReply(m_fd, lineLimit);
}
