// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "uiseams.h"

#include <QPointer>
#include <QWidget>

// The seams as the program runs them: Qt's message boxes, modal dialogs and file dialogs over the main
// window, the desktop's browser, and the process's end.
class QtSeams : public UiSeams {
public:
    // The window that boxes asked for without a parent belong to.
    void setMainWindow(QWidget *window) { m_mainWindow = window; }

    void showMessage(QWidget *parent, const QString &caption, const QString &text) override;
    Answer askYesNoRetry(QWidget *parent, const QString &caption, const QString &text) override;
    bool askYesNoStop(QWidget *parent, const QString &caption, const QString &text) override;
    WriteChoice askWriteDiscardCancel(QWidget *parent, const QString &caption, const QString &text,
                                      bool writeOffered) override;
    bool askSafeOrRisky(QWidget *parent, const QString &caption, const QString &text, const QString &safeChoice,
                        const QString &riskyChoice) override;
    int execDialog(QDialog &dialog) override;
    QString getSaveFileName(QWidget *parent, const QString &caption, const QString &preset,
                            const QString &filter) override;
    QString getOpenFileName(QWidget *parent, const QString &caption, const QString &filter) override;
    bool reportError(QWidget *parent, const QString &text) override;
    void exitProgram(int status) override;
    bool openUrl(const QUrl &url) override;

private:
    QWidget *owner(QWidget *parent) const { return parent ? parent : m_mainWindow.data(); }

    QPointer<QWidget> m_mainWindow;
};
