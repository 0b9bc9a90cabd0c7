// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelfiles.h"

#include "channelcsv.h"
#include "channelfile.h"
#include "channellabels.h"
#include "channelrecord.h"
#include "frequencytext.h"
#include "tuning.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace {

// Moves channel data between the table and files or the clipboard: labels and bands in the user's
// data folder, channel files, CSV files and tab-separated text. Loading fills the table directly.
// An import or a paste only builds a set of edits against an unchanged table; one refused row
// empties the whole set, and overwrittenBy can tell which channels would lose something before the
// caller applies it. Failures come back as text, empty for success, and files are written through
// one helper that replaces them whole.
constexpr char kLabelsFileName[] = "channel-labels.csv";
constexpr char kBandsFileName[] = "bands.csv";
// A CSV file larger than this is no channel list; it is refused before it is read.
constexpr qint64 kMaxCsvFileSize = 4 * 1024 * 1024;

QString dataPath(const char *name)
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') + QLatin1String(name);
}

// The whole of a small file, or the reason it cannot be had.
struct FileBytes {
    QByteArray bytes;
    // Empty means that bytes holds the file, even when the file has no content; callers test this
    // and not bytes.
    QString error;
};

FileBytes readSmallFile(const QString &path)
{
    QFile file;
    if (openRegularChannelFile(path, file) != ChannelFileFault::None)
        return {{}, ChannelFiles::tr("it cannot be read")};
    if (file.size() > kMaxCsvFileSize)
        return {{}, ChannelFiles::tr("it is larger than %1 MiB").arg(kMaxCsvFileSize / (1024 * 1024))};
    // Asks for one byte more than the limit, because the file may have grown since size() was
    // taken: 4194305 bytes read means too large, where a read of exactly the limit could not tell
    // a full file from a cut one.
    QByteArray bytes = file.read(kMaxCsvFileSize + 1);
    if (bytes.size() > kMaxCsvFileSize)
        return {{}, ChannelFiles::tr("it is larger than %1 MiB").arg(kMaxCsvFileSize / (1024 * 1024))};
    return {bytes, QString()};
}

// Writes through a QSaveFile, so the earlier file stays until commit() replaces it; a failed open,
// a short write or a failed commit leaves it untouched. The folder is created first, since the
// data folder may not exist yet, and a failure there shows up as the failed open.
QString writeWhole(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return ChannelFiles::tr("%1 could not be written: %2").arg(path, file.errorString());
    return QString();
}

// Line numbers count from 1; 0 stands for a fault that belongs to no line, and the reason is then
// given alone.
QString lineReason(int line, const QString &reason)
{
    return line > 0 ? ChannelFiles::tr("line %1: %2").arg(line).arg(reason) : reason;
}

// A channel's edit after a row of a file or a paste: its frequency when it has one, its label and notes when
// it names them; the reason when the channel's frequency cannot be changed.
QString applyRow(const ChannelTableModel &table, int channel, const std::optional<int32_t> &hz,
                 const std::optional<QString> &label, const std::optional<QString> &notes, ChannelEdit &edit)
{
    // Starts from the table's present edit, so whatever the row does not name keeps its value. On
    // a refusal the caller must discard edit.
    edit = table.edit(channel);
    if (hz) {
        const QString locked = table.frequencyLocked(channel);
        if (!locked.isEmpty())
            return locked;
        // A file may give any frequency a record can hold; one the VFO cannot take is no frequency to write,
        // unless the channel holds it already.
        if ((*hz < kVfoLowerLimit || *hz > kVfoUpperLimit) && table.recordFrequency(channel) != *hz)
            return readFrequency(QString::number(*hz) + QStringLiteral(" Hz")).error;
        // A label that still fits its channel moves along with the new frequency: one noted for
        // 7074000 Hz is noted for 7100000 Hz after that change. A stale label keeps the frequency
        // it was made for, so the change does not make it look current.
        const bool labelFollows = !table.labelStale(channel);
        edit.frequency = *hz;
        if (labelFollows)
            edit.labelFrequency = *hz;
    }
    if (label || notes) {
        if (label)
            edit.label = *label;
        if (notes)
            edit.notes = *notes;
        // Text given by the row belongs to the frequency the row brings or, without one, to the
        // frequency the table shows; 0 records that the channel has none. This overrides what was
        // set above, so a new text is current even where the old label was stale.
        edit.labelFrequency = hz ? *hz : table.frequency(channel).value_or(0);
    }
    return QString();
}

// Where the labels file as it was is kept when the rows a reading left out would be dropped by a save.
constexpr char kSkippedRowsSuffix[] = ".bak";

// A label's frequency is a plain number, so a row without one becomes 0; rowsOfLabels turns 0 back
// into no frequency, and the two must keep to the same convention.
QList<ChannelLabel> labelsOfRows(const QList<ChannelRow> &rows)
{
    QList<ChannelLabel> labels;
    for (const ChannelRow &row : rows)
        labels << ChannelLabel{row.channel, row.hz.value_or(0), row.label, row.notes};
    return labels;
}

QList<ChannelRow> rowsOfLabels(const QList<ChannelLabel> &labels)
{
    QList<ChannelRow> rows;
    for (const ChannelLabel &label : labels)
        rows << ChannelRow{label.channel, label.frequency > 0 ? std::optional<int32_t>(label.frequency) : std::nullopt,
                           label.label, label.notes};
    return rows;
}

// The rows a reading left out, each with its line and why; the first few of many.
QString skippedText(const QList<CsvSkip> &skipped)
{
    constexpr qsizetype kNamed = 5;
    QStringList texts;
    // The minimum keeps first() within the list: with 8 skipped rows five are named and the text
    // ends in "and 3 more".
    for (const CsvSkip &skip : skipped.first(std::min(kNamed, skipped.size())))
        texts << lineReason(skip.line, skip.reason);
    QString text = texts.join(QStringLiteral("; "));
    if (skipped.size() > kNamed)
        text = ChannelFiles::tr("%1; and %2 more").arg(text).arg(skipped.size() - kNamed);
    return text;
}

QList<ChannelRow> exportedRows(const ChannelTableModel &table)
{
    QList<ChannelRow> rows;
    for (int channel = 0; channel < ChannelTableModel::kChannels; ++channel) {
        const ChannelEdit edit = table.edit(channel);
        const std::optional<int32_t> hz = table.frequency(channel);
        // A channel is left out only when it has no frequency, no label and no notes, so a label
        // on an empty channel is still exported.
        if (hz || !edit.label.isEmpty() || !edit.notes.isEmpty())
            rows << ChannelRow{channel, hz, edit.label, edit.notes};
    }
    return rows;
}

} // namespace

QString ChannelFiles::labelsPath()
{
    return dataPath(kLabelsFileName);
}

QString ChannelFiles::bandsPath()
{
    return dataPath(kBandsFileName);
}

QString ChannelFiles::loadLabels(ChannelTableModel &table)
{
    const QString path = labelsPath();
    if (!QFile::exists(path)) {
        // Without a file the labels are cleared, so none from an earlier load remain in the table.
        table.setLabels({});
        return QString();
    }
    const FileBytes file = readSmallFile(path);
    // Returns before setLabels, so the table keeps the labels it had. saveLabels likewise refuses
    // to replace a file it cannot read.
    if (!file.error.isEmpty())
        return tr("Labels file %1 not read: %2").arg(path, file.error);
    const LabelsRead read = readLabelsCsv(file.bytes);
    table.setLabels(labelsOfRows(read.rows));
    if (read.skipped.isEmpty())
        return QString();
    return tr("Labels file %1: rows left out, the others are shown (the file as it is will be kept as %2 when "
              "the labels are next written): %3")
        .arg(path, path + QLatin1String(kSkippedRowsSuffix), skippedText(read.skipped));
}

QString ChannelFiles::saveLabels(ChannelTableModel &table)
{
    const QString path = labelsPath();
    // Another copy of the program may have written the file since this one read it: its rows stay, and only
    // what this copy changed goes over them.
    LabelsRead onDisk;
    // A missing file leaves onDisk without rows, and the merge then has only the table's two lists
    // to work from.
    if (QFile::exists(path)) {
        const FileBytes file = readSmallFile(path);
        if (!file.error.isEmpty())
            return tr("%1 was left as it is, for it cannot be read: %2").arg(path, file.error);
        onDisk = readLabelsCsv(file.bytes);
        // Rows the reading left out are the operator's too: the file as it was stays beside the new one.
        if (!onDisk.skipped.isEmpty()) {
            // The copy must be written before the labels file is replaced, since the skipped rows
            // exist nowhere else; if the copy fails, the save ends here with the original intact.
            const QString error = writeWhole(path + QLatin1String(kSkippedRowsSuffix), file.bytes);
            if (!error.isEmpty())
                return error;
        }
    }
    // A three-way merge: the rows on disk now, the labels as this table read them, and the labels
    // as they are now. The middle list is what tells a change made here from a row that merely
    // differs from the disk.
    const QList<ChannelRow> merged =
        mergeLabels(onDisk.rows, rowsOfLabels(table.labelsAsRead()), rowsOfLabels(table.labels()));
    const QString error = writeWhole(path, writeLabelsCsv(merged));
    if (!error.isEmpty())
        return error;
    // Done only after the write succeeded, so that the table also shows the rows taken over from
    // disk; after a failed write it keeps its own labels.
    table.setLabels(labelsOfRows(merged));
    return QString();
}

QString ChannelFiles::loadBands(ChannelTableModel &table)
{
    const QString path = bandsPath();
    // On the first run the default bands are written out as a file the operator can edit. The
    // table has them already, so a returned error concerns only the writing.
    if (!QFile::exists(path)) {
        table.setBands(defaultBands());
        return writeWhole(path, writeBandCsv(defaultBands()));
    }
    const FileBytes file = readSmallFile(path);
    const BandCsvRead read = file.error.isEmpty() ? readBandCsv(file.bytes) : BandCsvRead{};
    // The file error is tested first because read is then just a default value. A faulty file is
    // left on disk as it is, and the defaults serve in its place.
    if (!file.error.isEmpty() || !read.ok()) {
        table.setBands(defaultBands());
        return tr("Band table %1 not read, the usual bands are shown: %2")
            .arg(path, file.error.isEmpty() ? lineReason(read.errorLine, read.error) : file.error);
    }
    table.setBands(read.bands);
    return QString();
}

QString ChannelFiles::openChannelFile(const QString &path, ChannelTableModel &table)
{
    QFile file;
    if (openRegularChannelFile(path, file) != ChannelFileFault::None)
        return tr("Channel file %1 not opened: it cannot be read").arg(path);
    const ChannelFileTable read = readChannelFileTable(file);
    if (!read.ok())
        return tr("Channel file %1 not opened: %2").arg(path, lineReason(read.errorLine, read.error));
    // Reached only once the whole file has been read without error, so a refused file costs the
    // operator no pending change. The changes were made against the old records and must go before
    // the new ones come in.
    table.dropChanges();
    for (int channel = 0; channel < ChannelTableModel::kChannels; ++channel) {
        const auto record = read.records.constFind(channel);
        // Channels the file does not mention are set to no record; skipping them would leave
        // records of the previous file among the new ones.
        table.setRecord(channel, record != read.records.cend() ? std::optional<QByteArray>(*record) : std::nullopt);
    }
    return QString();
}

QString ChannelFiles::saveChannelFile(const QString &path, const ChannelTableModel &table)
{
    QByteArray bytes;
    for (int channel = 0; channel < ChannelTableModel::kChannels; ++channel) {
        // A pending frequency takes the place of the channel's record, so the file holds the table
        // as changed. A channel with neither gives a blank line, which keeps one line for each
        // channel, in channel order.
        if (const std::optional<int32_t> hz = table.edit(channel).frequency)
            bytes += frequencyRecord(channel, *hz);
        else
            bytes += table.record(channel).value_or(QByteArray());
        bytes += '\n';
    }
    const QString error = writeWhole(path, bytes);
    return error.isEmpty() ? QString() : errorWritingChannelFileText(path);
}

QString ChannelFiles::exportCsv(const QString &path, const ChannelTableModel &table, CsvLayout layout)
{
    const QList<ChannelRow> rows = exportedRows(table);
    return writeWhole(path,
                      layout == CsvLayout::Own ? writeOwnChannelCsv(rows) : writeChannelEditorCsv(rows, table.bands()));
}

ChannelFiles::TableChange ChannelFiles::importCsv(const QString &path, const ChannelTableModel &table)
{
    TableChange change;
    const FileBytes file = readSmallFile(path);
    if (!file.error.isEmpty()) {
        change.error = tr("%1 not imported: %2").arg(path, file.error);
        return change;
    }
    const ChannelCsvRead read = readChannelCsv(file.bytes);
    if (!read.ok()) {
        change.error = tr("%1 not imported: %2").arg(path, lineReason(read.errorLine, read.error));
        return change;
    }
    // The edits are built from the table as it stands and kept apart from it. One refused row
    // clears those collected so far, so an import is taken whole or not at all.
    for (const ChannelRow &row : read.rows) {
        ChannelEdit edit;
        // A column the file lacks is passed as no value, which keeps the table's text; a column
        // that is there with an empty cell passes an empty text, which clears it.
        const QString refused =
            applyRow(table, row.channel, row.hz, read.hasLabels ? std::optional<QString>(row.label) : std::nullopt,
                     read.hasNotes ? std::optional<QString>(row.notes) : std::nullopt, edit);
        if (!refused.isEmpty()) {
            change.edits.clear();
            change.error = tr("%1 not imported: %2").arg(path, lineReason(row.line, refused));
            return change;
        }
        change.edits.insert(row.channel, edit);
    }
    return change;
}

QString ChannelFiles::copyRows(const ChannelTableModel &table, const QList<int> &channels)
{
    // The header comes first, and the fields of each row below must stay in the order of
    // ownChannelColumns(). A channel without a frequency gets an empty field, which pasteRows
    // takes as leaving the frequency alone.
    QByteArray text = csvRecord(ownChannelColumns(), '\t', "\n");
    for (int channel : channels) {
        const ChannelEdit edit = table.edit(channel);
        const std::optional<int32_t> hz = table.frequency(channel);
        text += csvRecord({QString::number(channel), hz ? QString::number(*hz) : QString(), edit.label, edit.notes},
                          '\t', "\n");
    }
    return QString::fromUtf8(text);
}

ChannelFiles::TableChange ChannelFiles::pasteRows(const QString &text, int startChannel, int startColumn,
                                                  const ChannelTableModel &table)
{
    TableChange change;
    // Ends the paste from any point: the edits gathered so far are dropped, so a change with an
    // error never carries a part of the rows.
    const auto refuse = [&change](int line, const QString &reason) {
        change.edits.clear();
        change.error = tr("Nothing pasted: %1").arg(lineReason(line, reason));
        return change;
    };
    const CsvParse parse = parseCsv(text.toUtf8(), '\t');
    if (!parse.ok())
        return refuse(parse.errorLine, parse.error);
    if (parse.records.isEmpty())
        return refuse(0, tr("the clipboard holds no rows"));

    // The table's columns by the names a header may give them; Band and State are read-only and left alone.
    enum class Field { Ignored, Channel, Hertz, Frequency, Label, Notes };
    const auto named = [](const QString &name) -> std::optional<Field> {
        const QString n = name.trimmed().toLower();
        if (n == QLatin1String("channel"))
            return Field::Channel;
        if (n == QLatin1String("frequency (hz)"))
            return Field::Hertz;
        if (n == QLatin1String("frequency"))
            return Field::Frequency;
        if (n == QLatin1String("label"))
            return Field::Label;
        if (n == QLatin1String("notes"))
            return Field::Notes;
        if (n == QLatin1String("band") || n == QLatin1String("state"))
            return Field::Ignored;
        return std::nullopt;
    };
    QList<Field> fields;
    qsizetype first = 0;
    // The first row is a header only if each of its fields is a known column name. One unknown
    // name, such as the "7" of a data row, clears the list, and the row is then read as data.
    for (const QString &name : parse.records.first().fields) {
        const std::optional<Field> field = named(name);
        if (!field) {
            fields.clear();
            break;
        }
        fields << *field;
    }
    if (!fields.isEmpty()) {
        first = 1;
    } else {
        const Field byColumn[] = {Field::Channel, Field::Frequency, Field::Label,
                                  Field::Notes,   Field::Ignored,   Field::Ignored};
        // Without a header the fields follow the table's columns from startColumn on: rows of two
        // fields pasted at column 1 are frequency and label. Fields beyond the last column are
        // ignored. byColumn needs an entry for each column below ColumnCount, in the table's
        // order.
        qsizetype widest = 0;
        for (const CsvRecord &record : parse.records)
            widest = std::max(widest, record.fields.size());
        for (qsizetype i = 0; i < widest; ++i) {
            const qsizetype column = startColumn + i;
            fields << (column < ChannelTableModel::ColumnCount ? byColumn[column] : Field::Ignored);
        }
    }

    QMap<int, int> lineOfChannel;
    int channel = startChannel;
    for (const CsvRecord &record : parse.records.sliced(first)) {
        std::optional<int32_t> hz;
        std::optional<QString> label, notes;
        // The counter moves on with each row, also when the row names its own channel, so a row
        // without a number lands at startChannel plus its position among the data rows.
        int target = channel++;
        // Rows may be shorter or longer than the list of fields: a missing field leaves its value
        // unset and the table's text unchanged, while a field beyond the list is dropped.
        for (qsizetype i = 0; i < record.fields.size() && i < fields.size(); ++i) {
            const QString value = record.fields[i];
            switch (fields[i]) {
            case Field::Ignored:
                break;
            case Field::Channel: {
                bool ok = false;
                const int number = value.trimmed().toInt(&ok);
                if (!ok || number < 0 || number >= ChannelTableModel::kChannels)
                    return refuse(record.line, tr("\"%1\" is not a channel number from 0 to 999").arg(value.trimmed()));
                target = number;
                break;
            }
            case Field::Hertz:
            case Field::Frequency: {
                // An empty cell means no frequency given, so the channel keeps its own. An empty
                // label or notes cell, by contrast, clears the text.
                if (value.trimmed().isEmpty())
                    break;
                // A plain number under "Frequency (Hz)" is hertz, as a copy writes any frequency the table
                // shows; anything else is read as Go to Frequency does.
                const std::optional<int32_t> hertz =
                    fields[i] == Field::Hertz ? readRecordHertz(value) : std::optional<int32_t>();
                const FrequencyReading reading = hertz ? FrequencyReading{hertz, QString()} : readFrequency(value);
                if (!reading.hz)
                    return refuse(record.line, reading.error);
                hz = reading.hz;
                break;
            }
            case Field::Label:
                label = value;
                break;
            case Field::Notes:
                notes = value;
                break;
            }
        }
        // Checked after the fields because a channel cell may have replaced the counted target.
        // Three rows counted from 998 go to 998 and 999, and the third is refused.
        if (target >= ChannelTableModel::kChannels)
            return refuse(record.line, tr("the rows run past channel 999"));
        // Without this check the later row would silently replace the earlier one in the map of
        // edits; the stored line lets the message point at the first.
        if (lineOfChannel.contains(target))
            return refuse(
                record.line,
                tr("channel %1 is given twice, first on line %2").arg(target).arg(lineOfChannel.value(target)));
        lineOfChannel.insert(target, record.line);
        ChannelEdit edit;
        const QString refused = applyRow(table, target, hz, label, notes, edit);
        if (!refused.isEmpty())
            return refuse(record.line, refused);
        change.edits.insert(target, edit);
    }
    return change;
}

// Lists, in ascending order, the channels where the change would replace something already there;
// filling an empty channel or an empty text does not count.
QList<int> ChannelFiles::overwrittenBy(const TableChange &change, const ChannelTableModel &table)
{
    QList<int> channels;
    for (auto it = change.edits.cbegin(); it != change.edits.cend(); ++it) {
        const int channel = it.key();
        const ChannelEdit before = table.edit(channel);
        const ChannelEdit &after = *it;
        const std::optional<int32_t> shown = table.frequency(channel);
        // Both frequencies must exist and differ: 7074000 to 7100000 counts, while a channel that
        // shows none, or an edit without a frequency, does not.
        const bool frequencyReplaced = after.frequency && shown && *after.frequency != *shown;
        // Clearing a text counts as replacing it, since the old one was not empty.
        const bool labelReplaced = (after.label != before.label && !before.label.isEmpty()) ||
                                   (after.notes != before.notes && !before.notes.isEmpty());
        if (frequencyReplaced || labelReplaced)
            channels << channel;
    }
    return channels;
}
