// SPDX-License-Identifier: GPL-3.0-or-later
#include "serveraddressdialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

// Collects an address and an allow-list as plain text and hands both on without judging them.
// Showing the window emits shown() so that the fields can be filled; OK, or Enter in either field,
// emits addressChosen() with both texts and leaves the window open. The receiver answers through
// the two mark functions, which colour a refused text red until it changes. Cancel only hides the
// window.
ServerAddressDialog::ServerAddressDialog(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("serverAddressDialog"));
    setWindowTitle(tr("Enter address:port"));
    // The rows stacked below fill the height exactly: 36 + 18 + 36 + 32 = 122.
    setFixedSize(312, 122);

    m_addressEdit = new QLineEdit(this);
    m_addressEdit->setObjectName(QStringLiteral("addressEdit"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(16);
    m_addressEdit->setFont(arial);
    m_addressEdit->setGeometry(0, 0, 312, 36);

    QFont sans(QStringLiteral("Sans"));
    sans.setPixelSize(13);
    // Who may connect, beside where: the protocol has no password.
    m_allowLabel = new QLabel(tr("&Allowed hosts (IPv4, CIDR):"), this);
    m_allowLabel->setFont(sans);
    m_allowLabel->setGeometry(4, 36, 308, 18);
    m_allowEdit = new QLineEdit(this);
    m_allowEdit->setObjectName(QStringLiteral("allowListEdit"));
    m_allowEdit->setFont(sans);
    m_allowEdit->setGeometry(0, 54, 312, 36);
    m_allowEdit->setPlaceholderText(tr("none: nobody may connect"));
    // The buddy makes the label's Alt+A shortcut move the focus to this field.
    m_allowLabel->setBuddy(m_allowEdit);
    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(0, 90, 156, 32);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setGeometry(156, 90, 156, 32);
    for (QPushButton *b : {m_okButton, m_cancelButton})
        b->setFont(sans);

    // textChanged also fires when the program sets a different text, so a mark must be set after
    // the text, not before it.
    connect(m_addressEdit, &QLineEdit::textChanged, this, [this] { markInvalid(false); });
    // A plain QWidget has no default button as QDialog does, so Enter is connected for each field.
    connect(m_addressEdit, &QLineEdit::returnPressed, this, &ServerAddressDialog::acceptAddress);
    connect(m_allowEdit, &QLineEdit::textChanged, this, [this] { markAllowListInvalid(false); });
    connect(m_allowEdit, &QLineEdit::returnPressed, this, &ServerAddressDialog::acceptAddress);
    connect(m_okButton, &QPushButton::clicked, this, &ServerAddressDialog::acceptAddress);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::hide);
}

void ServerAddressDialog::showEvent(QShowEvent *event)
{
    // Emitted before the window is placed and drawn, so a directly connected slot fills the fields
    // in time.
    emit shown();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QWidget::showEvent(event);
}

void ServerAddressDialog::setAddressText(const QString &text)
{
    m_addressEdit->setText(text);
}

void ServerAddressDialog::setAllowListText(const QString &text)
{
    m_allowEdit->setText(text);
}

namespace {

void markRed(QLineEdit *edit, bool invalid)
{
    // Works on a copy of the field's palette, so that only the text colour changes and the other
    // roles stay.
    QPalette p = edit->palette();
    p.setColor(QPalette::Text, invalid ? QColor(0xFF, 0x00, 0x00) : QColor(Qt::black));
    edit->setPalette(p);
}

} // namespace

void ServerAddressDialog::markInvalid(bool invalid)
{
    markRed(m_addressEdit, invalid);
}

void ServerAddressDialog::markAllowListInvalid(bool invalid)
{
    markRed(m_allowEdit, invalid);
}

void ServerAddressDialog::acceptAddress()
{
    emit addressChosen(m_addressEdit->text(), m_allowEdit->text());
}
