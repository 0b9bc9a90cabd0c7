// SPDX-License-Identifier: GPL-3.0-or-later
// The channel-line reduction of the backup, and the way back: a line written to the channel file and read
// by the restore's line reader is the same line again. The channel table's reading of the record: a frequency
// only in the layouts it takes, and the record the table writes reads as the same frequency.
#include "channelfile.h"
#include "channelrecord.h"
#include "encoderrequests.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray line = reduceChannelReply(reply);

    // The rule spelled out over positions: the character before the first "[" (when "[" is not first) is
    // removed, then the first four characters.
    const qsizetype bracket = reply.indexOf('[');
    QByteArray expected = reply;
    if (bracket > 0)
        expected = reply.left(bracket - 1) + reply.mid(bracket);
    expected = expected.size() > 4 ? expected.mid(4) : QByteArray();
    if (line != expected)
        std::abort();
    if (channelLabel(line) != line.left(3))
        std::abort();

    bool numbered = false;
    const int named = line.left(3).toInt(&numbered);
    const int channel = numbered && line.size() >= 3 && named >= 0 && named <= 999 ? named : 12;
    const ChannelRecordReading reading = readChannelRecord(line, channel);
    if (reading.kind == ChannelRecordKind::Empty && !line.contains('['))
        std::abort();
    if (reading.kind == ChannelRecordKind::Frequency) {
        const QByteArray digits = line.mid(4);
        if (line.contains('[') || digits.isEmpty() || digits.size() > 9 || QByteArray(",: ").indexOf(line[3]) < 0 ||
            reading.hz < 0 || reading.hz > kMaxRecordHz || digits.toLongLong() != reading.hz ||
            line.left(3) != QByteArray::number(channel).rightJustified(3, '0'))
            std::abort();
        const ChannelRecordReading again = readChannelRecord(frequencyRecord(channel, reading.hz), channel);
        if (again.kind != ChannelRecordKind::Frequency || again.hz != reading.hz)
            std::abort();
    }

    // A reply never holds a line feed (it ends the reply's line); a carriage return inside it would make two
    // lines of the file, which the encoder's records never contain.
    if (reply.contains('\r') || reply.contains('\n'))
        return 0;
    QByteArray file = line + '\n';
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    ChannelLineReader reader(buffer);
    QByteArray back;
    if (!reader.readLine(back) || back != line)
        std::abort();
    if (isEmptyChannelLine(back) != (line.isEmpty() || line.contains('[')))
        std::abort();
    if (reader.readLine(back) || reader.hasError())
        std::abort();
    return 0;
}
