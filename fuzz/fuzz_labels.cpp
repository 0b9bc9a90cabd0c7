// SPDX-License-Identifier: GPL-3.0-or-later
// The labels file's reader over any file content. Whatever it holds, the reader keeps only sound rows (a channel
// from 0 to 999 once, a frequency a record can hold, a label or notes), names every row it leaves out by an
// ascending line, and what it keeps is written and read back unchanged; a text the strict reading takes whole
// loses nothing to the lenient one.
#include "channelcsv.h"
#include "channellabels.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace {

bool sameRows(const QList<ChannelRow> &a, const QList<ChannelRow> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].channel != b[i].channel || a[i].hz != b[i].hz || a[i].label != b[i].label || a[i].notes != b[i].notes)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const LabelsRead read = readLabelsCsv(text);

    QSet<int> channels;
    for (const ChannelRow &row : read.rows) {
        if (row.channel < 0 || row.channel > 999 || channels.contains(row.channel))
            std::abort();
        channels.insert(row.channel);
        if (row.hz && (*row.hz < 0 || *row.hz > kMaxRecordHz))
            std::abort();
        if (row.label.isEmpty() && row.notes.isEmpty())
            std::abort();
        if (row.line < 1)
            std::abort();
    }
    int lastLine = 0;
    for (const CsvSkip &skip : read.skipped) {
        if (skip.line < 1 || skip.line < lastLine || skip.reason.isEmpty())
            std::abort();
        lastLine = skip.line;
    }

    const CsvParse strict = parseCsv(text);
    const CsvSalvage lenient = parseCsvSkipping(text);
    if (strict.ok() && (!lenient.skipped.isEmpty() || lenient.records.size() != strict.records.size()))
        std::abort();
    if (!strict.ok() && lenient.skipped.isEmpty())
        std::abort();

    // Written in channel order, as a save does, the rows read back as they were.
    const QList<ChannelRow> ordered = mergeLabels(read.rows, {}, {});
    const LabelsRead again = readLabelsCsv(writeLabelsCsv(ordered));
    if (!again.skipped.isEmpty() || !sameRows(again.rows, ordered))
        std::abort();
    return 0;
}
