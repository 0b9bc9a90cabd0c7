// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelwritedialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Puts the pending channel changes before the operator and asks for Write or Cancel. The
// constructor builds the widgets with an empty list, and setChanges fills the heading and the
// list, each call replacing the lines of the last. Nothing is written from here: the answer is
// only the dialog's result, accepted or rejected.
ChannelWriteDialog::ChannelWriteDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Write changes"));
    m_heading = new QLabel(this);
    m_heading->setWordWrap(true);
    m_list = new QPlainTextEdit(this);
    m_list->setReadOnly(true);
    m_list->setAccessibleName(tr("Channels to write"));
    m_heading->setBuddy(m_list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_write = buttons->addButton(tr("&Write"), QDialogButtonBox::AcceptRole);
    m_write->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(480, 360);
}

void ChannelWriteDialog::setChanges(const QStringList &lines)
{
    m_lines = lines;
    // Only a count of 1 takes the singular text; 3 lines give "Write these 3 changes", and an
    // empty list would read "these 0 changes".
    m_heading->setText(lines.size() == 1
                           ? tr("Write this change to the encoder? Each channel is read back to check it.")
                           : tr("Write these %1 changes to the encoder? Each channel is read back to "
                                "check it.")
                                 .arg(lines.size()));
    m_list->setPlainText(lines.join(QLatin1Char('\n')));
}
