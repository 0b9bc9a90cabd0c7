// SPDX-License-Identifier: GPL-3.0-or-later
#include "statusline.h"

#include <algorithm>

StatusLine::StatusLine(QObject *parent) : QObject(parent)
{
    m_messageTimer.setSingleShot(true);
    connect(&m_messageTimer, &QTimer::timeout, this, [this] { messageEnded(); });
}

void StatusLine::setText(const QString &text)
{
    m_text = text;
    emit textChanged(text);
}

void StatusLine::showFor(const QString &message, int32_t milliseconds)
{
    m_message = message;
    setText(message);
    m_messageTimer.start(std::max(0, milliseconds));
}

void StatusLine::setRestingText(const QString &text)
{
    m_resting = text;
    if (!showingMessage())
        setText(text);
}

void StatusLine::messageEnded()
{
    // A newer text (a client's unknown command, a failed write) stays: it is the latest news.
    if (m_text == m_message)
        setText(m_resting);
}
