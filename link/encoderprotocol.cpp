// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoderprotocol.h"

#include "radiostate.h"
#include "serialport.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <sys/ioctl.h>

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

bool isPortGoneError(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF;
}

ReplyCollector::ReplyCollector(std::chrono::milliseconds lineLimit, Clock::time_point now)
    : m_lineLimit(lineLimit), m_deadline(now + lineLimit)
{
}

void ReplyCollector::take(char byte, Clock::time_point now)
{
    // A line that keeps receiving bytes without a line feed still ends at its limit.
    append(byte, now, now >= m_deadline);
}

void ReplyCollector::takeWaiting(char byte, Clock::time_point now)
{
    append(byte, now, false);
}

void ReplyCollector::append(char byte, Clock::time_point now, bool limitReached)
{
    if (done())
        return;
    m_lines[m_line].append(byte);
    if (byte == '\n' || limitReached)
        endLine(now);
}

void ReplyCollector::tick(Clock::time_point now)
{
    if (!done() && now >= m_deadline)
        endLine(now);
}

void ReplyCollector::endLine(Clock::time_point now)
{
    m_endedAt[m_line] = now;
    m_linesEnded = ++m_line;
    m_deadline = now + m_lineLimit;
}

void ReplyCollector::portGone()
{
    m_gone = true;
    m_line = 2;
}

namespace {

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

} // namespace

QByteArray ReplyCollector::reply() const
{
    if (m_gone || trimLineEnds(m_lines[1]) != "OK")
        return {};
    return trimLineEnds(m_lines[0]);
}

bool readAvailable(int fd, ReplyCollector &collector)
{
    // The bytes that were already waiting when the reading began: the program, not the encoder, was late for
    // them, so no line limit can end a line among them. The limit applies again to the bytes after them.
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0)
        waiting = 0;
    while (!collector.done()) {
        char byte;
        const ssize_t got = readPort(fd, &byte, 1);
        if (got > 0) {
            if (waiting > 0) {
                --waiting;
                collector.takeWaiting(byte, Clock::now());
            } else {
                collector.take(byte, Clock::now());
            }
            continue;
        }
        if (got < 0 && isPortGoneError(errno)) {
            collector.portGone();
            return false;
        }
        return true;
    }
    return true;
}

// The field's bytes go in as they came, also those that are not UTF-8: only the sentence around them is
// translated. A NUL byte from the line is shown as "\0", so that the box shows the whole field.
QString invalidIntegerText(const QByteArray &field)
{
    const QByteArray sentence = QCoreApplication::translate("StatusReply", "\"%1\" is an invalid integer").toUtf8();
    const qsizetype at = sentence.indexOf("%1");
    const QByteArray shown = QByteArray(field).replace('\0', "\\0");
    if (at < 0)
        return QString::fromUtf8(sentence + ' ' + shown);
    return QString::fromUtf8(sentence.left(at) + shown + sentence.mid(at + 2));
}

namespace {

// The widths of the status reply's numeric fields: frequencies and the step have eight digits, the channel
// number three.
constexpr qsizetype kFrequencyWidth = 8;
constexpr qsizetype kChannelWidth = 3;

// A decimal integer: an optional minus sign and digits, nothing else, within 32 bits.
std::optional<int32_t> toInteger(const QByteArray &text)
{
    const char *begin = text.constData();
    const char *end = begin + text.size();
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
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

// A numeric field: exactly width characters after the tag, fewer only where the line ends. Copied into
// target when it is a decimal integer; otherwise the parse's error names it.
bool readField(const QByteArray &reply, qsizetype tag, qsizetype width, int32_t &target, StatusParse &parse)
{
    const QByteArray text = reply.mid(tag + 1, width);
    const std::optional<int32_t> value = toInteger(text);
    if (!value) {
        parse.error = invalidIntegerText(text);
        return false;
    }
    target = *value;
    return true;
}

} // namespace

StatusParse parseStatusReply(const QByteArray &reply, RadioState &state)
{
    StatusParse parse;
    StatusFields &done = parse.applied;
    qsizetype tag = reply.indexOf('S');
    if (tag >= 0) {
        state.displayMode = after(reply, tag) == '1' ? DisplayMode::Memory : DisplayMode::Vfo;
        done |= StatusField::MemoryMode;
    }
    tag = reply.indexOf('F');
    if (tag >= 0 && isDigit(after(reply, tag))) {
        if (!readField(reply, tag, kFrequencyWidth, state.vfoFrequency, parse))
            return parse;
        done |= StatusField::VfoFrequency;
    }
    tag = reply.indexOf('M');
    if (tag >= 0) {
        if (!readField(reply, tag, kChannelWidth, state.memoryNumber, parse))
            return parse;
        done |= StatusField::MemoryNumber;
        // The channel's frequency belongs to the channel field; an empty channel shows no digits.
        tag = reply.indexOf(':');
        if (tag >= 0) {
            if (!isDigit(after(reply, tag)))
                state.memoryFrequency = -1;
            else if (!readField(reply, tag, kFrequencyWidth, state.memoryFrequency, parse))
                return parse;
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
    flag('B', state.stored.blinkingCursor, StatusField::BlinkingCursor);
    flag('L', state.stored.lcdBacklight, StatusField::LcdBacklight);
    tag = reply.indexOf('P');
    if (tag >= 0) {
        if (!readField(reply, tag, kFrequencyWidth, state.encoderStep, parse))
            return parse;
        done |= StatusField::Step;
    }
    return parse;
}
