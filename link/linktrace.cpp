// SPDX-License-Identifier: GPL-3.0-or-later
#include "linktrace.h"

#include "programversion.h"

#include <QByteArrayList>

#include <algorithm>

namespace {

// Keeps recent link events in a fixed ring and converts them to and from the text of a trace file.
// On the way out, LinkTrace::text walks the ring from the oldest event and formats each as time,
// kind and escaped bytes. On the way in, parseLinkTrace splits the text into lines and
// parseLinkEvent undoes the formatting. Both directions share one table of kind names, and the
// escaping keeps quotes, line feeds and bytes outside printable ASCII from breaking a line.
struct KindName {
    LinkEventKind kind;
    QByteArrayView name;
};
// Writer and reader both search this table, so a new kind needs a row here. A name must hold no
// blank or quote, since parseLinkEvent ends the name at either, and more than eight characters
// would push the quoted bytes out of their column.
constexpr KindName kKindNames[] = {
    {LinkEventKind::Open, "open"},        {LinkEventKind::Close, "close"}, {LinkEventKind::Sent, "sent"},
    {LinkEventKind::NotSent, "not-sent"}, {LinkEventKind::Reply, "reply"}, {LinkEventKind::TimeOut, "time-out"},
    {LinkEventKind::HangUp, "hang-up"},
};

// The columns of a line: the milliseconds right-aligned in these, then a blank, then the kind's name padded
// to the longest name and one blank more.
constexpr int kMsWidth = 8;
constexpr int kKindWidth = 9;

constexpr char kHexDigits[] = "0123456789abcdef";

// Takes upper-case digits too, though escapeLinkBytes writes lower-case ones; -1 marks anything
// else.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

QByteArrayView linkEventKindName(LinkEventKind kind)
{
    for (const KindName &row : kKindNames)
        if (row.kind == kind)
            return row.name;
    // A kind without a row is still written, but linkEventKindFromName does not know "?", so such
    // a line is not read back.
    return "?";
}

std::optional<LinkEventKind> linkEventKindFromName(QByteArrayView name)
{
    for (const KindName &row : kKindNames)
        if (row.name == name)
            return row.kind;
    return std::nullopt;
}

QByteArray escapeLinkBytes(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Plain char may be signed: the range test and the shift below need 0 to 255, or a byte
        // such as 0xb5 would be negative and index outside kHexDigits.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (byte >= 0x20 && byte < 0x7f) {
                out += c;
            } else {
                out += "\\x";
                // High half first: 0xb5 gives 11 and 5, written as \xb5.
                out += kHexDigits[byte >> 4];
                out += kHexDigits[byte & 0x0f];
            }
        }
    }
    return out;
}

std::optional<QByteArray> unescapeLinkBytes(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        // This sees only characters outside an escape, because the one after a backslash is
        // consumed further down. A quote is therefore refused when bare and accepted as \".
        if (c == '"' || byte < 0x20 || byte >= 0x7f)
            return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps onto the character after the backslash; a text that ends in a lone backslash stops
        // here.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x': {
            // i stands on the x, which counts as one of the three characters needed. In "\x4" only
            // two are left, so the escape is unfinished.
            if (text.size() - i < 3)
                return std::nullopt;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out += char(high * 16 + low);
            // Leaves i on the second digit; the loop's own step moves past it.
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

QByteArray formatLinkEvent(const LinkEvent &event)
{
    const QByteArray ms = QByteArray::number(event.ms);
    // 1502 gets four blanks in front. Nine digits or more get none and shift the rest of the line,
    // which still reads back, since the parser goes by blanks and not by columns.
    QByteArray line = QByteArray(std::max<qsizetype>(0, kMsWidth - ms.size()), ' ') + ms + ' ';
    const QByteArrayView name = linkEventKindName(event.kind);
    line += name;
    line += QByteArray(std::max<qsizetype>(1, kKindWidth - name.size()), ' ');
    return line + '"' + escapeLinkBytes(event.bytes) + '"';
}

std::optional<LinkEvent> parseLinkEvent(QByteArrayView line)
{
    // The line feed goes before the carriage return, so that both are dropped from a line ending
    // in CR LF. A carriage return among the event's bytes is the two characters \r here and is not
    // touched.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    qsizetype at = 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    const qsizetype msBegin = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9')
        ++at;
    // At most 18 digits, which a qint64 always holds.
    if (at == msBegin || at - msBegin > 18 || at == line.size() || !isBlank(line[at]))
        return std::nullopt;
    LinkEvent event;
    event.ms = line.sliced(msBegin, at - msBegin).toLongLong();
    while (at < line.size() && isBlank(line[at]))
        ++at;
    const qsizetype kindBegin = at;
    while (at < line.size() && !isBlank(line[at]) && line[at] != '"')
        ++at;
    const std::optional<LinkEventKind> kind = linkEventKindFromName(line.sliced(kindBegin, at - kindBegin));
    if (!kind)
        return std::nullopt;
    event.kind = *kind;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    // The bytes, between the first quote and the line's last character, which must be the closing quote.
    if (at == line.size() || line[at] != '"' || line.size() - at < 2 || !line.endsWith('"'))
        return std::nullopt;
    // The slice leaves out both outer quotes. If the last quote was itself escaped, as in "S\",
    // the slice ends in a lone backslash and is refused as an unfinished escape.
    std::optional<QByteArray> bytes = unescapeLinkBytes(line.sliced(at + 1, line.size() - at - 2));
    if (!bytes)
        return std::nullopt;
    event.bytes = std::move(*bytes);
    return event;
}

std::vector<LinkEvent> parseLinkTrace(QByteArrayView text, int *badLine)
{
    std::vector<LinkEvent> events;
    if (badLine)
        *badLine = 0;
    int number = 0;
    qsizetype begin = 0;
    while (begin < text.size()) {
        qsizetype end = text.indexOf('\n', begin);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(begin, end - begin);
        // Steps over the line feed. After a final one begin equals the size and the loop ends, so
        // no empty last line is counted.
        begin = end + 1;
        // Counted before comments and blank lines are skipped, so that badLine matches the line
        // number an editor shows.
        ++number;
        const QByteArrayView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        std::optional<LinkEvent> event = parseLinkEvent(line);
        if (!event) {
            if (badLine)
                *badLine = number;
            // The events read before the bad line are still returned; a caller that needs the
            // whole trace must look at badLine.
            break;
        }
        events.push_back(std::move(*event));
    }
    return events;
}

// At least one slot is kept, because recordAt takes a remainder by the number of slots. m_capacity
// must stay declared before m_slots, which is sized from it. The two clocks are read together: the
// steady one for event times, the wall clock for the file's heading.
LinkTrace::LinkTrace(int capacity)
    : m_capacity(std::max(capacity, 1)), m_start(Clock::now()), m_startedAt(QDateTime::currentDateTime()),
      m_slots(size_t(m_capacity), Slot{})
{
}

qint64 LinkTrace::msSinceStart(Clock::time_point at) const
{
    // Fractions are cut off: 1502.9 ms is recorded as 1502.
    return std::chrono::duration_cast<std::chrono::milliseconds>(at - m_start).count();
}

void LinkTrace::record(LinkEventKind kind, QByteArrayView bytes, Clock::time_point at)
{
    recordAt(msSinceStart(at), kind, bytes);
}

void LinkTrace::recordAt(qint64 ms, LinkEventKind kind, QByteArrayView bytes)
{
    ++m_recorded;
    Slot &slot = m_slots[m_next];
    slot.ms = ms;
    slot.kind = kind;
    if (bytes.size() <= kInlineBytes) {
        slot.size = quint16(bytes.size());
        std::copy(bytes.begin(), bytes.end(), slot.bytes);
        // The slot may have held a long event before; its entry must go, or eventAt would return
        // those old bytes for this event. Up to 53 bytes stay in the slot, 54 go to m_longBytes.
        m_longBytes.remove(m_next);
    } else {
        slot.size = 0;
        // Replaces whatever an earlier long event left under this slot.
        m_longBytes.insert(m_next, bytes.toByteArray());
    }
    m_next = (m_next + 1) % m_slots.size();
    m_size = std::min(m_size + 1, m_capacity);
}

LinkEvent LinkTrace::eventAt(size_t index) const
{
    const Slot &slot = m_slots[index];
    // The hash decides, not the slot's size, which is 0 for a long event and for an empty one
    // alike.
    const auto longBytes = m_longBytes.constFind(index);
    return {slot.ms, slot.kind, longBytes != m_longBytes.cend() ? *longBytes : QByteArray(slot.bytes, slot.size)};
}

std::vector<LinkEvent> LinkTrace::events() const
{
    std::vector<LinkEvent> ordered;
    ordered.reserve(size_t(m_size));
    // The oldest is at m_next once the ring is full, else at the first slot.
    const size_t first = m_size == m_capacity ? m_next : 0;
    // With three slots and four events recorded, the fourth sits in slot 0 and m_next is 1, so
    // slots 1, 2 and 0 are read: events 2, 3 and 4.
    for (int i = 0; i < m_size; ++i)
        ordered.push_back(eventAt((first + size_t(i)) % m_slots.size()));
    return ordered;
}

QByteArray LinkTrace::text() const
{
    // After 10,250 events in a ring of 10,000, this is 250.
    const qint64 dropped = m_recorded - m_size;
    QByteArray out = "# KV284Control " + QByteArray(kProgramVersion) + ": trace of the encoder link, the last " +
                     QByteArray::number(m_capacity) + " events at most\n";
    // The wall clock with its offset from UTC, so that the times can be set beside a log of another machine.
    const QDateTime began = m_startedAt.toOffsetFromUtc(m_startedAt.offsetFromUtc());
    out += "# began " + began.toString(Qt::ISODate).toLatin1() + ", saved " + QByteArray::number(msSinceStart()) +
           " ms later; " + QByteArray::number(m_size) + " events here, " + QByteArray::number(dropped) +
           " earlier ones dropped\n";
    // The heading lines start with '#', which makes parseLinkTrace pass over them; a line added
    // here needs it too, or reading would stop there.
    out += "# ms since the trace began, then open, close, sent, not-sent, reply, time-out or hang-up, then the\n"
           "# bytes in quotes: \\r CR, \\n LF, \\t tab, \\\" quote, \\\\ backslash, \\xNN any other byte\n";
    for (const LinkEvent &event : events())
        out += formatLinkEvent(event) + '\n';
    return out;
}
