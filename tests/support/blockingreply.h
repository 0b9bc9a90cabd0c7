// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The reply reader that waits: the same rules as the program's collector (link/encoderprotocol.h), sleeping in
// poll() until each byte comes. For tests, the simulator's checks, the benchmark and the fuzz target, which
// read a port of their own; the program itself never waits for the encoder.
#include "encoderprotocol.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <climits>
#include <poll.h>
#include <thread>

// Reads into the collector until the reply is complete, its time is up or the port is gone.
inline void waitForReply(int fd, ReplyCollector &collector)
{
    while (!collector.done()) {
        if (!readAvailable(fd, collector))
            break;
        collector.tick(Clock::now());
        if (collector.done())
            break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(collector.deadline() - Clock::now()).count();
        pollfd port{fd, POLLIN, 0};
        const int ready = ::poll(&port, 1, int(std::clamp<decltype(left)>(left, 0, INT_MAX)));
        if (ready > 0 && (port.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            // What the encoder sent before it went still counts; then nothing more can come.
            if (readAvailable(fd, collector) && !collector.done())
                collector.portGone();
            break;
        }
        collector.tick(Clock::now());
    }
}

// A reply as the encoder's two lines give it, and whether the port's device was found gone.
struct ReplyRead {
    QByteArray reply;
    bool portGone = false;
};

// The encoder's two reply lines, each limited to lineLimit from its own start: the first line when the second
// is exactly "OK", else an empty text. Bytes after the second line feed stay queued. A descriptor of 0 or
// below gives an empty reply at once.
inline ReplyRead readReplyFrom(int fd, std::chrono::milliseconds lineLimit = std::chrono::seconds(1))
{
    if (fd <= 0)
        return {};
    ReplyCollector collector(lineLimit, Clock::now());
    waitForReply(fd, collector);
    return {collector.reply(), collector.gone()};
}

inline QByteArray readReply(int fd, std::chrono::milliseconds lineLimit = std::chrono::seconds(1))
{
    return readReplyFrom(fd, lineLimit).reply;
}
