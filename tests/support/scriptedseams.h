// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Seams that answer at once from a script, so that window tests never block on a box or a dialog. The test
// hands them to the main window it makes.
#include "uiseams.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class ScriptedSeams : public UiSeams {
public:
    struct Box {
        QString kind, caption, text;
    };
    QList<Box> boxes;

    // Answers, taken in order; when a list runs dry the default stands.
    QList<Answer> yesNoRetryAnswers;
    QList<bool> yesNoStopAnswers;
    // true chooses the risky button; without a script the safe one stands, as the box's default does.
    QList<bool> riskyChoices;
    // Each modal dialog gets the next function, which fills in the dialog and returns its result.
    QList<std::function<int(QDialog &)>> dialogScript;
    QStringList saveFileNames, openFileNames;
    bool errorReportGoesOn = true;
    bool openUrlSucceeds = true;
    QList<QUrl> openedUrls;
    // Runs inside each box, as the box's own event loop would let it.
    std::function<void()> whileBoxOpen;

    void showMessage(QWidget *, const QString &caption, const QString &text) override
    {
        record("message", caption, text);
    }
    Answer askYesNoRetry(QWidget *, const QString &caption, const QString &text) override
    {
        record("yesnoretry", caption, text);
        // Without a script the operator gives up: a test never loops on a dead encoder.
        return yesNoRetryAnswers.isEmpty() ? Answer::No : yesNoRetryAnswers.takeFirst();
    }
    bool askYesNoStop(QWidget *, const QString &caption, const QString &text) override
    {
        record("yesnostop", caption, text);
        return yesNoStopAnswers.isEmpty() ? false : yesNoStopAnswers.takeFirst();
    }
    bool askSafeOrRisky(QWidget *, const QString &caption, const QString &text, const QString &safeChoice,
                        const QString &riskyChoice) override
    {
        record("saferisky", caption, text + QLatin1Char('|') + safeChoice + QLatin1Char('|') + riskyChoice);
        return riskyChoices.isEmpty() ? false : riskyChoices.takeFirst();
    }
    // Without a script the box's default stands: Cancel.
    QList<WriteChoice> writeChoices;
    WriteChoice askWriteDiscardCancel(QWidget *, const QString &caption, const QString &text,
                                      bool writeOffered) override
    {
        record("writediscardcancel", caption, text + (writeOffered ? QLatin1String("|Write") : QLatin1String("")));
        return writeChoices.isEmpty() ? WriteChoice::Cancel : writeChoices.takeFirst();
    }
    int execDialog(QDialog &dialog) override
    {
        record("dialog", dialog.windowTitle(), QString());
        if (dialogScript.isEmpty())
            return QDialog::Rejected;
        dialog.show();
        const int result = dialogScript.takeFirst()(dialog);
        dialog.hide();
        return result;
    }
    QString getSaveFileName(QWidget *, const QString &caption, const QString &preset, const QString &filter) override
    {
        record("save", caption, preset + QLatin1Char('|') + filter);
        return saveFileNames.isEmpty() ? QString() : saveFileNames.takeFirst();
    }
    QString getOpenFileName(QWidget *, const QString &caption, const QString &filter) override
    {
        record("open", caption, filter);
        return openFileNames.isEmpty() ? QString() : openFileNames.takeFirst();
    }
    bool reportError(QWidget *, const QString &text) override
    {
        record("error", QString(), text);
        return errorReportGoesOn;
    }
    // Where the program would end: the status, kept for the test.
    std::optional<int> exitStatus;
    void exitProgram(int status) override
    {
        if (!exitStatus)
            exitStatus = status;
    }
    bool openUrl(const QUrl &url) override
    {
        openedUrls << url;
        return openUrlSucceeds;
    }

    QStringList texts(const QString &kind) const
    {
        QStringList out;
        for (const Box &b : boxes)
            if (b.kind == kind)
                out << b.text;
        return out;
    }

private:
    void record(const char *kind, const QString &caption, const QString &text)
    {
        boxes << Box{QString::fromLatin1(kind), caption, text};
        if (whileBoxOpen)
            whileBoxOpen();
    }
};
