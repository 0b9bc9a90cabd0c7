// SPDX-License-Identifier: GPL-3.0-or-later
// The channel table's CSV files in both layouts, from any bytes. What reads is a table the program can hold:
// channels 0 to 999, each once, frequencies within the VFO's range. It is written again in each layout and
// must read back to the same channels, frequencies, labels and notes, so that a file the program writes is
// always one it reads. The clipboard's tab-separated rows are read the same way.
#include "channelcsv.h"
#include "channelrecord.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace {

// The rows without the lines they came from: a label with a line break moves the lines of those after it.
QList<ChannelRow> withoutLines(QList<ChannelRow> rows)
{
    for (ChannelRow &row : rows)
        row.line = 0;
    return rows;
}

void checkTable(const ChannelCsvRead &read)
{
    QSet<int> channels;
    for (const ChannelRow &row : read.rows) {
        if (row.channel < 0 || row.channel > 999 || channels.contains(row.channel) || row.line < 2)
            std::abort();
        channels.insert(row.channel);
        // Any frequency a channel's record can hold reads back; the VFO's range is the table's to check.
        if (row.hz && (*row.hz < 0 || *row.hz > kMaxRecordHz))
            std::abort();
    }
}

void checkWrittenReadsBack(const QList<ChannelRow> &rows)
{
    const ChannelCsvRead own = readChannelCsv(writeOwnChannelCsv(rows));
    if (!own.ok() || own.layout != ChannelCsvLayout::Own || !own.hasLabels || !own.hasNotes ||
        withoutLines(own.rows) != withoutLines(rows))
        std::abort();

    // The channel editor has no memory without a frequency: those rows are left out.
    QList<ChannelRow> tuned;
    for (const ChannelRow &row : rows)
        if (row.hz)
            tuned << row;
    const ChannelCsvRead editor = readChannelCsv(writeChannelEditorCsv(rows, defaultBands()));
    if (!editor.ok() || editor.layout != ChannelCsvLayout::ChannelEditor ||
        withoutLines(editor.rows) != withoutLines(tuned))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const ChannelCsvRead read = readChannelCsv(bytes);
    if (read.ok()) {
        checkTable(read);
        checkWrittenReadsBack(read.rows);
    } else if (read.errorLine < 1 || !read.rows.isEmpty()) {
        std::abort();
    }

    // The clipboard's rows: every record read is written again as the clipboard writes it and reads back the
    // same.
    const CsvParse tabs = parseCsv(bytes, '\t');
    if (tabs.ok()) {
        QByteArray written;
        for (const CsvRecord &record : tabs.records)
            written += csvRecord(record.fields, '\t', "\n");
        const CsvParse back = parseCsv(written, '\t');
        if (!back.ok() || back.records.size() != tabs.records.size())
            std::abort();
        for (qsizetype i = 0; i < tabs.records.size(); ++i)
            if (back.records[i].fields != tabs.records[i].fields)
                std::abort();
    } else if (!tabs.ok() && (tabs.errorLine < 1 || !tabs.records.isEmpty())) {
        std::abort();
    }
    return 0;
}
