// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "channeltablemodel.h"

#include <QCoreApplication>
#include <QList>
#include <QMap>
#include <QString>

// The channel table's files and clipboard rows: the labels file and the band table in the program's data
// folder, the channel file it opens and saves (the backup's format), the CSV files it imports and exports, the
// tab-separated rows it copies and pastes. Each gives the operator's text when it cannot be done, else an
// empty one; nothing in the table changes then.
class ChannelFiles {
    Q_DECLARE_TR_FUNCTIONS(ChannelFiles)
public:
    // The files of the program's own: channel-labels.csv and bands.csv in the user's data folder
    // (QStandardPaths::AppDataLocation).
    static QString labelsPath();
    static QString bandsPath();
    // Reads the labels file into the table (a missing file: no labels); rows that cannot be read are left out
    // and named, the others shown.
    static QString loadLabels(ChannelTableModel &table);
    // Writes the labels file at once (a new file put in the old one's place), merged with what it holds now:
    // the channels whose labels this table changed since it read the file take the table's, all others keep
    // the file's, which the table then shows too. When the file held rows that could not be read, it is kept
    // as it was beside the new one (channel-labels.csv.bak); a file that cannot be read is not written over.
    static QString saveLabels(ChannelTableModel &table);
    // Reads the band table into the table; a missing file is written with the default bands, for the operator
    // to change.
    static QString loadBands(ChannelTableModel &table);

    // The channel file: opened, its records become the table's (channels it does not name are not read);
    // saved, one line per channel in the backup's format, with the frequencies to write in the encoder's own
    // record and an empty line for a channel not read.
    static QString openChannelFile(const QString &path, ChannelTableModel &table);
    static QString saveChannelFile(const QString &path, const ChannelTableModel &table);
    enum class CsvLayout { Own, ChannelEditor };
    // Every channel with a frequency, a label or notes.
    static QString exportCsv(const QString &path, const ChannelTableModel &table, CsvLayout layout);

    // What an import or a paste does: each channel's edit after it, or why it is refused.
    struct TableChange {
        QMap<int, ChannelEdit> edits;
        QString error;
    };
    // A CSV file of either layout, told apart by its header.
    static TableChange importCsv(const QString &path, const ChannelTableModel &table);
    // The channels as tab-separated rows under the header Channel, Frequency (Hz), Label, Notes.
    static QString copyRows(const ChannelTableModel &table, const QList<int> &channels);
    // Rows as a spreadsheet copies them. With a header naming the table's columns the rows go to the channels
    // their Channel column names (from startChannel on when it has none); without one the columns are the
    // table's from startColumn on, and the rows go to startChannel and those after it.
    static TableChange pasteRows(const QString &text, int startChannel, int startColumn,
                                 const ChannelTableModel &table);
    // The channels whose frequency, label or notes a change replaces.
    static QList<int> overwrittenBy(const TableChange &change, const ChannelTableModel &table);
};
