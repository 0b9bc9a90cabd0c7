// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bandplan.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What the operator changes of a channel; each step of the undo history keeps it before and after.
struct ChannelEdit {
    // The frequency to write; none while the channel stays as its record has it.
    std::optional<int32_t> frequency;
    QString label;
    QString notes;
    // The frequency the label and notes were given for (0: none). Once the channel holds another they are
    // stale: they may name what the channel no longer is.
    int32_t labelFrequency = 0;

    bool operator==(const ChannelEdit &) const = default;
};

// A label and notes as the labels file keeps them: by channel and the frequency they were given for.
struct ChannelLabel {
    int channel = 0;
    int32_t frequency = 0;
    QString label;
    QString notes;

    bool operator==(const ChannelLabel &) const = default;
};

// What a channel's record says, as far as the table knows it.
enum class ChannelContent {
    // Neither the encoder nor a file has told it yet.
    NotRead,
    // The record holds "[": no frequency is stored.
    Empty,
    // The record is the channel number and a frequency in hertz.
    Frequency,
    // Any other record: shown as the encoder wrote it, and not changed by the table.
    Other,
};

// The encoder's 1000 channels as a table, one row per channel in channel order, whatever the view sorts or
// filters: the record each channel had when it was read (from the encoder or a channel file), the frequency
// the operator gave it since, its label and notes, and whether writing it failed. It knows no encoder and no
// file: ChannelSync fills and writes it, ChannelFiles fills it from files, the window edits it through its undo
// history.
class ChannelTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberColumn, FrequencyColumn, LabelColumn, NotesColumn, BandColumn, StateColumn, ColumnCount };
    // What the view's sorting, filtering and looks read besides the cells' text (ChannelFilter).
    enum Role {
        // The order of a column: the channel's number; the frequency in hertz, -1 for an empty channel and -2
        // for any other without a frequency (not read, or a record that is not one); else the text in lower case.
        SortRole = Qt::UserRole + 1,
        // The frequency is to be written.
        ChangedRole,
        // The channel holds no frequency and none is to be written.
        EmptyRole,
        // The label and notes were given for another frequency than the one the channel shows.
        StaleRole,
        // The channel's last write did not take.
        FailedRole,
        // The band's name; empty outside every band.
        BandRole,
    };
    static constexpr int kChannels = 1000;

    explicit ChannelTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The record as read; none when the channel has not been read.
    std::optional<QByteArray> record(int channel) const { return m_channels[channel].record; }
    ChannelContent content(int channel) const { return m_channels[channel].content; }
    // The frequency the record holds.
    std::optional<int32_t> recordFrequency(int channel) const;
    // The frequency the table shows: the one to write, else the record's.
    std::optional<int32_t> frequency(int channel) const;
    // A channel read anew: its record, with no failure; a frequency to write that the record already holds is
    // no change any more.
    void setRecord(int channel, const std::optional<QByteArray> &record);
    // Forgets every frequency not yet written and every failure; labels and notes stay.
    void dropChanges();

    bool changed(int channel) const { return m_channels[channel].edit.frequency.has_value(); }
    QList<int> changedChannels() const;
    int changeCount() const { return m_changes; }
    bool labelStale(int channel) const;
    // Why the channel's frequency cannot be changed here; empty when it can.
    QString frequencyLocked(int channel) const;

    ChannelEdit edit(int channel) const { return m_channels[channel].edit; }
    // An undo step's value; a frequency equal to the record's is no change.
    void setEdit(int channel, const ChannelEdit &edit);
    // The channel's edit with a new frequency; a label that was not stale follows it, for the operator
    // changed the channel himself.
    ChannelEdit withFrequency(int channel, int32_t hz) const;
    // The channel's edit with a new label (LabelColumn) or new notes (NotesColumn), given for the frequency the
    // table shows.
    ChannelEdit withText(int channel, Column column, const QString &text) const;

    // The labels file's content: every channel with a label or notes.
    QList<ChannelLabel> labels() const;
    // Labels and notes from the labels file, in place of those the table holds; they are the file as this table
    // last read or wrote it, against which the next save tells this table's own changes.
    void setLabels(const QList<ChannelLabel> &labels);
    const QList<ChannelLabel> &labelsAsRead() const { return m_labelsAsRead; }

    // A write that did not take: the reason, kept until the channel is written (setRecord with the record the
    // encoder gave back) or read again.
    void markFailed(int channel, const QString &reason);
    QList<int> failedChannels() const;

    // Frequencies are shown in the display's number format.
    void setUsaFormat(bool usa);
    bool usaFormat() const { return m_usaFormat; }
    void setBands(const QList<Band> &bands);
    const QList<Band> &bands() const { return m_bands; }

signals:
    // The labels file has to follow.
    void labelsChanged();
    void changeCountChanged(int changes);
    // A frequency to write was given, changed, written or dropped: the draft of unwritten changes follows.
    void changesEdited();

private:
    // Tests look inside (tests/support/sessioninternals.h).
    friend struct ChannelTableInternals;

    struct Channel {
        std::optional<QByteArray> record;
        ChannelContent content = ChannelContent::NotRead;
        // The record's frequency, for ChannelContent::Frequency.
        int32_t recordHz = 0;
        ChannelEdit edit;
        QString failure;
    };
    void rowChanged(int channel);
    void countChanges();
    // A frequency to write that the record holds already is none.
    static void normalize(Channel &channel);
    QString bandName(int channel) const;
    // The text of a frequency cell, as the view shows it.
    QString frequencyText(int channel) const;
    QString stateText(int channel) const;
    QString frequencyToolTip(int channel) const;

    std::vector<Channel> m_channels;
    QList<ChannelLabel> m_labelsAsRead;
    int m_changes = 0;
    bool m_usaFormat = false;
    QList<Band> m_bands = defaultBands();
};
