// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <cstdint>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Go to Frequency dialog: one field for a frequency as the operator writes it (readFrequency), the
// rule under it, and OK / Cancel. OK with a text that cannot be read shows the reason under the field,
// also as the field's accessible description, and keeps the dialog open; with a frequency it reports it
// and closes. Cancel and Escape close without a word.
class GoToFrequencyDialog : public QDialog {
    Q_OBJECT
public:
    explicit GoToFrequencyDialog(QWidget *parent = nullptr);

    // The current frequency as the VFO line shows it, all of it selected, so that typing replaces it.
    void setFrequency(int32_t hz, bool usaFormat);
    // The start of the operator's typing (a digit that opened the dialog, say): the cursor after it,
    // nothing selected.
    void startWithText(const QString &typed);

    QLineEdit *frequencyEdit() const { return m_frequencyEdit; }
    QLabel *reasonLabel() const { return m_reasonLabel; }
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;

    void setVisible(bool visible) override;

signals:
    void frequencyChosen(int32_t hz);

private:
    void putCursorAtEnd();
    void acceptFrequency();
    void showReason(const QString &reason);
    void clearReason();

    QLineEdit *m_frequencyEdit = nullptr;
    QLabel *m_ruleLabel = nullptr;
    QLabel *m_reasonLabel = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    // The field holds the start of the operator's typing, not a frequency to be typed over.
    bool m_typingStarted = false;
};
