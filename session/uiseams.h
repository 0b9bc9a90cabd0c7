// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

// The program's name: the caption of its boxes.
inline constexpr char kProgramName[] = "KV284Control";

class QDialog;
class QWidget;

// Everything that would block a test or end the process goes through here: message boxes, the modal
// port dialog, file dialogs, the end of the program and the desktop's browser. The program uses QtSeams
// (ui/); tests hand a scripted implementation that answers at once to the main window, which passes it on.
// A null parent stands for the main window.
class UiSeams {
public:
    virtual ~UiSeams() = default;

    // A plain message box with an OK button.
    virtual void showMessage(QWidget *parent, const QString &caption, const QString &text) = 0;

    enum class Answer { Yes, No, Retry, Closed };
    // A confirmation box with Yes, No and Retry.
    virtual Answer askYesNoRetry(QWidget *parent, const QString &caption, const QString &text) = 0;
    // A Yes/No box with a stop icon; true only for Yes.
    virtual bool askYesNoStop(QWidget *parent, const QString &caption, const QString &text) = 0;

    // A warning box with two buttons. The first is the safe choice: the default, and what Escape and closing
    // the box choose. True only when the operator chooses the second.
    virtual bool askSafeOrRisky(QWidget *parent, const QString &caption, const QString &text, const QString &safeChoice,
                                const QString &riskyChoice) = 0;

    enum class WriteChoice { Write, Discard, Cancel };
    // Unwritten work before the program ends: Write (offered only when writeOffered), Discard, or Cancel, which
    // is the default and what Escape and closing the box choose.
    virtual WriteChoice askWriteDiscardCancel(QWidget *parent, const QString &caption, const QString &text,
                                              bool writeOffered) = 0;

    // Runs a dialog modally and returns its result code (QDialog::exec in the program).
    virtual int execDialog(QDialog &dialog) = 0;

    // Empty text when the operator cancels.
    virtual QString getSaveFileName(QWidget *parent, const QString &caption, const QString &preset,
                                    const QString &filter) = 0;
    virtual QString getOpenFileName(QWidget *parent, const QString &caption, const QString &filter) = 0;

    // The error report: the box for an error that ended what the program was doing (a reply that cannot be
    // read, a save that failed); true to go on, false to end the program.
    virtual bool reportError(QWidget *parent, const QString &text) = 0;

    // Ends the process with the status. The program's never returns; a test's records the status and returns,
    // and the session then does nothing more.
    virtual void exitProgram(int status) = 0;

    // Asks the desktop to open a web address; false when it cannot.
    virtual bool openUrl(const QUrl &url) = 0;
};
