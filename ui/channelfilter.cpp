// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelfilter.h"

#include "channeltablemodel.h"

#include <QBrush>
#include <QFont>

// Sorts and filters the channel table row by row and works out font and colour for its cells, from
// roles it reads in the source model. Each setter stores its condition and has the rows filtered
// again; filterAcceptsRow() then lets a row through when it meets the conditions that are set
// together. data() answers the two appearance roles itself and leaves the others to the base
// class. The source model is read here and not written.
ChannelFilter::ChannelFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Sorting compares these values, not the displayed text. In the frequency column a value below
    // 0 stands for no frequency, so such channels come first in ascending order.
    setSortRole(ChannelTableModel::SortRole);
    // The state column follows edits and writes: the filters look again at every change.
    setDynamicSortFilter(true);
}

void ChannelFilter::setText(const QString &text)
{
    m_text = text.trimmed();
    invalidateRowsFilter();
}

void ChannelFilter::setBand(const QString &band)
{
    m_band = band;
    invalidateRowsFilter();
}

void ChannelFilter::setChangedOnly(bool on)
{
    m_changedOnly = on;
    invalidateRowsFilter();
}

void ChannelFilter::setEmptyOnly(bool on)
{
    m_emptyOnly = on;
    invalidateRowsFilter();
}

void ChannelFilter::clear()
{
    m_text.clear();
    m_band.clear();
    m_changedOnly = false;
    m_emptyOnly = false;
    invalidateRowsFilter();
}

bool ChannelFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *model = sourceModel();
    const auto cell = [&](int column, int role = Qt::DisplayRole) {
        return model->data(model->index(sourceRow, column, sourceParent), role);
    };
    if (m_changedOnly && !cell(0, ChannelTableModel::ChangedRole).toBool())
        return false;
    if (m_emptyOnly && !cell(0, ChannelTableModel::EmptyRole).toBool())
        return false;
    if (!m_band.isEmpty()) {
        const QString band = cell(0, ChannelTableModel::BandRole).toString();
        const bool hasFrequency =
            cell(ChannelTableModel::FrequencyColumn, ChannelTableModel::SortRole).toLongLong() >= 0;
        // Having no band is not enough for the outside choice: a channel without a frequency has
        // none either, so it is kept out by its negative sort value. With a band's name chosen,
        // the names must match exactly.
        if (m_band == outsideBands() ? !band.isEmpty() || !hasFrequency : band != m_band)
            return false;
    }
    if (m_text.isEmpty())
        return true;
    for (int column : {ChannelTableModel::NumberColumn, ChannelTableModel::FrequencyColumn,
                       ChannelTableModel::LabelColumn, ChannelTableModel::NotesColumn, ChannelTableModel::BandColumn})
        if (cell(column).toString().contains(m_text, Qt::CaseInsensitive))
            return true;
    return false;
}

QVariant ChannelFilter::data(const QModelIndex &index, int role) const
{
    if (role != Qt::FontRole && role != Qt::ForegroundRole)
        return QSortFilterProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QAbstractItemModel *model = sourceModel();
    const auto flag = [&](int flagRole) { return model->data(source, flagRole).toBool(); };
    const int column = source.column();
    const bool stale = flag(ChannelTableModel::StaleRole) &&
                       (column == ChannelTableModel::LabelColumn || column == ChannelTableModel::NotesColumn);
    const bool failed = flag(ChannelTableModel::FailedRole);
    const bool changed = flag(ChannelTableModel::ChangedRole) && column == ChannelTableModel::FrequencyColumn;
    const bool noFrequency = column == ChannelTableModel::FrequencyColumn &&
                             model->data(source, ChannelTableModel::SortRole).toLongLong() < 0;
    if (role == Qt::FontRole) {
        // An invalid QVariant leaves the view its own font; a default QFont would replace it.
        if (!changed && !stale && !noFrequency)
            return QVariant();
        QFont font;
        font.setBold(changed);
        font.setItalic(stale || noFrequency);
        return font;
    }
    // Asked before the grey, so a failed write to a channel without a frequency shows red.
    if (failed && (column == ChannelTableModel::FrequencyColumn || column == ChannelTableModel::StateColumn))
        return QBrush(Qt::red);
    if (stale || noFrequency)
        return QBrush(Qt::gray);
    return QVariant();
}
