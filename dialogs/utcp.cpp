/*
 * Lets the operator point the rig-control server at another address and restarts its listener
 * there. Showing the dialog fills the field from the server; OK or Enter splits the text, stops
 * the server and calls listen(), which either answers at once or is still resolving a host name.
 * In the second case m_awaitingListen carries the request over to the listenFinished handler, and
 * success on both paths ends in listenAccepted(). FKV284 and its KV284Server must exist before
 * construction, because the constructor connects to the server.
 */
#include "utcp.h"

#include "rigserver.h"
#include "ukv284.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <utility>

const char invalidsyntax[] = "Invalid syntax, use address:port";

TFTCP *FTCP = nullptr;

TFTCP::TFTCP(QWidget *parent) : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    FTCP = this;
    setObjectName(QStringLiteral("FTCP"));
    setWindowTitle(QStringLiteral("Enter address:port"));
    setFixedSize(312, 68);

    EDADDPORT = new QLineEdit(this);
    EDADDPORT->setObjectName(QStringLiteral("EDADDPORT"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(16);
    EDADDPORT->setFont(arial);
    EDADDPORT->setGeometry(0, 0, 312, 36);

    QFont sans(QStringLiteral("Sans"));
    sans.setPixelSize(13);
    BOK = new QPushButton(QStringLiteral("OK"), this);
    BOK->setObjectName(QStringLiteral("BOK"));
    BOK->setGeometry(0, 36, 156, 32);
    BCANCEL = new QPushButton(QStringLiteral("Cancel"), this);
    BCANCEL->setObjectName(QStringLiteral("BCANCEL"));
    BCANCEL->setGeometry(156, 36, 156, 32);
    for (QPushButton *b : {BOK, BCANCEL})
        b->setFont(sans);

    connect(EDADDPORT, &QLineEdit::textChanged, this, [this] { EDADDPORTChange(); });
    connect(EDADDPORT, &QLineEdit::returnPressed, this, [this] { FKV284->Guarded([this] { BOKClick(); }); });
    connect(BOK, &QPushButton::clicked, this, [this] { FKV284->Guarded([this] { BOKClick(); }); });
    connect(BCANCEL, &QPushButton::clicked, this, [this] { BCANCELClick(); });
    // A host name is looked up in the background; the dialog closes or complains when the listen ends.
    connect(FKV284->KV284Server, &RigServer::listenFinished, this, [this](bool listening) {
        // Clearing the flag as it is read ties one OK to one result; a listenFinished that no OK
        // here is waiting for leaves the dialog untouched.
        if (!std::exchange(m_awaitingListen, false))
            return;
        FKV284->Guarded([&] { listening ? listenAccepted() : markInvalid(true); });
    });
}

TFTCP::~TFTCP()
{
    // A later instance may have taken over FTCP, and its pointer must survive this one's end.
    if (FTCP == this)
        FTCP = nullptr;
}

TFTCP::AddressFields TFTCP::SplitAddress(const QString &text)
{
    const QStringList fields = text.left(255).split(QLatin1Char(':'));
    // value() gives an empty string for a missing field, so "localhost" yields no port and
    // "::1:4532" no host; BOKClick() refuses both.
    return {fields.value(0), fields.value(1)};
}

void TFTCP::showEvent(QShowEvent *event)
{
    FormShow();
    QWidget::showEvent(event);
}

void TFTCP::FormShow()
{
    const RigServer *server = FKV284->KV284Server;
    // When this alters the text, textChanged runs EDADDPORTChange(), so red left by an earlier
    // attempt turns black again.
    EDADDPORT->setText(server->host() + QLatin1Char(':') + QString::number(server->port()));
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFTCP::markInvalid(bool invalid)
{
    QPalette p = EDADDPORT->palette();
    p.setColor(QPalette::Text, invalid ? QColor(0xFF, 0x00, 0x00) : QColor(Qt::black));
    EDADDPORT->setPalette(p);
}

void TFTCP::EDADDPORTChange()
{
    markInvalid(false);
}

void TFTCP::BCANCELClick()
{
    hide();
}

void TFTCP::BOKClick()
{
    const AddressFields fields = SplitAddress(EDADDPORT->text());
    if (fields.host.isEmpty() || fields.port.isEmpty()) {
        FKV284->setStatusText(QString::fromLatin1(invalidsyntax));
        markInvalid(true);
        return;
    }
    RigServer *server = FKV284->KV284Server;
    FKV284->StopServer();
    server->setHost(fields.host);
    bool ok = false;
    // The whole field must be a number that fits 32 signed bits: "4532x" and "3000000000" are
    // refused here, while "70000" passes on to the mask.
    const int32_t value = fields.port.toInt(&ok);
    if (!ok) {
        FKV284->setStatusText(QString::fromLatin1(invalidsyntax));
        markInvalid(true);
        return;
    }
    // The low 16 bits: "70000" gives 4464, "-1" gives 65535.
    const quint16 port = quint16(uint32_t(value) & 0xFFFF);
    // With the flag down, a result signalled while listen() is still running is ignored by the
    // handler, and the return value decides.
    m_awaitingListen = false;
    if (!server->listen(fields.host, port)) {
        if (server->isResolving())
            m_awaitingListen = true;
        else
            markInvalid(true);
        return;
    }
    listenAccepted();
}

void TFTCP::listenAccepted()
{
    // A working address clears the complaint about an earlier attempt.
    const QString status = FKV284->statusText();
    // Any other status text stays as it is.
    if (status == QLatin1String(invalidsyntax) || status.startsWith(QLatin1String("NET Error: ")))
        FKV284->setStatusText(QString());
    FKV284->SaveConfig();
    hide();
}
