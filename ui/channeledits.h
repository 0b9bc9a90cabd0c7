// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "channeltablemodel.h"

#include <QMap>
#include <QStyledItemDelegate>
#include <QUndoCommand>

#include <functional>

// One step of the channel table's undo history: an edit, a paste, an import or a clear, as each channel's
// edit before and after it.
class ChannelEditCommand : public QUndoCommand {
public:
    // The channels whose edit would not change are left out.
    ChannelEditCommand(ChannelTableModel &table, const QString &text, const QMap<int, ChannelEdit> &after);
    // Nothing would change.
    bool isEmpty() const { return m_after.isEmpty(); }

    void undo() override;
    void redo() override;

private:
    ChannelTableModel &m_table;
    QMap<int, ChannelEdit> m_before;
    QMap<int, ChannelEdit> m_after;
};

// The table's cell editor hands what was typed to the window (which checks it and makes the undo step)
// instead of writing it into the model itself.
class ChannelCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Commit = std::function<void(const QModelIndex &index, const QString &text)>;
    ChannelCellDelegate(Commit commit, QObject *parent = nullptr);

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    Commit m_commit;
};
