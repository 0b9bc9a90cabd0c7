// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelrecord.h"

#include "channelfile.h"

#include <QCoreApplication>
#include <QIODevice>

#include <algorithm>

namespace {

// Only the ASCII digits count, and an empty text fails, so a caller that also bounds the length
// can use toInt() without checking it.
bool allDigits(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Pads but does not cut: 7 becomes "007", while 1000 would stay four characters long.
QByteArray threeDigits(int channel)
{
    return QByteArray::number(channel).rightJustified(3, '0');
}

ChannelFileTable tableRefused(int line, const QString &reason)
{
    ChannelFileTable table;
    table.errorLine = line;
    table.error = reason;
    return table;
}

} // namespace

ChannelRecordReading readChannelRecord(const QByteArray &record, int channel)
{
    // Tested first, so a bracket anywhere wins over the channel number and the separator: "012,["
    // is Empty, not Other.
    if (record.contains('['))
        return {ChannelRecordKind::Empty};
    // Boards differ in the separator; the digits may carry leading zeros, and nine of them still fit an int32_t.
    constexpr qsizetype kMaxDigits = 9;
    constexpr qsizetype kDigitsFrom = 4;
    // sliced() needs a start within the text, so a record shorter than four characters gives an
    // empty view here and is turned down below.
    const QByteArrayView digits = QByteArrayView(record).sliced(std::min<qsizetype>(kDigitsFrom, record.size()));
    const bool separator = record.size() > 3 && (record[3] == ',' || record[3] == ' ' || record[3] == ':');
    // For channel 12, "012,07100000" passes with the digits "07100000" and reads as 7100000 Hz;
    // the same record asked for as channel 13 is Other.
    if (record.size() <= kDigitsFrom || !record.startsWith(threeDigits(channel)) || !separator ||
        digits.size() > kMaxDigits || !allDigits(digits))
        return {ChannelRecordKind::Other};
    return {ChannelRecordKind::Frequency, int32_t(digits.toInt())};
}

QByteArray frequencyRecord(int channel, int32_t hz)
{
    // Eight digits are the least, not the most: 7100000 becomes "07100000", and a nine-digit
    // frequency keeps all nine, which readChannelRecord still accepts.
    return threeDigits(channel) + ',' + QByteArray::number(hz).rightJustified(8, '0');
}

ChannelFileTable readChannelFileTable(QIODevice &device)
{
    const qint64 start = device.pos();
    const ChannelFileCheck check = checkChannelFile(device);
    switch (check.fault) {
    case ChannelFileFault::None:
        break;
    case ChannelFileFault::TooLarge:
        return tableRefused(0, QCoreApplication::translate("ChannelRecord", "it is larger than %1 MiB")
                                   .arg(kMaxChannelFileSize / (1024 * 1024)));
    case ChannelFileFault::LineTooLong:
        return tableRefused(
            check.line,
            QCoreApplication::translate("ChannelRecord", "longer than %1 bytes").arg(kMaxChannelLineLength));
    case ChannelFileFault::ControlByte:
        return tableRefused(check.line, QCoreApplication::translate("ChannelRecord", "a control byte"));
    case ChannelFileFault::NotRegularFile:
    case ChannelFileFault::Unreadable:
        return tableRefused(0, QCoreApplication::translate("ChannelRecord", "it cannot be read"));
    }
    // The check has read from the device, so the second pass must go back to where the first
    // began.
    if (!device.seek(start))
        return tableRefused(0, QCoreApplication::translate("ChannelRecord", "it cannot be read"));
    ChannelLineReader reader(device, kMaxChannelLineLength);
    ChannelFileTable table;
    QMap<int, int> lineOfChannel;
    QByteArray line;
    // Empty lines are counted too, so the number in an error matches the line in the file.
    for (int number = 1; reader.readLine(line); ++number) {
        if (line.isEmpty())
            continue;
        const QByteArray label = channelLabel(line);
        if (label.size() != 3 || !allDigits(label))
            return tableRefused(
                number, QCoreApplication::translate("ChannelRecord", "\"%1\" is not a channel number from 000 to 999")
                            .arg(QString::fromLatin1(label)));
        const int channel = label.toInt();
        if (lineOfChannel.contains(channel))
            return tableRefused(
                number, QCoreApplication::translate("ChannelRecord", "channel %1 is given twice, first on line %2")
                            .arg(QString::fromLatin1(label))
                            .arg(lineOfChannel.value(channel)));
        lineOfChannel.insert(channel, number);
        table.records.insert(channel, line);
    }
    // The loop also ends when reading fails; without this test a table cut short would pass as
    // complete.
    if (reader.hasError())
        return tableRefused(0, QCoreApplication::translate("ChannelRecord", "it cannot be read"));
    return table;
}
