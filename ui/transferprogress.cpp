// SPDX-License-Identifier: GPL-3.0-or-later
#include "transferprogress.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace {
constexpr int kWidth = 240;
constexpr int kGap = 4;
} // namespace

TransferProgress::TransferProgress(QLabel *statusLine, QWidget *keepClear)
    : QWidget(statusLine), m_statusLine(statusLine), m_keepClear(keepClear), m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(tr("Cancel"), this)), m_escape(new QShortcut(QKeySequence(Qt::Key_Escape), this))
{
    setObjectName(QStringLiteral("transferProgress"));
    m_bar->setObjectName(QStringLiteral("transferBar"));
    m_cancel->setObjectName(QStringLiteral("transferCancel"));
    m_bar->setFormat(QStringLiteral("%v / %m"));
    m_bar->setTextVisible(true);
    // The button must not take the keyboard from the display lines.
    m_cancel->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(kGap);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_cancel);
    // Esc works wherever the keyboard is in the main window, as long as the bar is shown.
    m_escape->setContext(Qt::WindowShortcut);
    connect(m_cancel, &QPushButton::clicked, this, &TransferProgress::cancelRequested);
    connect(m_escape, &QShortcut::activated, this, &TransferProgress::cancelRequested);
    m_statusLine->installEventFilter(this);
    hide();
}

void TransferProgress::start(int channels)
{
    m_bar->setRange(0, channels);
    m_bar->setValue(0);
    m_statusMargins = m_statusLine->contentsMargins();
    place();
    show();
    raise();
}

void TransferProgress::setDone(int done)
{
    // The count of a restore is taken before it starts; a file that grew since must not stall the bar.
    if (done > m_bar->maximum())
        m_bar->setMaximum(done);
    m_bar->setValue(done);
}

void TransferProgress::finish()
{
    hide();
    m_statusLine->setContentsMargins(m_statusMargins);
}

bool TransferProgress::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_statusLine && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void TransferProgress::place()
{
    // The indicator sits on the status line at a fixed x; stop short of it when it lies within the line.
    int right = m_statusLine->width();
    if (m_keepClear) {
        const int indicator = m_statusLine->mapFromGlobal(m_keepClear->mapToGlobal(QPoint(0, 0))).x();
        if (indicator > 0 && indicator < right)
            right = indicator;
    }
    right -= kGap;
    const int left = std::max(0, right - kWidth);
    setGeometry(left, 0, right - left, m_statusLine->height());
    QMargins margins = m_statusMargins;
    margins.setRight(std::max(m_statusMargins.right(), m_statusLine->width() - left));
    m_statusLine->setContentsMargins(margins);
}
