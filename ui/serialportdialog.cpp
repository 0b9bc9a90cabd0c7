// SPDX-License-Identifier: GPL-3.0-or-later
#include "serialportdialog.h"

#include <QCompleter>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// The serial devices present, by-id names first: an adapter that changed its ttyUSB number keeps its name.
QStringList serialDevices()
{
    // A device with a by-id link is listed twice, by its link and by its node. If the by-id
    // directory is missing, that part is simply empty.
    QStringList devices;
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    for (const QString &name : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        devices << byId.filePath(name);
    const QDir dev(QStringLiteral("/dev"));
    for (const char *pattern : {"ttyUSB*", "ttyACM*", "ttyS*"}) {
        // Device nodes are not regular files, so the System filter is needed to list them. The
        // order is by text within each pattern: ttyUSB10 comes before ttyUSB2.
        for (const QString &name : dev.entryList({QString::fromLatin1(pattern)}, QDir::System, QDir::Name))
            devices << dev.filePath(name);
    }
    return devices;
}

} // namespace

SerialPortDialog::SerialPortDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("serialPortDialog"));
    setWindowTitle(tr("Serial port"));
    setFixedSize(286, 72);

    m_portEdit = new QLineEdit(this);
    m_portEdit->setObjectName(QStringLiteral("portEdit"));
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(21);
    m_portEdit->setFont(f);
    m_portEdit->setGeometry(0, 0, 286, 42);

    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(0, 42, 96, 30);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setGeometry(95, 42, 96, 30);
    m_abortButton = new QPushButton(tr("&Abort"), this);
    m_abortButton->setObjectName(QStringLiteral("abortButton"));
    m_abortButton->setGeometry(190, 42, 96, 30);
    // QDialog makes a focused auto-default button the default one, and Enter would then press it
    // instead of OK.
    for (QPushButton *b : {m_okButton, m_cancelButton, m_abortButton})
        b->setAutoDefault(false);
    m_okButton->setDefault(true);

    // Tab goes from OK to Abort and then to Cancel, although Cancel lies between them on screen.
    setTabOrder(m_portEdit, m_okButton);
    setTabOrder(m_okButton, m_abortButton);
    setTabOrder(m_abortButton, m_cancelButton);

    connect(m_okButton, &QPushButton::clicked, this, &SerialPortDialog::acceptPort);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { done(Cancel); });
    connect(m_abortButton, &QPushButton::clicked, this, [this] { done(Abort); });
}

QString SerialPortDialog::withDevPrefix(const QString &text)
{
    // "ttyUSB1" becomes "/dev/ttyUSB1", "/dev/serial/by-id/x" stays as it is, and an empty text
    // becomes "/dev/".
    return text.contains(QLatin1String("/dev/")) ? text : QStringLiteral("/dev/") + text;
}

void SerialPortDialog::showEvent(QShowEvent *event)
{
    // The field is filled before the window appears, so a text left from a cancelled round gives
    // way to the configured name.
    fillIn();
    QDialog::showEvent(event);
}

void SerialPortDialog::fillIn()
{
    m_portEdit->setText(m_portName.isEmpty() ? QStringLiteral("/dev/ttyUSB0") : QString::fromUtf8(m_portName));
    // Completion offers the devices present now; typing stays free.
    auto *completer = new QCompleter(serialDevices(), m_portEdit);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    // The completer of an earlier show holds an old device list. On the first show there is none,
    // and deleting null does nothing.
    delete m_portEdit->completer();
    m_portEdit->setCompleter(completer);
    // The widget's own centre is (142, 35), so on a 1920x1080 area starting at 0,0 with centre
    // (959, 539) it moves to (817, 504).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_portEdit->setFocus();
}

void SerialPortDialog::acceptPort()
{
    // The completed name is written back before the dialog ends, because portName() reads the
    // field itself. Whether the device exists is not checked here.
    m_portEdit->setText(withDevPrefix(m_portEdit->text()));
    done(Ok);
}

QString SerialPortDialog::portName() const
{
    return m_portEdit->text();
}
