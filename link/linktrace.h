// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

// What happened on the encoder link: a port opened or closed, its device hung up, a frame written (or not),
// a reply line ended by its line feed or by its time limit.
enum class LinkEventKind : quint8 {
    // The port was opened; the bytes are its path.
    Open,
    // The program closed the port.
    Close,
    // A command frame went out whole; the bytes are the frame with its CR.
    Sent,
    // A command frame could not be written whole.
    NotSent,
    // A reply line ended by its line feed; the bytes are the line as it came, CR and LF included.
    Reply,
    // A reply line ended by its time limit; the bytes are what came of it before.
    TimeOut,
    // The port's device went away (unplugged); the bytes are what came of the line being read.
    HangUp,
};

// One event as it is kept: when (milliseconds since the trace began), what, and the bytes as they were.
struct LinkEvent {
    qint64 ms = 0;
    LinkEventKind kind = LinkEventKind::Sent;
    QByteArray bytes;

    friend bool operator==(const LinkEvent &, const LinkEvent &) = default;
};

// The word that names the kind in a trace line: "open", "close", "sent", "not-sent", "reply", "time-out",
// "hang-up".
QByteArrayView linkEventKindName(LinkEventKind kind);
std::optional<LinkEventKind> linkEventKindFromName(QByteArrayView name);

// The bytes as a trace line shows them: printable ASCII as it is, CR, LF and tab as \r \n \t, the quote and
// the backslash as \" and \\, every other byte as \xNN (two lower-case hex digits).
QByteArray escapeLinkBytes(QByteArrayView bytes);
// The reverse; nothing for a text that escapeLinkBytes cannot have made: a bare quote, a byte outside
// printable ASCII, an unknown or unfinished escape. (\xNN is read for any byte, also one the writer writes
// as itself.)
std::optional<QByteArray> unescapeLinkBytes(QByteArrayView text);

// One line of a trace file, without its line feed: the milliseconds right-aligned in eight columns, the
// kind's name padded to nine, and the bytes escaped between double quotes:
//     1502 sent     "S\r"
QByteArray formatLinkEvent(const LinkEvent &event);
// The reverse, for a line of a saved trace (its line feed, if any, is left out first); nothing for a line
// that is not an event (a comment beginning with '#', a blank line) or that is malformed.
std::optional<LinkEvent> parseLinkEvent(QByteArrayView line);
// Every event line of a saved trace's text, in order. Comments and blank lines are passed over; a line
// that is neither and cannot be read sets *badLine to its number (from 1) and ends the reading.
std::vector<LinkEvent> parseLinkTrace(QByteArrayView text, int *badLine = nullptr);

// The last events of the encoder link, kept in memory for a bug report: a ring of at most capacity events,
// the oldest dropped first. Nothing is written anywhere unless the text is asked for. The time is a steady
// clock's, counted from the trace's start, so that a change of the system's date moves nothing. The ring's
// memory is taken whole when the trace is made (64 bytes an event, 640 KB for 10,000) and recording an
// event allocates nothing unless its bytes are longer than a status line: the program's size stays the same
// however long it runs.
class LinkTrace {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kCapacity = 10000;

    explicit LinkTrace(int capacity = kCapacity);

    void record(LinkEventKind kind, QByteArrayView bytes, Clock::time_point at = Clock::now());
    // The same at a given time since the start, for tests.
    void recordAt(qint64 ms, LinkEventKind kind, QByteArrayView bytes);

    int capacity() const { return m_capacity; }
    int size() const { return m_size; }
    // Events recorded since the start, kept or dropped.
    qint64 recorded() const { return m_recorded; }
    // The events kept, the oldest first.
    std::vector<LinkEvent> events() const;
    // Milliseconds since the trace began, on its clock.
    qint64 msSinceStart(Clock::time_point at = Clock::now()) const;

    // The text of a trace file: a few comment lines (the program's version, when the trace began by the
    // wall clock, how many events were dropped), then one formatted line per event, each ended by a line
    // feed.
    QByteArray text() const;

    // The bytes an event keeps in its slot; longer ones are kept aside.
    static constexpr int kInlineBytes = 53;

private:
    struct Slot {
        qint64 ms;
        quint16 size;
        LinkEventKind kind;
        char bytes[kInlineBytes];
    };
    static_assert(sizeof(Slot) == 64);
    LinkEvent eventAt(size_t slot) const;

    int m_capacity;
    Clock::time_point m_start;
    QDateTime m_startedAt;
    // The ring: m_next is the slot the next event takes, which holds the oldest event once the ring is full.
    std::vector<Slot> m_slots;
    // The bytes of the events longer than kInlineBytes, by slot.
    QHash<size_t, QByteArray> m_longBytes;
    size_t m_next = 0;
    int m_size = 0;
    qint64 m_recorded = 0;
};
