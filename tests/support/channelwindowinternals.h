// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests look at inside the channel window: its menu items, table, undo history, message line and write
// button, and what those run, called directly. The main window only opens it.
#include "channelwindow.h"

#include <QString>

struct ChannelWindowInternals {
    ChannelWindow &w;

    const ChannelWindow::Actions &actions() const { return w.m_actions; }
    QTableView *table() const { return w.m_table; }
    ChannelFilter *filter() const { return w.m_filter; }
    QUndoStack *undoStack() const { return w.m_undo; }
    QLabel *messageLine() const { return w.m_message; }
    QPushButton *writeButton() const { return w.m_writeButton; }
    ChannelWriteDialog *writeDialog() const { return w.m_writeDialog; }

    void readFromEncoder() { w.readFromEncoder(); }
    void exportCsv(bool forChannelEditor) { w.exportCsv(forChannelEditor); }
    void writeChanges() { w.writeChanges(); }
    // A cell as its editor commits it.
    void editCell(int channel, int column, const QString &text) { w.editCell(channel, column, text); }
};

inline ChannelWindowInternals internals(ChannelWindow &window)
{
    return ChannelWindowInternals{window};
}
