#include "uhelp.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>


TFMAN *FMAN = nullptr;

namespace {

// The manual, a resource made from manual.txt.in. Leading blanks, inner runs of blanks and the blank at the
// end of the wheel line are part of the text; the file's last line end is not.
QString ManualText()
{
    QFile file(QStringLiteral(":/manual.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    if (text.endsWith('\n'))
        text.chop(1);
    return QString::fromLatin1(text);
}

} // namespace

TFMAN::TFMAN(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FMAN"));
    setWindowTitle(QStringLiteral("Short usage summary"));
    resize(959, 348);

    MHELP = new QPlainTextEdit(this);
    MHELP->setObjectName(QStringLiteral("MHELP"));
    MHELP->setReadOnly(true);
    MHELP->setLineWrapMode(QPlainTextEdit::NoWrap);
    MHELP->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MHELP->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    mono.setPixelSize(16);
    MHELP->setFont(mono);
    MHELP->setPlainText(ManualText());

    BOK = new QPushButton(QStringLiteral("OK"), this);
    BOK->setObjectName(QStringLiteral("BOK"));
    BOK->setFixedHeight(32);
    connect(BOK, &QPushButton::clicked, this, &TFMAN::BOKClick);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MHELP, 1);
    layout->addWidget(BOK);
}

TFMAN::~TFMAN()
{
    if (FMAN == this)
        FMAN = nullptr;
}

void TFMAN::BOKClick()
{
    hide();
}
