// SPDX-License-Identifier: GPL-3.0-or-later
#include "channeldraftfile.h"

#include "channeldraft.h"
#include "channelrecord.h"
#include "channeltablemodel.h"
#include "frequencytext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace {

// Turns the table's pending frequency changes into a small file and back. Saving gathers the
// changed channels, encodes them with writeChannelDraft and reports a failure as text, an empty
// string being success. Reading decodes the file with readChannelDraft and returns both the
// frequencies by channel and a readable list of them. It does not touch the table, so the caller
// has to apply what it gets.
constexpr char kDraftFileName[] = "channel-draft.csv";
// A draft holds at most 1000 short lines; anything much larger is not ours.
constexpr qint64 kMaxDraftFileSize = 1024 * 1024;
// How many changes the question names before it counts the rest.
constexpr qsizetype kChangesNamed = 10;

} // namespace

QString ChannelDraftFile::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') +
           QLatin1String(kDraftFileName);
}

QString ChannelDraftFile::save(const ChannelTableModel &table)
{
    QList<DraftChange> changes;
    // The dereference needs changedChannels() to name only channels whose edit holds a frequency.
    for (int channel : table.changedChannels())
        changes << DraftChange{channel, *table.edit(channel).frequency, table.record(channel)};
    const QString file = path();
    // With nothing pending the file itself must go, or the next read would offer changes that no
    // longer exist.
    if (changes.isEmpty()) {
        if (QFile::exists(file) && !QFile::remove(file))
            return tr("The draft of unwritten changes %1 could not be removed.").arg(file);
        return QString();
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QByteArray bytes = writeChannelDraft(changes);
    QSaveFile out(file);
    // A short write stops before commit(), so QSaveFile drops its temporary file and the earlier
    // draft stays in place.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return tr("The draft of unwritten changes %1 could not be written: %2").arg(file, out.errorString());
    return QString();
}

namespace {

QString describe(const QList<DraftChange> &changes, bool usaFormat)
{
    QStringList lines;
    // first() must not be asked for more than the list holds, hence the minimum: 12 changes give
    // ten lines and "and 2 more".
    for (const DraftChange &change : changes.first(std::min(changes.size(), kChangesNamed))) {
        QString before = ChannelDraftFile::tr("not read");
        if (change.record) {
            const ChannelRecordReading reading = readChannelRecord(*change.record, change.channel);
            before = reading.kind == ChannelRecordKind::Frequency ? frequencyFieldText(reading.hz, usaFormat)
                     : reading.kind == ChannelRecordKind::Empty   ? ChannelDraftFile::tr("empty")
                                                                  : QString::fromLatin1(*change.record);
        }
        // All three texts go in with one arg() call, so a percent sign in a raw record is not
        // taken for a placeholder.
        lines << ChannelDraftFile::tr("Channel %1: %2 -> %3")
                     .arg(QString::number(change.channel).rightJustified(3, QLatin1Char('0')), before,
                          frequencyFieldText(change.hz, usaFormat));
    }
    if (changes.size() > kChangesNamed)
        lines << ChannelDraftFile::tr("and %1 more").arg(changes.size() - kChangesNamed);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ChannelDraftFile::Kept ChannelDraftFile::read(bool usaFormat)
{
    QFile file(path());
    if (!file.exists())
        return {};
    // The reason travels in skipped, so an unreadable draft differs from a missing one, which
    // returns everything empty.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDraftFileSize)
        return {{}, {}, {tr("%1 cannot be read").arg(path())}};
    const DraftReading reading = readChannelDraft(file.read(kMaxDraftFileSize));
    Kept kept;
    for (const DraftChange &change : reading.changes)
        kept.changes.insert(change.channel, change.hz);
    kept.description = describe(reading.changes, usaFormat);
    kept.skipped = reading.skipped;
    return kept;
}
