// SPDX-License-Identifier: GPL-3.0-or-later
#include "aboutwindow.h"

#include "programversion.h"
#include "uiseams.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A pixel size, unlike a point size, does not scale with the screen's font DPI, so the text keeps
// its proportion to the fixed pixel heights below.
QFont aboutFont()
{
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(16);
    f.setBold(true);
    return f;
}

} // namespace

// Only a reference to the seams is kept, so they must outlive the window.
AboutWindow::AboutWindow(UiSeams &seams, QWidget *parent) : QWidget(parent, Qt::Window), m_seams(seams)
{
    setObjectName(QStringLiteral("aboutWindow"));
    setWindowTitle(tr("Info"));
    resize(359, 247);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("aboutText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_text->setFont(aboutFont());
    m_text->setText(tr("Quelvan KV284 Encoder\nPC Control Program\nVersion %1\n\n\n\n\n\nFor details see:")
                        .arg(QLatin1String(kProgramVersion)));

    m_licenceLink = new QLabel(this);
    m_licenceLink->setObjectName(QStringLiteral("licenceLink"));
    m_licenceLink->setTextFormat(Qt::PlainText);
    m_licenceLink->setAlignment(Qt::AlignCenter);
    QFont link = aboutFont();
    // Underlines a local copy of the font, so the main text stays plain.
    link.setUnderline(true);
    m_licenceLink->setFont(link);
    QPalette p = m_licenceLink->palette();
    p.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    m_licenceLink->setPalette(p);
    m_licenceLink->setText(QString::fromLatin1(kLicenceUrl));
    m_licenceLink->setFixedHeight(23);
    m_licenceLink->setCursor(Qt::PointingHandCursor);
    // A plain-text QLabel has no click signal, so its mouse events are routed through
    // eventFilter().
    m_licenceLink->installEventFilter(this);

    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setFixedHeight(33);
    // Hiding keeps the window and its children alive, so it can be shown again.
    connect(m_okButton, &QPushButton::clicked, this, &QWidget::hide);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch gives the text all spare height: at the initial 247 pixels, 247 - 23 - 33 = 191.
    layout->addWidget(m_text, 1);
    layout->addWidget(m_licenceLink);
    layout->addWidget(m_okButton);
}

bool AboutWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A click is a left-button release over the label.
    if (watched == m_licenceLink && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Qt sends the release to the label that took the press even if the pointer has since left
        // it, so the rect check drops a press dragged away.
        if (mouse->button() == Qt::LeftButton && m_licenceLink->rect().contains(mouse->position().toPoint())) {
            openLicence();
            // Returning true keeps the handled release from reaching the label itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AboutWindow::openLicence()
{
    if (!m_seams.openUrl(QUrl(QString::fromLatin1(kLicenceUrl))))
        emit browserFailed();
}
