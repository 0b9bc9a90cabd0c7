/*
 * Builds the window with the program's name, version and licence link, and handles its two
 * actions. The constructor lays out a text label, a link label and a button; the button hides the
 * window, while clicks on the link label arrive through an event filter that passes them to
 * Label1Click(). Opening the link goes through Seams(), and a failure is shown by the main window,
 * so FKV284 must exist by then.
 */
#include "uabout.h"

#include "programversion.h"
#include "seams.h"
#include "ukv284.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

Tfabout *fabout = nullptr;

namespace {

QFont AboutFont()
{
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(16);
    f.setBold(true);
    return f;
}

} // namespace

// Qt::Window makes this a window of its own even with a parent, which still owns and deletes it.
Tfabout::Tfabout(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fabout"));
    setWindowTitle(QStringLiteral("Info"));
    resize(359, 247);

    LABOUT = new QLabel(this);
    LABOUT->setObjectName(QStringLiteral("LABOUT"));
    LABOUT->setTextFormat(Qt::PlainText);
    LABOUT->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    LABOUT->setFont(AboutFont());
    LABOUT->setText(
        QStringLiteral("Quelvan KV284 Encoder\nPC Control Program\nVersion ") + QLatin1String(kProgramVersion) +
        QStringLiteral("\n\n\n\n\n\nFor details see:"));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignCenter);
    // A separate font object, so that the underline stays off the text label and the button.
    QFont link = AboutFont();
    link.setUnderline(true);
    Label1->setFont(link);
    QPalette p = Label1->palette();
    p.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    Label1->setPalette(p);
    Label1->setText(QString::fromLatin1(LicenceUrl));
    Label1->setFixedHeight(23);
    Label1->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so the label's mouse events are watched in eventFilter().
    Label1->installEventFilter(this);

    BOK = new QPushButton(QStringLiteral("OK"), this);
    BOK->setObjectName(QStringLiteral("BOK"));
    BOK->setFixedHeight(33);
    connect(BOK, &QPushButton::clicked, this, &Tfabout::BOKClick);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch factor gives the text label all the spare height; the link and the button have
    // fixed heights.
    layout->addWidget(LABOUT, 1);
    layout->addWidget(Label1);
    layout->addWidget(BOK);
}

Tfabout::~Tfabout()
{
    // The global pointer is cleared only if it refers to this object, so destroying another
    // instance leaves it intact.
    if (fabout == this)
        fabout = nullptr;
}

bool Tfabout::eventFilter(QObject *watched, QEvent *event)
{
    // A click is a left-button release over the label.
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Qt sends the release to the widget that was pressed even if the pointer has since left
        // it; the rectangle test lets the operator cancel by dragging off the link.
        if (mouse->button() == Qt::LeftButton && Label1->rect().contains(mouse->position().toPoint())) {
            Label1Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Tfabout::Label1Click()
{
    if (!Seams().openUrl(QUrl(QString::fromLatin1(LicenceUrl))))
        FKV284->DisplayMsgTimed(QStringLiteral("Failed to call default browser"), 1000);
}

void Tfabout::BOKClick()
{
    // Hiding keeps the object and its global pointer valid for the next showing.
    hide();
}
