// SPDX-License-Identifier: GPL-3.0-or-later
#include "stepdialog.h"

#include "configvalues.h"
#include "step.h"
#include "uiseams.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

LabeledIntegerEdit::LabeledIntegerEdit(UiSeams &seams, QWidget *parent) : QWidget(parent), m_seams(seams)
{
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setTextFormat(Qt::PlainText);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit"));
    m_label->setBuddy(m_edit);
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);
}

std::optional<int32_t> LabeledIntegerEdit::value() const
{
    return integerFromText(m_edit->text());
}

void LabeledIntegerEdit::setValue(int32_t value)
{
    m_edit->setText(QString::number(value));
}

QString LabeledIntegerEdit::text() const
{
    return m_edit->text();
}

void LabeledIntegerEdit::setBackground(const QColor &color)
{
    QPalette p = m_edit->palette();
    p.setColor(QPalette::Base, color);
    m_edit->setPalette(p);
}

void LabeledIntegerEdit::resetBackground()
{
    // An empty palette resolves nothing of its own: the field takes its window's colours again.
    m_edit->setPalette(QPalette());
}

QColor LabeledIntegerEdit::background() const
{
    return m_edit->palette().color(QPalette::Base);
}

bool LabeledIntegerEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn) {
            emit entered();
        } else if (event->type() == QEvent::FocusOut) {
            // Only a move to another control of this window counts: switching windows or opening a menu
            // is not leaving the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !value())
                // The box must not open inside the focus change: the click that moved the focus is still
                // being delivered.
                QTimer::singleShot(0, this, &LabeledIntegerEdit::checkLeftText);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LabeledIntegerEdit::checkLeftText()
{
    // The window may have been closed by the very click that took the focus away.
    if (!isVisible() || value())
        return;
    m_seams.showMessage(this, QGuiApplication::applicationDisplayName(),
                        tr("%1 is not a valid number").arg(m_edit->text()));
    m_edit->setFocus(Qt::OtherFocusReason);
}

StepDialog::StepDialog(UiSeams &seams, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("stepDialog"));
    setWindowTitle(QStringLiteral("FSTEP"));
    setModal(false);
    setFixedSize(201, 93);

    m_stepEdit = new LabeledIntegerEdit(seams, this);
    m_stepEdit->setObjectName(QStringLiteral("stepEdit"));
    m_stepEdit->setGeometry(0, 0, 195, 50);
    m_stepEdit->label()->setText(tr("Enter step value in hertz"));
    m_stepEdit->label()->setGeometry(0, 0, 195, 19);
    m_stepEdit->edit()->setGeometry(0, 18, 195, 32);
    QFont f = m_stepEdit->edit()->font();
    f.setPixelSize(21);
    m_stepEdit->edit()->setFont(f);
    // The program's default step until the current one arrives.
    m_stepEdit->setValue(ConfigValues().programStep);

    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(0, 56, 96, 33);
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setGeometry(99, 56, 96, 33);
    setTabOrder(m_stepEdit, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);

    connect(m_okButton, &QPushButton::clicked, this, &StepDialog::acceptStep);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_stepEdit, &LabeledIntegerEdit::entered, m_stepEdit, &LabeledIntegerEdit::resetBackground);
}

void StepDialog::showEvent(QShowEvent *event)
{
    // A window brought back by the window manager is not shown anew. The field takes nothing typed until
    // the current step has filled it, so that the step read from the encoder never replaces a typed value.
    if (!event->spontaneous()) {
        m_stepEdit->setEnabled(false);
        m_okButton->setEnabled(false);
        emit shown();
    }
    QDialog::showEvent(event);
}

void StepDialog::setStep(int32_t step)
{
    const bool filling = !m_stepEdit->isEnabled();
    m_stepEdit->setValue(step);
    m_stepEdit->setEnabled(true);
    m_okButton->setEnabled(true);
    if (filling && isVisible())
        m_stepEdit->setFocus(Qt::OtherFocusReason);
}

void StepDialog::acceptStep()
{
    const std::optional<int32_t> entered = m_stepEdit->value();
    const std::optional<int32_t> step = entered ? programmableStepFrom(*entered) : std::nullopt;
    if (!step) {
        m_stepEdit->setBackground(QColor(0xFF, 0x00, 0x00));
        return;
    }
    m_stepEdit->resetBackground();
    emit stepChosen(*step);
}
