// SPDX-License-Identifier: GPL-3.0-or-later
#include "manualwindow.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The manual, a resource made from manual.txt.in, or from manual_<language>.txt.in in the operator's
// language: the catalogue names the file, so the manual follows the language the window is in. Leading
// blanks, inner runs of blanks and the blank at the end of the wheel line are part of the text; the file's
// last line end is not. The files are UTF-8.
QString manualText()
{
    //: The manual's file among the program's resources: the one written in this language, made from
    //: ui/manual_<language>.txt.in (":/manual_it.txt" for Italian).
    QFile file(ManualWindow::tr(":/manual.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        file.setFileName(QStringLiteral(":/manual.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
    }
    QByteArray text = file.readAll();
    if (text.endsWith('\n'))
        text.chop(1);
    return QString::fromUtf8(text);
}

} // namespace

ManualWindow::ManualWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("manualWindow"));
    setWindowTitle(tr("Short usage summary"));
    resize(959, 348);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("manualText"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    mono.setPixelSize(16);
    m_text->setFont(mono);
    m_text->setPlainText(manualText());

    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setFixedHeight(32);
    connect(m_okButton, &QPushButton::clicked, this, &QWidget::hide);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_okButton);
}
