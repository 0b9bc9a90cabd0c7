// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

class ChannelTableModel;

// The channel table's unwritten changes in channel-draft.csv in the user's data folder: rewritten whole
// (atomically) as the changes are made, removed once there are none, offered back when the table next opens.
class ChannelDraftFile {
    Q_DECLARE_TR_FUNCTIONS(ChannelDraftFile)
public:
    static QString path();
    // Every channel with a frequency to write, with the record it was made against; empty, or why not.
    static QString save(const ChannelTableModel &table);
    struct Kept {
        // The frequency to write of each channel.
        QMap<int, int32_t> changes;
        // The changes as the operator reads them in the question that offers them back: each channel's record
        // then, and its new frequency.
        QString description;
        // The rows left out, each with its line and why; a file that cannot be read is named here.
        QStringList skipped;
    };
    // What the file holds; a missing file holds nothing.
    static Kept read(bool usaFormat);
};
