// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The channel table's changes not yet written, kept on disk as they are made so that a crash or a power cut
// loses none: one line per channel under the header Channel, Frequency (Hz), Record, where the record is the
// one the change was made against (empty: the channel had not been read).
struct DraftChange {
    int channel = 0;
    int32_t hz = 0;
    std::optional<QByteArray> record;

    bool operator==(const DraftChange &) const = default;
};

struct DraftReading {
    QList<DraftChange> changes;
    // The lines left out, each with its number and why; the good ones are kept.
    QStringList skipped;
};

QByteArray writeChannelDraft(const QList<DraftChange> &changes);
// A line that is not CSV, a row that is not a channel 0 to 999 with a frequency of up to nine digits, or one that
// names a channel again, is skipped and named; the file as a whole is never refused.
DraftReading readChannelDraft(const QByteArray &text);
