// SPDX-License-Identifier: GPL-3.0-or-later
#include "gotofrequencydialog.h"

#include "frequencytext.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Lets the operator type a frequency, checks it with readFrequency and hands the value on through
// frequencyChosen. The field is filled beforehand either by setFrequency, with a frequency to be
// typed over, or by startWithText, with text to be continued; both drop an earlier refusal. A
// refused text keeps the dialog open with the reason below the field until the text is edited.
GoToFrequencyDialog::GoToFrequencyDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("goToFrequencyDialog"));
    setWindowTitle(tr("Go to Frequency"));

    m_frequencyEdit = new QLineEdit(this);
    m_frequencyEdit->setObjectName(QStringLiteral("frequencyEdit"));
    auto *frequencyLabel = new QLabel(tr("&Frequency:"), this);
    frequencyLabel->setObjectName(QStringLiteral("frequencyLabel"));
    frequencyLabel->setBuddy(m_frequencyEdit);

    m_ruleLabel = new QLabel(frequencyRuleText(), this);
    m_ruleLabel->setObjectName(QStringLiteral("ruleLabel"));
    m_ruleLabel->setTextFormat(Qt::PlainText);

    m_reasonLabel = new QLabel(this);
    m_reasonLabel->setObjectName(QStringLiteral("reasonLabel"));
    m_reasonLabel->setTextFormat(Qt::PlainText);
    m_reasonLabel->setWordWrap(true);
    QPalette red = m_reasonLabel->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    m_reasonLabel->setPalette(red);
    m_reasonLabel->hide();

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttons"));
    // Both getters look the button up in m_buttons, so they work only once the box exists.
    okButton()->setObjectName(QStringLiteral("okButton"));
    cancelButton()->setObjectName(QStringLiteral("cancelButton"));

    auto *form = new QFormLayout;
    form->addRow(frequencyLabel, m_frequencyEdit);
    form->addRow(QString(), m_ruleLabel);
    form->addRow(QString(), m_reasonLabel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttons);
    // The dialog keeps to its size hint, so it grows when the reason appears and shrinks when it
    // is hidden again; the operator cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Needs the field and both labels in place: it also gives the field the rule as its first
    // accessible description.
    clearReason();
    connect(m_buttons, &QDialogButtonBox::accepted, this, &GoToFrequencyDialog::acceptFrequency);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The reason speaks of the text that was refused; once that is changed it no longer applies.
    connect(m_frequencyEdit, &QLineEdit::textEdited, this, &GoToFrequencyDialog::clearReason);
}

QPushButton *GoToFrequencyDialog::okButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

QPushButton *GoToFrequencyDialog::cancelButton() const
{
    return m_buttons->button(QDialogButtonBox::Cancel);
}

void GoToFrequencyDialog::setFrequency(int32_t hz, bool usaFormat)
{
    // setText does not emit textEdited, so the connection made in the constructor would not clear
    // an old reason here.
    clearReason();
    m_typingStarted = false;
    m_frequencyEdit->setText(frequencyFieldText(hz, usaFormat));
    // With all of the text selected, the first key replaces the old frequency; m_typingStarted is
    // false, so setVisible leaves the selection alone.
    m_frequencyEdit->selectAll();
    m_frequencyEdit->setFocus(Qt::OtherFocusReason);
}

void GoToFrequencyDialog::startWithText(const QString &typed)
{
    clearReason();
    // Makes setVisible put the cursor back at the end after showing: started with "7", a following
    // "1" gives "71" and not just "1".
    m_typingStarted = true;
    m_frequencyEdit->setText(typed);
    putCursorAtEnd();
    m_frequencyEdit->setFocus(Qt::OtherFocusReason);
}

void GoToFrequencyDialog::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // A dialog being shown hands its focus widget a focus event of the Tab kind, and a line edit selects
    // all of its text on that: the started text would be replaced by the next key.
    if (visible && m_typingStarted)
        putCursorAtEnd();
}

void GoToFrequencyDialog::putCursorAtEnd()
{
    m_frequencyEdit->deselect();
    m_frequencyEdit->end(false);
}

void GoToFrequencyDialog::acceptFrequency()
{
    const FrequencyReading reading = readFrequency(m_frequencyEdit->text());
    if (!reading.hz) {
        showReason(reading.error);
        return;
    }
    clearReason();
    // Emitted before the dialog closes, so directly connected receivers have run by the time
    // accept() ends it.
    emit frequencyChosen(*reading.hz);
    accept();
}

void GoToFrequencyDialog::showReason(const QString &reason)
{
    m_reasonLabel->setText(reason);
    m_reasonLabel->show();
    // A screen reader reads the field's description with it: the reason, while it stands.
    m_frequencyEdit->setAccessibleDescription(reason);
    // The refused text stays in the field, and the focus goes back there so that it can be
    // corrected at once.
    m_frequencyEdit->setFocus(Qt::OtherFocusReason);
}

void GoToFrequencyDialog::clearReason()
{
    m_reasonLabel->hide();
    m_reasonLabel->clear();
    // With no reason standing, a screen reader hears the input rule as the field's description
    // again.
    m_frequencyEdit->setAccessibleDescription(m_ruleLabel->text());
}
