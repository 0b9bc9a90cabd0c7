// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "encoderprotocol.h"
#include "linktrace.h"
#include "serialport.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class QSocketNotifier;
class QTimer;

// The serial line to the encoder: owns the port's descriptor and nothing else touches it. One exchange at a
// time: send a frame, then collect the two reply lines as they arrive while the event loop runs. While a
// port is open, one notifier on its descriptor and one timer serve every reply.
class EncoderLink {
public:
    // The open port's notifier and timer are children of owner when one is given (it must outlive the link),
    // so that they belong to its object tree; else they have no parent.
    explicit EncoderLink(QObject *owner = nullptr);
    ~EncoderLink();
    EncoderLink(const EncoderLink &) = delete;
    EncoderLink &operator=(const EncoderLink &) = delete;

    enum class OpenResult { Opened, Failed, InUse };
    // Closes a port still open, then opens path for this program alone (see openPort).
    OpenResult open(const QByteArray &path);
    // Closes the port; a reply being collected is dropped without its callback.
    void close();
    bool isOpen() const { return m_fd > 0; }
    // The descriptor, for tests that look at the line itself; 0 when no port is open.
    int descriptor() const { return m_fd; }
    // A read or write found the port's device gone (unplugged) since the port was opened.
    bool gone() const { return m_gone; }
    // The device node of the port the last successful open() opened, as its descriptor showed it. Kept after
    // close(), so that a caller waiting to open the path again can tell a new device behind it
    // (portDevice(path) != openedDevice()) without opening it; nothing before the first port is opened.
    std::optional<PortDevice> openedDevice() const { return m_openedDevice; }

    // Raw 115200 8N1, both queues discarded.
    void setup();
    // Discards what the encoder sent and nobody has read yet.
    void flushInput();

    // Writes the command frame (command, argument, CR) in one write; false unless every byte went out. With
    // no port open nothing is written.
    bool send(const QByteArray &command, const QByteArray &argument);
    // Collects the reply as its bytes arrive, without waiting: done is called with it from the event loop
    // (never before this returns) once both lines are in, a line's time (lineLimit from its start) is up, or
    // the port is gone. The reply is the first line when the second is "OK", else an empty text.
    void startReply(std::function<void(const QByteArray &reply)> done,
                    std::chrono::milliseconds lineLimit = std::chrono::seconds(1));
    bool replyPending() const { return m_collector.has_value(); }

    // The link's last events (opened, closed, hung up, frames sent, reply lines and their time-outs), kept
    // for the life of the link whatever ports it opens, for a bug report.
    const LinkTrace &trace() const { return m_trace; }

private:
    void watchPort();
    void unwatchPort();
    void collect();
    void complete();
    // The reply lines that ended since the last look go into the trace.
    void traceLines();
    // The port's device is gone: noted once per opening, with what came of the line being read.
    void markGone(const QByteArray &unfinishedLine = {});

    // The receiver of the link's own connections and queued calls: they end with the link.
    QObject m_context;
    QObject *m_owner = nullptr;
    int m_fd = 0;
    bool m_gone = false;
    std::optional<PortDevice> m_openedDevice;
    // The open port's: the notifier is enabled and the timer runs only while a reply is collected.
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
    // The reply being collected, and the callback it ends with.
    std::optional<ReplyCollector> m_collector;
    std::function<void(const QByteArray &reply)> m_done;
    // Counts the replies started, so that a queued answer for a port that was not open ends only its own.
    quint64 m_replyNumber = 0;
    LinkTrace m_trace;
    // The lines of the reply being collected that are in the trace already.
    int m_tracedLines = 0;
};
