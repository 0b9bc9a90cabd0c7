// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoderlink.h"

#include "encoderprotocol.h"
#include "serialport.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include <fcntl.h>
#include <poll.h>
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

struct EncoderLink::PendingReply {
    PendingReply(std::chrono::milliseconds lineLimit, std::function<void(const QByteArray &)> done)
        : collector(lineLimit, Clock::now()), done(std::move(done))
    {
    }
    ~PendingReply()
    {
        // Either may be the sender of the signal that ends the reply: they go once it has returned.
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        if (deadline) {
            deadline->stop();
            deadline->deleteLater();
        }
    }
    PendingReply(const PendingReply &) = delete;
    PendingReply &operator=(const PendingReply &) = delete;

    ReplyCollector collector;
    std::function<void(const QByteArray &)> done;
    QSocketNotifier *notifier = nullptr;
    QTimer *deadline = nullptr;
};

EncoderLink::EncoderLink() = default;

EncoderLink::~EncoderLink()
{
    close();
}

EncoderLink::OpenResult EncoderLink::open(const QByteArray &path)
{
    close();
    m_gone = false;
    m_fd = openPortAboveZero(path);
    if (m_fd > 0)
        return OpenResult::Opened;
    const bool inUse = errno == EBUSY;
    m_fd = 0;
    return inUse ? OpenResult::InUse : OpenResult::Failed;
}

void EncoderLink::close()
{
    m_pending.reset();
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
    const bool written = writeFrame(m_fd, buildFrame(command, argument));
    if (!written && m_fd > 0 && isPortGoneError(errno))
        m_gone = true;
    return written;
}

void EncoderLink::startReply(std::function<void(const QByteArray &)> done, std::chrono::milliseconds lineLimit)
{
    m_pending = std::make_unique<PendingReply>(lineLimit, std::move(done));
    m_pending->deadline = new QTimer;
    m_pending->deadline->setSingleShot(true);
    m_pending->deadline->setTimerType(Qt::PreciseTimer);
    if (m_fd <= 0) {
        // Nothing can come: the answer is empty, as the waiting reader's, but still from the event loop.
        m_pending->collector.portGone();
        QObject::connect(m_pending->deadline, &QTimer::timeout, [this] { complete(); });
        m_pending->deadline->start(0);
        return;
    }
    m_pending->notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    QObject::connect(m_pending->notifier, &QSocketNotifier::activated, [this] { collect(); });
    QObject::connect(m_pending->deadline, &QTimer::timeout, [this] { collect(); });
    // The reply is always collected from the event loop, never before this returns, so that the caller's
    // next steps come first whatever the encoder's speed.
    m_pending->deadline->start(int(lineLimit.count()));
}

void EncoderLink::collect()
{
    if (!m_pending)
        return;
    ReplyCollector &collector = m_pending->collector;
    if (!readAvailable(m_fd, collector))
        m_gone = true;
    if (!collector.done()) {
        // A hung-up port reads as empty, not as an error, and keeps the notifier firing: ask the port itself.
        pollfd port{m_fd, POLLIN, 0};
        if (::poll(&port, 1, 0) > 0 && (port.revents & (POLLHUP | POLLERR | POLLNVAL)))
            collector.portGone();
    }
    collector.tick(Clock::now());
    if (collector.done()) {
        complete();
        return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(collector.deadline() - Clock::now());
    m_pending->deadline->start(int(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
}

void EncoderLink::complete()
{
    if (!m_pending)
        return;
    if (m_pending->collector.gone() && m_fd > 0)
        m_gone = true;
    // The callback may start the next exchange: the finished one is gone first.
    const std::unique_ptr<PendingReply> finished = std::move(m_pending);
    if (finished->notifier)
        finished->notifier->setEnabled(false);
    finished->done(finished->collector.reply());
}
