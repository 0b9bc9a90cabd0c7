// SPDX-License-Identifier: GPL-3.0-or-later
#include "channeltablemodel.h"

#include "channelrecord.h"
#include "frequencytext.h"

#include <QStringList>

#include <algorithm>

// Keeps, for each channel, what its last record read as beside the operator's unwritten edit
// (frequency, label, notes), and serves both as a table whose row number is the channel number.
// Reads go through frequency(), where an unwritten change hides the record, so band, state and
// texts follow the edit. Whatever alters a frequency first updates the channel, then tells the
// views and recounts the changes, and emits changesEdited() last. The channel list gets its full
// size here and keeps it, so dataChanged() is enough for the views.
ChannelTableModel::ChannelTableModel(QObject *parent) : QAbstractTableModel(parent), m_channels(kChannels) {}

int ChannelTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : kChannels;
}

int ChannelTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// recordHz counts only while content is Frequency: setRecord() stores the reading's hz for the
// other kinds too, and leaves the old value when no record came. The channel is not range-checked
// here or in the other methods that take one.
std::optional<int32_t> ChannelTableModel::recordFrequency(int channel) const
{
    const Channel &c = m_channels[channel];
    if (c.content == ChannelContent::Frequency)
        return c.recordHz;
    return std::nullopt;
}

// The unwritten change wins: with 7000000 in the record and 7030000 in the edit this gives
// 7030000. No value means that there is no change and that the channel is unread, empty or holds
// something else.
std::optional<int32_t> ChannelTableModel::frequency(int channel) const
{
    const Channel &c = m_channels[channel];
    return c.edit.frequency ? c.edit.frequency : recordFrequency(channel);
}

bool ChannelTableModel::labelStale(int channel) const
{
    const Channel &c = m_channels[channel];
    if (c.edit.label.isEmpty() && c.edit.notes.isEmpty())
        return false;
    // A channel nobody has read may hold anything: nothing to compare with.
    if (c.content == ChannelContent::NotRead && !c.edit.frequency)
        return false;
    // Zero stands for no frequency on both sides. A label given at 7030000 is stale once the
    // channel holds 7040000 or reads empty; one given on an empty channel (0) is stale as soon as
    // a frequency is there.
    return c.edit.labelFrequency != frequency(channel).value_or(0);
}

// Gives the reason as text, and an empty string when the frequency may be edited; flags() tests
// for just that. The record can be dereferenced because setRecord() sets Other only when there is
// one. It is filled in last, so that a percent sign in it is not taken for a place marker.
QString ChannelTableModel::frequencyLocked(int channel) const
{
    if (m_channels[channel].content != ChannelContent::Other)
        return QString();
    return tr("Channel %1 holds a record that is not a frequency (\"%2\"); the table does not change it.")
        .arg(channel)
        .arg(QString::fromLatin1(*m_channels[channel].record));
}

QString ChannelTableModel::bandName(int channel) const
{
    const std::optional<int32_t> hz = frequency(channel);
    if (!hz)
        return QString();
    const std::optional<Band> band = bandOf(*hz, m_bands);
    return band ? band->name : QString();
}

QString ChannelTableModel::frequencyText(int channel) const
{
    const Channel &c = m_channels[channel];
    if (const std::optional<int32_t> hz = frequency(channel))
        return frequencyFieldText(*hz, m_usaFormat);
    switch (c.content) {
    case ChannelContent::Empty:
        return tr("empty");
    case ChannelContent::Other:
        return QString::fromLatin1(*c.record);
    // An unread channel shows nothing. Frequency stands here only to complete the switch, since
    // frequency() has already answered for it.
    case ChannelContent::NotRead:
    case ChannelContent::Frequency:
        break;
    }
    return QString();
}

// A failure takes the place of "changed", while a stale label is added to either, as in "changed,
// label stale".
QString ChannelTableModel::stateText(int channel) const
{
    QStringList states;
    const Channel &c = m_channels[channel];
    if (!c.failure.isEmpty())
        states << tr("did not take: %1").arg(c.failure);
    else if (changed(channel))
        states << tr("changed");
    if (labelStale(channel))
        states << tr("label stale");
    return states.join(QStringLiteral(", "));
}

QString ChannelTableModel::frequencyToolTip(int channel) const
{
    const Channel &c = m_channels[channel];
    if (c.content == ChannelContent::Other)
        return frequencyLocked(channel);
    // What the record held, not what the cell shows: the cell may already show the change, and the
    // tip sets the two side by side.
    QString read;
    switch (c.content) {
    case ChannelContent::NotRead:
        read = tr("not read");
        break;
    case ChannelContent::Empty:
        read = tr("empty");
        break;
    case ChannelContent::Frequency:
        read = frequencyFieldText(c.recordHz, m_usaFormat);
        break;
    case ChannelContent::Other:
        break;
    }
    const QString rule = tr("Type a frequency as Go to Frequency takes it. No command of the encoder empties a "
                            "channel, so a frequency cannot be cleared.");
    if (c.edit.frequency)
        return tr("Read: %1; to write: %2.").arg(read, frequencyFieldText(*c.edit.frequency, m_usaFormat)) +
               QLatin1Char('\n') + rule;
    return rule;
}

QVariant ChannelTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= kChannels)
        return QVariant();
    const int channel = index.row();
    const Channel &c = m_channels[channel];
    // These roles describe the whole channel and answer alike in each column, so they come before
    // the column is looked at.
    switch (role) {
    case ChangedRole:
        return changed(channel);
    case EmptyRole:
        // An empty channel with an unwritten frequency no longer counts as empty.
        return !frequency(channel) && c.content == ChannelContent::Empty;
    case StaleRole:
        return labelStale(channel);
    case FailedRole:
        return !c.failure.isEmpty();
    case BandRole:
        return bandName(channel);
    default:
        break;
    }
    const int column = index.column();
    if (role == SortRole) {
        switch (column) {
        case NumberColumn:
            return channel;
        case FrequencyColumn:
            // Empty and unread channels after every frequency.
            return frequency(channel) ? qint64(*frequency(channel))
                                      : qint64(c.content == ChannelContent::Empty ? -1 : -2);
        default:
            // The other columns sort by their displayed text, lowered so that case does not
            // matter.
            return data(index, Qt::DisplayRole).toString().toLower();
        }
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (column) {
        case NumberColumn:
            // Padded to three digits: channel 7 shows as "007".
            return QStringLiteral("%1").arg(channel, 3, 10, QLatin1Char('0'));
        case FrequencyColumn:
            // The editor opens blank on a channel without a frequency; the displayed "empty" would
            // otherwise stand there as if typed.
            if (role == Qt::EditRole)
                return frequency(channel) ? frequencyFieldText(*frequency(channel), m_usaFormat) : QString();
            return frequencyText(channel);
        case LabelColumn:
            return c.edit.label;
        case NotesColumn:
            return c.edit.notes;
        case BandColumn:
            return bandName(channel);
        case StateColumn:
            return stateText(channel);
        default:
            return QVariant();
        }
    }
    if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
        if (column == FrequencyColumn)
            return frequencyToolTip(channel);
        if ((column == LabelColumn || column == NotesColumn) && labelStale(channel))
            return tr("Given for %1; the channel holds %2 now.")
                .arg(c.edit.labelFrequency > 0 ? frequencyFieldText(c.edit.labelFrequency, m_usaFormat) : tr("empty"),
                     frequencyText(channel));
        if (column == StateColumn)
            return stateText(channel);
    }
    return QVariant();
}

QVariant ChannelTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section;
    switch (section) {
    case NumberColumn:
        return tr("Channel");
    case FrequencyColumn:
        return tr("Frequency");
    case LabelColumn:
        return tr("Label");
    case NotesColumn:
        return tr("Notes");
    case BandColumn:
        return tr("Band");
    case StateColumn:
        return tr("State");
    default:
        return QVariant();
    }
}

Qt::ItemFlags ChannelTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // A channel whose record is not a frequency still takes a label and notes.
    const bool editable = (index.column() == FrequencyColumn && frequencyLocked(index.row()).isEmpty()) ||
                          index.column() == LabelColumn || index.column() == NotesColumn;
    return editable ? flags | Qt::ItemIsEditable : flags;
}

// A change to the frequency the record already holds is no change. This is also what ends a change
// once setRecord() brings a record with the new frequency. Call it after either side has been
// altered and before countChanges().
void ChannelTableModel::normalize(Channel &channel)
{
    if (channel.edit.frequency && channel.content == ChannelContent::Frequency &&
        *channel.edit.frequency == channel.recordHz)
        channel.edit.frequency.reset();
}

// The whole row, because band, state and the label's staleness all depend on the frequency.
void ChannelTableModel::rowChanged(int channel)
{
    emit dataChanged(index(channel, 0), index(channel, ColumnCount - 1));
}

// Counts afresh over all channels and signals only a different number: replacing one unwritten
// frequency by another on the same channel is silent here.
void ChannelTableModel::countChanges()
{
    const int changes = int(std::count_if(m_channels.cbegin(), m_channels.cend(),
                                          [](const Channel &c) { return c.edit.frequency.has_value(); }));
    if (changes != m_changes) {
        m_changes = changes;
        emit changeCountChanged(changes);
    }
}

void ChannelTableModel::setRecord(int channel, const std::optional<QByteArray> &record)
{
    Channel &c = m_channels[channel];
    // Taken before the change can be dropped below, as the signal at the end depends on it.
    const bool hadChange = c.edit.frequency.has_value();
    c.record = record;
    c.failure.clear();
    if (!record) {
        // An unwritten change outlives a missing record; only the reading is forgotten.
        c.content = ChannelContent::NotRead;
    } else {
        const ChannelRecordReading reading = readChannelRecord(*record, channel);
        c.content = reading.kind == ChannelRecordKind::Empty       ? ChannelContent::Empty
                    : reading.kind == ChannelRecordKind::Frequency ? ChannelContent::Frequency
                                                                   : ChannelContent::Other;
        c.recordHz = reading.hz;
        // The table does not change a record it cannot read.
        if (c.content == ChannelContent::Other)
            c.edit.frequency.reset();
    }
    normalize(c);
    rowChanged(channel);
    countChanges();
    // The change was made against another record now, or is done with.
    if (hadChange)
        emit changesEdited();
}

// Forgets unwritten frequencies and failures but keeps labels and notes, with the frequency they
// were given for.
void ChannelTableModel::dropChanges()
{
    // Asked first, because countChanges() brings m_changes to zero.
    const bool hadChanges = m_changes > 0;
    for (Channel &c : m_channels) {
        c.edit.frequency.reset();
        c.failure.clear();
    }
    emit dataChanged(index(0, 0), index(kChannels - 1, ColumnCount - 1));
    countChanges();
    if (hadChanges)
        emit changesEdited();
}

QList<int> ChannelTableModel::changedChannels() const
{
    QList<int> channels;
    for (int channel = 0; channel < kChannels; ++channel)
        if (changed(channel))
            channels << channel;
    return channels;
}

QList<int> ChannelTableModel::failedChannels() const
{
    QList<int> channels;
    for (int channel = 0; channel < kChannels; ++channel)
        if (!m_channels[channel].failure.isEmpty())
            channels << channel;
    return channels;
}

// Replaces the channel's whole edit, without asking frequencyLocked(). Frequency and labels are
// signalled apart, each only when it differs. The frequency is compared after normalize(): typing
// the record's own 7030000 with no change pending emits no changesEdited().
void ChannelTableModel::setEdit(int channel, const ChannelEdit &edit)
{
    Channel &c = m_channels[channel];
    const bool labelsDiffer =
        c.edit.label != edit.label || c.edit.notes != edit.notes || c.edit.labelFrequency != edit.labelFrequency;
    const std::optional<int32_t> before = c.edit.frequency;
    c.edit = edit;
    normalize(c);
    rowChanged(channel);
    countChanges();
    if (c.edit.frequency != before)
        emit changesEdited();
    if (labelsDiffer)
        emit labelsChanged();
}

// Builds the edit for setEdit() and alters nothing itself. A label that fits moves along: given at
// 7030000, it counts as given for 7040000 once that is typed. A stale one keeps its old frequency
// and so stays marked.
ChannelEdit ChannelTableModel::withFrequency(int channel, int32_t hz) const
{
    ChannelEdit edit = m_channels[channel].edit;
    const bool follows = !labelStale(channel);
    edit.frequency = hz;
    if (follows)
        edit.labelFrequency = hz;
    return edit;
}

// Typing a label or notes ties both texts to the frequency the channel has now, or 0 without one,
// which ends their staleness. Any column but Notes is taken as the label.
ChannelEdit ChannelTableModel::withText(int channel, Column column, const QString &text) const
{
    ChannelEdit edit = m_channels[channel].edit;
    (column == NotesColumn ? edit.notes : edit.label) = text;
    edit.labelFrequency = frequency(channel).value_or(0);
    return edit;
}

// Channels with a label or notes, in channel order. Each keeps the frequency it was given for,
// even when stale, so that setLabels() can restore the staleness too.
QList<ChannelLabel> ChannelTableModel::labels() const
{
    QList<ChannelLabel> labels;
    for (int channel = 0; channel < kChannels; ++channel) {
        const ChannelEdit &e = m_channels[channel].edit;
        if (!e.label.isEmpty() || !e.notes.isEmpty())
            labels << ChannelLabel{channel, e.labelFrequency, e.label, e.notes};
    }
    return labels;
}

// Replaces all labels: a channel not in the list loses its own, and a later entry for the same
// channel replaces an earlier one. Unwritten frequencies stay, so nothing is recounted, and
// labelsChanged() is not emitted.
void ChannelTableModel::setLabels(const QList<ChannelLabel> &labels)
{
    m_labelsAsRead.clear();
    // The new state is built aside, so that each row is signalled at most once and unchanged rows
    // not at all.
    std::vector<ChannelEdit> edits(kChannels);
    for (int channel = 0; channel < kChannels; ++channel) {
        edits[channel] = m_channels[channel].edit;
        edits[channel].label.clear();
        edits[channel].notes.clear();
        edits[channel].labelFrequency = 0;
    }
    for (const ChannelLabel &label : labels) {
        if (label.channel < 0 || label.channel >= kChannels)
            continue;
        ChannelEdit &e = edits[label.channel];
        e.label = label.label;
        e.notes = label.notes;
        e.labelFrequency = label.frequency;
        if (!label.label.isEmpty() || !label.notes.isEmpty())
            m_labelsAsRead << label;
    }
    for (int channel = 0; channel < kChannels; ++channel) {
        if (m_channels[channel].edit == edits[channel])
            continue;
        m_channels[channel].edit = edits[channel];
        rowChanged(channel);
    }
}

// The edit is left alone, so the channel stays among the changed ones. The reason stands until
// setRecord() or dropChanges() clears it.
void ChannelTableModel::markFailed(int channel, const QString &reason)
{
    m_channels[channel].failure = reason;
    rowChanged(channel);
}

void ChannelTableModel::setUsaFormat(bool usa)
{
    if (usa == m_usaFormat)
        return;
    m_usaFormat = usa;
    // Frequencies are kept as numbers, so only texts change; the range goes past the Frequency
    // column because the tips of Label and Notes show frequencies too.
    emit dataChanged(index(0, FrequencyColumn), index(kChannels - 1, ColumnCount - 1));
}

// Bands are looked up whenever a cell is asked for, so there is nothing stored per channel to
// update.
void ChannelTableModel::setBands(const QList<Band> &bands)
{
    m_bands = bands;
    emit dataChanged(index(0, BandColumn), index(kChannels - 1, BandColumn));
}
