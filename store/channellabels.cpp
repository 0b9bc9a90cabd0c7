// SPDX-License-Identifier: GPL-3.0-or-later
#include "channellabels.h"

#include <QCoreApplication>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <optional>

namespace {

// The column of a header, by name without regard to case; -1 for a column it lacks.
int headerColumn(const QStringList &header, const QString &name)
{
    // Blanks around a header name are ignored, and of two columns with the same name the first is
    // taken.
    for (qsizetype i = 0; i < header.size(); ++i)
        if (header[i].trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Keeps a reason short when a field is long: a text of 30 characters is shown as its first 24 and
// three dots, all in quotes.
QString shortQuoted(const QString &text)
{
    constexpr qsizetype kLongest = 24;
    return QLatin1Char('"') + (text.size() > kLongest ? text.left(kLongest) + QStringLiteral("...") : text) +
           QLatin1Char('"');
}

// One to three digits are by themselves 0 to 999, so no range check follows; " 007 " gives 7,
// "1000" and "-1" give nothing.
std::optional<int> channelOf(const QString &text)
{
    static const QRegularExpression kNumber(QStringLiteral("^\\d{1,3}$"));
    const QString trimmed = text.trimmed();
    return kNumber.match(trimmed).hasMatch() ? std::optional<int>(trimmed.toInt()) : std::nullopt;
}

// Compares what a user can change in a row. The line is left out, since the same row may stand on
// different lines of two files.
bool sameRow(const ChannelRow &a, const ChannelRow &b)
{
    return a.hz == b.hz && a.label == b.label && a.notes == b.notes;
}

// Ordered by channel number; should a channel occur twice in the list, its last row stays.
QMap<int, ChannelRow> byChannel(const QList<ChannelRow> &rows)
{
    QMap<int, ChannelRow> map;
    for (const ChannelRow &row : rows)
        map.insert(row.channel, row);
    return map;
}

} // namespace

// Goes on past bad lines: parseCsvSkipping drops what is not CSV, the loop drops rows that make no
// sense, and both end up in one list of skipped lines.
LabelsRead readLabelsCsv(const QByteArray &text)
{
    LabelsRead read;
    const CsvSalvage csv = parseCsvSkipping(text);
    read.skipped = csv.skipped;
    QList<CsvRecord> records = csv.records;
    // The header names the columns; without it they stand in the header's order.
    QStringList header = ownChannelColumns();
    // The first record is a header if one of its fields is named Channel; otherwise it is data and
    // is read like the rest.
    if (!records.isEmpty() && headerColumn(records.first().fields, QStringLiteral("Channel")) >= 0)
        header = records.takeFirst().fields;
    const int channelColumn = headerColumn(header, QStringLiteral("Channel"));
    const int frequencyColumn = headerColumn(header, QStringLiteral("Frequency (Hz)"));
    const int labelColumn = headerColumn(header, QStringLiteral("Label"));
    const int notesColumn = headerColumn(header, QStringLiteral("Notes"));
    QHash<int, int> lineOfChannel;
    for (const CsvRecord &record : std::as_const(records)) {
        const auto skip = [&](const QString &reason) { read.skipped << CsvSkip{record.line, reason}; };
        // This check comes first because the column numbers found in the header are used as
        // indexes below; an equal count keeps them within the record.
        if (record.fields.size() != header.size()) {
            skip(QCoreApplication::translate("ChannelCsv", "%1 fields where the header has %2")
                     .arg(record.fields.size())
                     .arg(header.size()));
            continue;
        }
        const std::optional<int> channel = channelOf(record.fields[channelColumn]);
        if (!channel) {
            skip(QCoreApplication::translate("ChannelCsv", "%1 is not a channel number from 0 to 999")
                     .arg(shortQuoted(record.fields[channelColumn].trimmed())));
            continue;
        }
        if (const auto first = lineOfChannel.constFind(*channel); first != lineOfChannel.cend()) {
            skip(QCoreApplication::translate("ChannelCsv", "channel %1 is given twice, first on line %2")
                     .arg(*channel)
                     .arg(*first));
            continue;
        }
        ChannelRow row;
        row.channel = *channel;
        row.line = record.line;
        // A missing frequency column and an empty field come to the same: the row has no frequency
        // and is still good.
        const QString frequency = frequencyColumn >= 0 ? record.fields[frequencyColumn].trimmed() : QString();
        if (!frequency.isEmpty()) {
            row.hz = readRecordHertz(frequency);
            if (!row.hz) {
                skip(QCoreApplication::translate("ChannelCsv", "%1 is not a frequency in hertz")
                         .arg(shortQuoted(frequency)));
                continue;
            }
        }
        if (labelColumn >= 0)
            row.label = record.fields[labelColumn];
        if (notesColumn >= 0)
            row.notes = record.fields[notesColumn];
        // Only a row that passed the checks claims its channel, so a line with a bad frequency
        // does not block a later good one. A row without label and notes claims it too, although
        // it is not returned.
        lineOfChannel.insert(*channel, record.line);
        if (!row.label.isEmpty() || !row.notes.isEmpty())
            read.rows << row;
    }
    // The CSV faults were listed before the row faults; sorting puts them in file order, and being
    // stable it keeps the order of those on the same line.
    std::stable_sort(read.skipped.begin(), read.skipped.end(),
                     [](const CsvSkip &a, const CsvSkip &b) { return a.line < b.line; });
    return read;
}

QByteArray writeLabelsCsv(const QList<ChannelRow> &rows)
{
    return writeOwnChannelCsv(rows);
}

// A three-way merge by channel: what changed between asRead and here is applied to onDisk, and the
// rest of onDisk stays. With 5 "A" as read, 5 "B" here, and 5 "C" and 7 "D" on disk, the result is
// 5 "B" and 7 "D".
QList<ChannelRow> mergeLabels(const QList<ChannelRow> &onDisk, const QList<ChannelRow> &asRead,
                              const QList<ChannelRow> &here)
{
    QMap<int, ChannelRow> merged = byChannel(onDisk);
    const QMap<int, ChannelRow> before = byChannel(asRead);
    const QMap<int, ChannelRow> now = byChannel(here);
    // A channel in both maps is listed twice, which does no harm: the second pass makes the same
    // insert or removal. A channel found only on disk is not listed and so is kept.
    QList<int> channels = before.keys() + now.keys();
    for (int channel : std::as_const(channels)) {
        const auto was = before.constFind(channel);
        const auto is = now.constFind(channel);
        const bool hadRow = was != before.cend();
        const bool hasRow = is != now.cend();
        // Unchanged here, so whatever the disk now holds for the channel stands, even if it was
        // changed or removed there.
        if (hadRow == hasRow && (!hasRow || sameRow(*was, *is)))
            continue;
        // A change made here wins over one on disk, and so does a removal made here.
        if (hasRow)
            merged.insert(channel, *is);
        else
            merged.remove(channel);
    }
    QList<ChannelRow> rows;
    for (ChannelRow row : std::as_const(merged)) {
        // The merged rows come from different sources, so no line number would fit them; they
        // leave in ascending channel order.
        row.line = 0;
        rows << row;
    }
    return rows;
}
