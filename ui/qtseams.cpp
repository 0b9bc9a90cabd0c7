// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtseams.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <unistd.h>

// Puts the program's questions to the operator with Qt's own dialogs and turns each result into
// the answer the caller expects. The message boxes live on the stack and block in exec, which runs
// a nested event loop, so other window code can run before an answer comes back. A null parent
// falls back to the window given to setMainWindow, or to no owner if that window is unset or
// already destroyed. Box texts are set as plain text, so angle brackets in a message are shown
// literally.
void QtSeams::showMessage(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner(parent));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

UiSeams::Answer QtSeams::askYesNoRetry(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Retry,
                    owner(parent));
    box.setTextFormat(Qt::PlainText);
    // Escape and the close box count as a press of this button, so dismissing the question answers
    // Retry; Closed is left for an exec result that names none of the three buttons.
    box.setEscapeButton(QMessageBox::Retry);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Retry:
        return Answer::Retry;
    default:
        return Answer::Closed;
    }
}

bool QtSeams::askYesNoStop(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Yes | QMessageBox::No, owner(parent));
    box.setTextFormat(Qt::PlainText);
    // Qt takes the sole No button as the escape button, so closing the box gives false.
    return box.exec() == QMessageBox::Yes;
}

bool QtSeams::askSafeOrRisky(QWidget *parent, const QString &caption, const QString &text, const QString &safeChoice,
                             const QString &riskyChoice)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, owner(parent));
    box.setTextFormat(Qt::PlainText);
    QPushButton *safe = box.addButton(safeChoice, QMessageBox::RejectRole);
    QPushButton *risky = box.addButton(riskyChoice, QMessageBox::AcceptRole);
    // Enter and Escape both land on the safe choice, so the risky one needs a deliberate press.
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    box.exec();
    // For custom buttons the number exec returns is opaque, so the pressed button itself is
    // compared.
    return box.clickedButton() == risky;
}

UiSeams::WriteChoice QtSeams::askWriteDiscardCancel(QWidget *parent, const QString &caption, const QString &text,
                                                    bool writeOffered)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, owner(parent));
    box.setTextFormat(Qt::PlainText);
    QPushButton *write = writeOffered
                             ? box.addButton(QCoreApplication::translate("QtSeams", "&Write"), QMessageBox::AcceptRole)
                             : nullptr;
    QPushButton *discard = box.addButton(QMessageBox::Discard);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // The first test matters when writing was not offered: write is then null and must not match a
    // null clickedButton.
    if (write && box.clickedButton() == write)
        return WriteChoice::Write;
    return box.clickedButton() == discard ? WriteChoice::Discard : WriteChoice::Cancel;
}

int QtSeams::execDialog(QDialog &dialog)
{
    return dialog.exec();
}

QString QtSeams::getSaveFileName(QWidget *parent, const QString &caption, const QString &preset, const QString &filter)
{
    // No confirmation before replacing a file and no default extension: the name is used as typed.
    return QFileDialog::getSaveFileName(owner(parent), caption, preset, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString QtSeams::getOpenFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileName(owner(parent), caption, QString(), filter);
}

bool QtSeams::reportError(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("QtSeams", "Error"), text, QMessageBox::NoButton,
                    owner(parent));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QCoreApplication::translate("QtSeams", "Press OK to go on, or Abort to end the program."));
    box.addButton(QMessageBox::Ok);
    box.addButton(QMessageBox::Abort);
    box.setEscapeButton(QMessageBox::Ok);
    // Only Abort gives false. Ending the program is left to the caller.
    return box.exec() != QMessageBox::Abort;
}

void QtSeams::exitProgram(int status)
{
    // _exit does not flush the stdio buffers as exit does, so pending output is written out first.
    std::fflush(nullptr);
    // At once: no further event is handled and no window code runs after this point.
    ::_exit(status);
}

bool QtSeams::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
