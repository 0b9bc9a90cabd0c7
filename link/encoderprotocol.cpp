// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoderprotocol.h"

#include "radiostate.h"
#include "serialport.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <poll.h>
#include <thread>

using Clock = std::chrono::steady_clock;

QByteArray buildFrame(const QByteArray &command, const QByteArray &argument)
{
    return command + argument + '\r';
}

bool writeFrame(int fd, const QByteArray &frame)
{
    if (fd <= 0)
        return false;
    return writePort(fd, frame.constData(), size_t(frame.size())) == frame.size();
}

namespace {

// Sleeps in poll() until the port reports something or the deadline passes; true when it reported
// anything (a byte, a hang-up, an error).
bool waitForPort(int fd, Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd port{fd, POLLIN, 0};
    return ::poll(&port, 1, int(std::clamp<decltype(left)>(left, 0, INT32_MAX))) > 0;
}

QByteArray trimLineEnds(const QByteArray &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && (line[begin] == '\r' || line[begin] == '\n'))
        ++begin;
    while (end > begin && (line[end - 1] == '\r' || line[end - 1] == '\n'))
        --end;
    return line.mid(begin, end - begin);
}

QByteArray readLine(int fd, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    QByteArray line;
    bool portSaidReady = false;
    for (;;) {
        char byte;
        if (readPort(fd, &byte, 1) > 0) {
            line.append(byte);
            if (byte == '\n')
                break;
        } else if (portSaidReady) {
            // poll() reported the port, yet no byte came: the other end hung up or the descriptor is bad,
            // and every further read would fail at once. Sleep the rest of the limit instead of spinning.
            std::this_thread::sleep_until(deadline);
            break;
        }
        if (Clock::now() >= deadline)
            break;
        portSaidReady = waitForPort(fd, deadline);
    }
    return trimLineEnds(line);
}

} // namespace

QByteArray readReply(int fd, std::chrono::milliseconds lineLimit)
{
    if (fd <= 0)
        return {};
    const QByteArray first = readLine(fd, lineLimit);
    const QByteArray second = readLine(fd, lineLimit);
    return second == "OK" ? first : QByteArray();
}

void pauseFor(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_until(Clock::now() + duration);
}

// The message travels as a C string: a NUL byte from the line is shown as "\0" instead of ending it.
ConversionError::ConversionError(const QByteArray &text)
    : std::runtime_error(('"' + QByteArray(text).replace('\0', "\\0") + "\" is an invalid integer").toStdString())
{
}

namespace {

// A decimal integer: an optional minus sign and digits, nothing else, within 32 bits.
int32_t toInteger(const QByteArray &text)
{
    const char *begin = text.constData();
    const char *end = begin + text.size();
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end)
        throw ConversionError(text);
    return value;
}

// The character after the tag, or NUL when the tag ends the line.
char after(const QByteArray &reply, qsizetype tag)
{
    return tag + 1 < reply.size() ? reply[tag + 1] : '\0';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A numeric field: exactly width characters after the tag, fewer only where the line ends.
int32_t field(const QByteArray &reply, qsizetype tag, qsizetype width)
{
    return toInteger(reply.mid(tag + 1, width));
}

} // namespace

void parseStatusReply(const QByteArray &reply, RadioState &state, StatusFields *applied)
{
    StatusFields unused;
    StatusFields &done = applied ? *applied : unused;
    done = {};
    qsizetype tag = reply.indexOf('S');
    if (tag >= 0) {
        state.memoryMode = after(reply, tag) == '1' ? 1 : 0;
        done |= StatusField::MemoryMode;
    }
    tag = reply.indexOf('F');
    if (tag >= 0 && isDigit(after(reply, tag))) {
        state.vfoFrequency = field(reply, tag, 8);
        done |= StatusField::VfoFrequency;
    }
    tag = reply.indexOf('M');
    if (tag >= 0) {
        state.memoryNumber = field(reply, tag, 3);
        done |= StatusField::MemoryNumber;
        // The channel's frequency belongs to the channel field; an empty channel shows no digits.
        tag = reply.indexOf(':');
        if (tag >= 0) {
            state.memoryFrequency = isDigit(after(reply, tag)) ? field(reply, tag, 8) : -1;
            done |= StatusField::MemoryFrequency;
        }
    }
    const auto flag = [&](char name, bool &value, StatusField which) {
        const qsizetype at = reply.indexOf(name);
        if (at >= 0) {
            value = after(reply, at) == '1';
            done |= which;
        }
    };
    flag('Z', state.encoderZeroSuppression, StatusField::ZeroSuppression);
    flag('U', state.encoderUsaFormat, StatusField::UsaFormat);
    flag('B', state.blinkingCursor, StatusField::BlinkingCursor);
    flag('L', state.lcdBacklight, StatusField::LcdBacklight);
    tag = reply.indexOf('P');
    if (tag >= 0) {
        state.encoderStep = field(reply, tag, 8);
        done |= StatusField::Step;
    }
}
