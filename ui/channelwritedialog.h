// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Write changes: every channel to be written, its frequency as read and the new one, and Write / Cancel.
class ChannelWriteDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChannelWriteDialog(QWidget *parent = nullptr);

    // One line per channel: "Channel 007: 7.100,000 -> 7.074,000".
    void setChanges(const QStringList &lines);
    QStringList changes() const { return m_lines; }
    QPushButton *writeButton() const { return m_write; }

private:
    QLabel *m_heading;
    QPlainTextEdit *m_list;
    QPushButton *m_write;
    QStringList m_lines;
};
