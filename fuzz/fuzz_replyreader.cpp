// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder's reply lines as the reader gets them from the port, here a pipe holding the whole input:
// the reply is the first line when the second is exactly "OK", and the bytes after the second line feed
// stay queued. The first byte chooses whether the other end then hangs up or stays silent.
#include "blockingreply.h"
#include "encoderprotocol.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// Tiny, so that an input without two line feeds costs little; the reader's logic does not depend on it.
constexpr std::chrono::milliseconds LineLimit{2};

QByteArray trimmed(QByteArray line)
{
    while (!line.isEmpty() && (line.front() == '\r' || line.front() == '\n'))
        line.remove(0, 1);
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n'))
        line.chop(1);
    return line;
}

QByteArray drain(int fd)
{
    QByteArray rest;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        rest.append(buffer, got);
    return rest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 60000)
        return 0;
    const bool hangUp = data[0] & 1;
    const QByteArray wire(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    int ends[2];
    // Non-blocking, as the port is: a read there never waits.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        std::abort();
    // A pipe takes 64 KiB without a reader: one write puts everything in place.
    if (!wire.isEmpty() && ::write(ends[1], wire.constData(), size_t(wire.size())) != wire.size())
        std::abort();
    if (hangUp) {
        ::close(ends[1]);
        ends[1] = -1;
    }

    const auto start = Clock::now();
    const QByteArray reply = readReply(ends[0], LineLimit);
    const auto elapsed = Clock::now() - start;
    const QByteArray rest = drain(ends[0]);

    const qsizetype first = wire.indexOf('\n');
    const qsizetype second = first < 0 ? -1 : wire.indexOf('\n', first + 1);
    // Within the limit no line can have ended by time: both ended on their line feeds, and the result is
    // exact. Otherwise the machine was slow or a line feed was missing, and only the shape is certain.
    if (second >= 0 && elapsed < LineLimit) {
        const QByteArray line = trimmed(wire.left(first));
        const QByteArray ok = trimmed(wire.mid(first + 1, second - first));
        if (reply != (ok == "OK" ? line : QByteArray()))
            std::abort();
        if (rest != wire.mid(second + 1))
            std::abort();
    }
    if (!wire.endsWith(rest))
        std::abort();
    if (reply.contains('\n') || reply.startsWith('\r') || reply.endsWith('\r'))
        std::abort();
    if (!reply.isEmpty() && !wire.contains(reply))
        std::abort();

    ::close(ends[0]);
    if (ends[1] >= 0)
        ::close(ends[1]);
    return 0;
}
