// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QShortcut;

// The progress of a channel transfer at the right end of the status line: a bar with the count of channels
// done and a Cancel button. Cancel and Esc only ask for the stop; the transfer decides where it stops.
class TransferProgress : public QWidget {
    Q_OBJECT
public:
    // Lies over the status line, left of keepClear (the network indicator, which is drawn above it), and
    // keeps the status text from running under it while shown.
    TransferProgress(QLabel *statusLine, QWidget *keepClear);

    void start(int channels);
    void setDone(int done);
    void finish();

    QProgressBar *bar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void cancelRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QLabel *m_statusLine;
    QWidget *m_keepClear;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    QShortcut *m_escape;
    QMargins m_statusMargins;
};
