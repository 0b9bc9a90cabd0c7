// SPDX-License-Identifier: GPL-3.0-or-later
// The restore file's line reader over any file content, read in pieces of any size so that a line end may
// fall on the border of two reads, with a small line limit and sometimes a read error. The lines must be
// exactly those of the rule: LF, CR and CR LF end a line; a last line without terminator counts.
#include "channelfile.h"

#include <QIODevice>
#include <QList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// A file that hands out at most pieceSize bytes per read and fails at failAt, if set.
class PieceDevice : public QIODevice {
public:
    PieceDevice(QByteArray data, qint64 pieceSize, qint64 failAt)
        : m_data(std::move(data)), m_pieceSize(pieceSize), m_failAt(failAt)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        if (m_failAt >= 0 && m_position >= m_failAt) {
            setErrorString(QStringLiteral("simulated read error"));
            return -1;
        }
        qint64 count = std::min({max, m_pieceSize, qint64(m_data.size()) - m_position});
        if (m_failAt >= 0)
            count = std::min(count, m_failAt - m_position);
        std::copy_n(m_data.constData() + m_position, count, out);
        m_position += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pieceSize;
    qint64 m_failAt;
    qint64 m_position = 0;
};

// The lines by the rule, one byte at a time.
QList<QByteArray> expectedLines(const QByteArray &data)
{
    QList<QByteArray> lines;
    QByteArray line;
    bool open = false;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\n' || c == '\r') {
            lines << line;
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open)
        lines << line;
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    // Three bytes of set-up, the rest is the file.
    const qint64 pieceSize = 1 + data[0] % 16;
    const qsizetype maxLineLength = data[1] < 128 ? 1 + data[1] % 32 : ChannelLineReader::kDefaultMaxLineLength;
    const QByteArray content(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));
    const qint64 failAt = data[2] < 200 ? -1 : data[2] - 200;

    PieceDevice device(content, pieceSize, failAt);
    ChannelLineReader reader(device, maxLineLength);
    QList<QByteArray> got;
    QByteArray line;
    while (reader.readLine(line)) {
        got << line;
        if (got.size() > content.size() + 1)
            std::abort();
    }
    if (reader.readLine(line))
        std::abort();

    const QList<QByteArray> expected = expectedLines(content);
    // A read at or before the end fails, or a line is longer than the limit.
    const bool readFails = failAt >= 0 && failAt <= content.size();
    const bool lineTooLong =
        std::any_of(expected.begin(), expected.end(), [&](const QByteArray &l) { return l.size() > maxLineLength; });
    if (reader.hasError()) {
        // The lines before the error are the rule's lines.
        if (reader.errorString().isEmpty() || !(readFails || lineTooLong) || got.size() > expected.size() ||
            !std::equal(got.begin(), got.end(), expected.begin()))
            std::abort();
        return 0;
    }
    if (readFails || lineTooLong || got != expected)
        std::abort();
    return 0;
}
