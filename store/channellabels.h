// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "channelcsv.h"
#include "channelrecord.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

// The labels file (channel-labels.csv): the table's own CSV layout, one row per channel with a label or notes
// and the frequency they were given for (empty: none).

// The rows that can be read, in the file's order, one per channel, and each row left out with its line and why:
// a row that is not CSV, another number of fields than the header, a channel number outside 0 to 999, a channel
// given again (its first row counts), a frequency that is not 0 to 999,999,999 Hz. A row with neither label nor
// notes says nothing and is left out silently. A file without the header is read in the header's column order.
// The file as a whole is never refused.
struct LabelsRead {
    QList<ChannelRow> rows;
    QList<CsvSkip> skipped;
};
LabelsRead readLabelsCsv(const QByteArray &text);
QByteArray writeLabelsCsv(const QList<ChannelRow> &rows);

// The rows to write when the file is saved while another copy of the program may have written it since this one
// read it. onDisk: the file as it is now; asRead: as this copy last read or wrote it; here: this copy's rows.
// A channel whose row here differs from asRead is this copy's change: its row replaces the one on disk, or,
// cleared here, removes it. Every other channel keeps the row on disk. The rows come in channel order.
QList<ChannelRow> mergeLabels(const QList<ChannelRow> &onDisk, const QList<ChannelRow> &asRead,
                              const QList<ChannelRow> &here);
