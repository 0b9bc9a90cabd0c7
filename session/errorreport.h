// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class StatusLine;
class UiSeams;

// The report of an error that ended what the program was doing (a reply that cannot be read, a save that
// failed). The box opens on the next turn of the event loop, never inside the handler that found the error,
// so that an exchange's completion returns first and the queue goes on while the box is open. Never stacks a
// second box: while one is open, or about to open, a further error replaces the status line's text instead.
class ErrorReport : public QObject {
    Q_OBJECT
public:
    ErrorReport(UiSeams &seams, StatusLine &status, QObject *parent = nullptr);

    void report(const QString &text);

signals:
    // The operator chose to end the program in the box.
    void endRequested();

private:
    UiSeams &m_seams;
    StatusLine &m_status;
    bool m_boxOpen = false;
};
