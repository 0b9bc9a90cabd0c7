// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <chrono>

struct RadioState;

// The program's side of an encoder exchange: one command frame out, two reply lines in, the status fields
// into the radio state. EncoderLink and EncoderSession wrap these.

// The command text, then the argument text, then one carriage return.
QByteArray buildFrame(const QByteArray &command, const QByteArray &argument);

// Writes the whole frame with one write. True only when every byte went out. A descriptor of 0 or below
// means that no port is open: nothing is written (descriptor 0 is the program's standard input).
bool writeFrame(int fd, const QByteArray &frame);

// The errors of a read or write on a port whose device has gone (unplugged).
bool isPortGoneError(int error);

using Clock = std::chrono::steady_clock;

// The encoder's two reply lines as they come, a byte at a time, each line ended by a line feed and limited to
// lineLimit from its own start. The reply is the first line when the second is exactly "OK", else an empty
// text; carriage returns and line feeds at both ends of a line are not part of it. A port whose device is gone
// (a hang-up, EIO, ENXIO, ENODEV) ends the reply at once.
class ReplyCollector {
public:
    ReplyCollector(std::chrono::milliseconds lineLimit, Clock::time_point now);
    void take(char byte, Clock::time_point now);
    // A byte that was already waiting on the port when the reading began: its line's limit does not end the
    // line there, for the time was the program's, not the encoder's.
    void takeWaiting(char byte, Clock::time_point now);
    // The time has moved on: a line past its limit ends.
    void tick(Clock::time_point now);
    void portGone();
    bool done() const { return m_line >= 2; }
    bool gone() const { return m_gone; }
    // When the line being read runs out of time.
    Clock::time_point deadline() const { return m_deadline; }
    // The first line when the second is "OK", else empty.
    QByteArray reply() const;

    // The lines that have ended so far, by a line feed or by their limit (not by a port that went away): 0,
    // 1 or 2. Each line as it came, CR and LF included, and when it ended.
    int linesEnded() const { return m_linesEnded; }
    const QByteArray &line(int index) const { return m_lines[index]; }
    Clock::time_point lineEndedAt(int index) const { return m_endedAt[index]; }
    // The bytes of the line under way, when the port went away while it was read.
    QByteArray unfinishedLine() const { return m_linesEnded < 2 ? m_lines[m_linesEnded] : QByteArray(); }

private:
    void append(char byte, Clock::time_point now, bool limitReached);
    void endLine(Clock::time_point now);

    std::chrono::milliseconds m_lineLimit;
    Clock::time_point m_deadline;
    QByteArray m_lines[2];
    Clock::time_point m_endedAt[2];
    int m_line = 0;
    int m_linesEnded = 0;
    bool m_gone = false;
};

// Reads what the port holds now into the collector, a byte at a time, up to the end of the reply. False
// when the port's device is gone.
bool readAvailable(int fd, ReplyCollector &collector);
// The operator's text for a numeric status field that is not a decimal integer: "\"7100000M\" is an invalid
// integer".
QString invalidIntegerText(const QByteArray &field);

// The fields of a status reply that a parse copied into the state.
enum class StatusField : unsigned {
    MemoryMode = 0x001,
    VfoFrequency = 0x002,
    MemoryNumber = 0x004,
    MemoryFrequency = 0x008,
    ZeroSuppression = 0x010,
    UsaFormat = 0x020,
    BlinkingCursor = 0x040,
    LcdBacklight = 0x080,
    Step = 0x100,
};
Q_DECLARE_FLAGS(StatusFields, StatusField)
Q_DECLARE_OPERATORS_FOR_FLAGS(StatusFields)

// What a status parse copied, and where it stopped.
struct StatusParse {
    StatusFields applied;
    // The operator's text for the first numeric field that is not a decimal integer; empty when every field
    // present was read.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Copies the fields of a status reply into the state in the order S, F, M, ":", Z, U, B, L, P. Each tag is
// found at its first occurrence; a numeric field inside the line has its full width and is cut short only
// by the end of the line. The parse stops at the first numeric field that is not a decimal integer, with the
// fields before it applied and the rest untouched. An empty reply changes nothing.
StatusParse parseStatusReply(const QByteArray &reply, RadioState &state);
