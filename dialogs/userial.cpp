/*
 * Asks for the serial port's device path and reports which of three buttons ended the dialog. On
 * showing, FormShow() fills the field from m_portName and attaches a completer built from the
 * devices found under /dev at that moment. OK completes the typed path in the field itself; each
 * button then ends the dialog through done() with its own result. m_portName is only read here, so
 * an accepted path stays in EDSERIAL for whoever takes the result.
 */
#include "userial.h"

#include <QCompleter>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// The serial devices present, by-id names first: an adapter that changed its ttyUSB number keeps its name.
QStringList SerialDevices()
{
    QStringList devices;
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    // QDir::System is needed because device nodes are not regular files. A missing by-id directory
    // simply gives an empty list.
    for (const QString &name : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        devices << byId.filePath(name);
    const QDir dev(QStringLiteral("/dev"));
    // The pattern order is the order of the offers. An adapter with a by-id link can appear twice,
    // once under each name.
    for (const char *pattern : {"ttyUSB*", "ttyACM*", "ttyS*"}) {
        for (const QString &name : dev.entryList({QString::fromLatin1(pattern)}, QDir::System, QDir::Name))
            devices << dev.filePath(name);
    }
    return devices;
}

} // namespace

TFSERIAL::TFSERIAL(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSERIAL"));
    setWindowTitle(QStringLiteral("Serial port"));
    setFixedSize(286, 72);

    EDSERIAL = new QLineEdit(this);
    EDSERIAL->setObjectName(QStringLiteral("EDSERIAL"));
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(21);
    EDSERIAL->setFont(f);
    EDSERIAL->setGeometry(0, 0, 286, 42);

    BOK = new QPushButton(QStringLiteral("OK"), this);
    BOK->setObjectName(QStringLiteral("BOK"));
    BOK->setGeometry(0, 42, 96, 30);
    BCANCEL = new QPushButton(QStringLiteral("Cancel"), this);
    BCANCEL->setObjectName(QStringLiteral("BCANCEL"));
    BCANCEL->setGeometry(95, 42, 96, 30);
    BABORT = new QPushButton(QStringLiteral("&Abort"), this);
    BABORT->setObjectName(QStringLiteral("BABORT"));
    BABORT->setGeometry(190, 42, 96, 30);
    // Push buttons in a QDialog are auto-default, so the focused one would take over the Enter
    // key; with that off, Enter stays with OK.
    for (QPushButton *b : {BOK, BCANCEL, BABORT})
        b->setAutoDefault(false);
    BOK->setDefault(true);

    // The tab order differs from the order on screen: Abort is reached before Cancel.
    setTabOrder(EDSERIAL, BOK);
    setTabOrder(BOK, BABORT);
    setTabOrder(BABORT, BCANCEL);

    connect(BOK, &QPushButton::clicked, this, &TFSERIAL::BOKClick);
    connect(BCANCEL, &QPushButton::clicked, this, &TFSERIAL::BCANCELClick);
    connect(BABORT, &QPushButton::clicked, this, &TFSERIAL::BABORTClick);
}

QString TFSERIAL::WithDevPrefix(const QString &text)
{
    // "ttyACM0" becomes "/dev/ttyACM0". A text that already has the prefix comes back unchanged,
    // so applying this twice does no harm.
    return text.contains(QLatin1String("/dev/")) ? text : QStringLiteral("/dev/") + text;
}

void TFSERIAL::showEvent(QShowEvent *event)
{
    // Runs before the base class, which would otherwise choose a position for a dialog that has
    // not been moved yet.
    FormShow();
    QDialog::showEvent(event);
}

void TFSERIAL::FormShow()
{
    EDSERIAL->setText(m_portName.isEmpty() ? QStringLiteral("/dev/ttyUSB0") : QString::fromUtf8(m_portName));
    // Completion offers the devices present now; typing stays free.
    auto *completer = new QCompleter(SerialDevices(), EDSERIAL);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    // The completer of the previous showing goes, with its outdated device list; on the first
    // showing the pointer is null and delete does nothing.
    delete EDSERIAL->completer();
    EDSERIAL->setCompleter(completer);
    // Subtracting the dialog's own centre turns the screen's centre into a top-left corner; the
    // fixed size makes rect() right before the dialog appears.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    EDSERIAL->setFocus();
}

void TFSERIAL::BOKClick()
{
    // The field is rewritten before done(), so it holds the full path by the time the result is
    // delivered.
    EDSERIAL->setText(WithDevPrefix(EDSERIAL->text()));
    done(Ok);
}

void TFSERIAL::BCANCELClick()
{
    done(Cancel);
}

void TFSERIAL::BABORTClick()
{
    // A result separate from Cancel, so the two can be told apart.
    done(Abort);
}
