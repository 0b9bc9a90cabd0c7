// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoderlink.h"

#include "encoderprotocol.h"
#include "serialport.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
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

EncoderLink::EncoderLink(QObject *owner) : m_owner(owner) {}

EncoderLink::~EncoderLink()
{
    close();
}

EncoderLink::OpenResult EncoderLink::open(const QByteArray &path)
{
    close();
    m_gone = false;
    m_fd = openPortAboveZero(path);
    if (m_fd > 0) {
        m_openedDevice = openPortDevice(m_fd);
        watchPort();
        m_trace.record(LinkEventKind::Open, path);
        return OpenResult::Opened;
    }
    const bool inUse = errno == EBUSY;
    m_fd = 0;
    return inUse ? OpenResult::InUse : OpenResult::Failed;
}

void EncoderLink::close()
{
    m_collector.reset();
    m_done = nullptr;
    unwatchPort();
    if (m_fd > 0) {
        closePort(m_fd);
        m_trace.record(LinkEventKind::Close, {});
    }
    m_fd = 0;
}

void EncoderLink::watchPort()
{
    // Idle until a reply is collected: a hung-up port would keep an enabled notifier firing.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, m_owner);
    m_notifier->setEnabled(false);
    QObject::connect(m_notifier, &QSocketNotifier::activated, &m_context, [this] { collect(); });
    m_timer = new QTimer(m_owner);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer, &QTimer::timeout, &m_context, [this] { collect(); });
}

void EncoderLink::unwatchPort()
{
    // Either may be the sender of the signal that ends the reply (its callback closing the port): they go
    // once it has returned, and nothing they still emit reaches the link.
    if (m_notifier) {
        QObject::disconnect(m_notifier, &QSocketNotifier::activated, &m_context, nullptr);
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_timer) {
        QObject::disconnect(m_timer, &QTimer::timeout, &m_context, nullptr);
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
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
    const QByteArray frame = buildFrame(command, argument);
    const bool written = writeFrame(m_fd, frame);
    if (m_fd <= 0)
        return written;
    const int error = errno;
    m_trace.record(written ? LinkEventKind::Sent : LinkEventKind::NotSent, frame);
    if (!written && isPortGoneError(error))
        markGone();
    return written;
}

void EncoderLink::startReply(std::function<void(const QByteArray &)> done, std::chrono::milliseconds lineLimit)
{
    m_collector.emplace(lineLimit, Clock::now());
    m_tracedLines = 0;
    m_done = std::move(done);
    const quint64 number = ++m_replyNumber;
    if (m_fd <= 0) {
        // Nothing can come: the answer is empty, as the waiting reader's, but still from the event loop.
        m_collector->portGone();
        QMetaObject::invokeMethod(
            &m_context,
            [this, number] {
                if (m_replyNumber == number)
                    complete();
            },
            Qt::QueuedConnection);
        return;
    }
    // The reply is always collected from the event loop, never before this returns, so that the caller's
    // next steps come first whatever the encoder's speed.
    m_notifier->setEnabled(true);
    m_timer->start(lineLimit);
}

void EncoderLink::collect()
{
    // A signal queued before the last reply ended finds nothing to collect, or reads the next one early.
    if (!m_collector)
        return;
    ReplyCollector &collector = *m_collector;
    // A port whose device is gone ends the collector; complete() notes it.
    readAvailable(m_fd, collector);
    if (!collector.done()) {
        // A hung-up port reads as empty, not as an error, and keeps the notifier firing: ask the port itself.
        pollfd port{m_fd, POLLIN, 0};
        if (::poll(&port, 1, 0) > 0 && (port.revents & (POLLHUP | POLLERR | POLLNVAL)))
            collector.portGone();
    }
    collector.tick(Clock::now());
    traceLines();
    if (collector.done()) {
        complete();
        return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(collector.deadline() - Clock::now());
    m_timer->start(std::max(left, std::chrono::milliseconds(0)));
}

void EncoderLink::complete()
{
    if (!m_collector)
        return;
    traceLines();
    if (m_collector->gone() && m_fd > 0)
        markGone(m_collector->unfinishedLine());
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_timer)
        m_timer->stop();
    // The callback may start the next reply or close the port: the finished one is gone first.
    const QByteArray reply = m_collector->reply();
    const std::function<void(const QByteArray &)> done = std::move(m_done);
    m_collector.reset();
    m_done = nullptr;
    done(reply);
}

void EncoderLink::traceLines()
{
    const ReplyCollector &collector = *m_collector;
    for (; m_tracedLines < collector.linesEnded(); ++m_tracedLines) {
        const QByteArray &line = collector.line(m_tracedLines);
        m_trace.record(line.endsWith('\n') ? LinkEventKind::Reply : LinkEventKind::TimeOut, line,
                       collector.lineEndedAt(m_tracedLines));
    }
}

void EncoderLink::markGone(const QByteArray &unfinishedLine)
{
    if (m_gone)
        return;
    m_gone = true;
    m_trace.record(LinkEventKind::HangUp, unfinishedLine);
}
