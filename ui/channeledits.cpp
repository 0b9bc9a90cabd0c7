// SPDX-License-Identifier: GPL-3.0-or-later
#include "channeledits.h"

#include <QLineEdit>

ChannelEditCommand::ChannelEditCommand(ChannelTableModel &table, const QString &text,
                                       const QMap<int, ChannelEdit> &after)
    : QUndoCommand(text), m_table(table)
{
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        ChannelEdit wanted = *it;
        // A frequency the record holds is no change: compared as the table keeps it.
        if (wanted.frequency && m_table.recordFrequency(it.key()) == wanted.frequency)
            wanted.frequency.reset();
        ChannelEdit before = m_table.edit(it.key());
        if (wanted == before)
            continue;
        // The frequency the channel showed: once a write has put the new one in its record, undoing the edit
        // makes the old frequency a change to write again.
        if (!before.frequency)
            before.frequency = m_table.recordFrequency(it.key());
        m_before.insert(it.key(), before);
        m_after.insert(it.key(), wanted);
    }
}

void ChannelEditCommand::undo()
{
    for (auto it = m_before.cbegin(); it != m_before.cend(); ++it)
        m_table.setEdit(it.key(), *it);
}

void ChannelEditCommand::redo()
{
    for (auto it = m_after.cbegin(); it != m_after.cend(); ++it)
        m_table.setEdit(it.key(), *it);
}

ChannelCellDelegate::ChannelCellDelegate(Commit commit, QObject *parent)
    : QStyledItemDelegate(parent), m_commit(std::move(commit))
{
}

void ChannelCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    if (const auto *line = qobject_cast<QLineEdit *>(editor))
        m_commit(index, line->text());
}
