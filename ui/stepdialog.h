// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>

class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class UiSeams;

// An integer entry field with its label above it. Typing stays free; when the field loses the focus to
// another control of its window holding a text that is not an integer, the operator is told
// "<text> is not a valid number" and the focus comes back.
class LabeledIntegerEdit : public QWidget {
    Q_OBJECT
public:
    explicit LabeledIntegerEdit(UiSeams &seams, QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    QLineEdit *edit() const { return m_edit; }

    // The integer in the field; none while its text is not one.
    std::optional<int32_t> value() const;
    // Shows the value in the plain format "0".
    void setValue(int32_t value);
    QString text() const;

    // The field's background: a colour of its own, or the toolkit's default.
    void setBackground(const QColor &color);
    void resetBackground();
    QColor background() const;

signals:
    // The field received the focus.
    void entered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkLeftText();

    UiSeams &m_seams;
    QLabel *m_label = nullptr;
    QLineEdit *m_edit = nullptr;
};

// The programmable step dialog: not modal; the main window stays usable while it is open. OK with a valid
// step reports it; the main window closes the dialog once the step is taken.
class StepDialog : public QDialog {
    Q_OBJECT
public:
    explicit StepDialog(UiSeams &seams, QWidget *parent = nullptr);

    void setStep(int32_t step);

    LabeledIntegerEdit *stepEdit() const { return m_stepEdit; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

signals:
    // The dialog opens: the step in force should be filled in.
    void shown();
    void stepChosen(int32_t step);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void acceptStep();

    LabeledIntegerEdit *m_stepEdit = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
