// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

// The window's status line as the program writes it: the text in view, messages that stay for a while, and
// the resting text of the connection's state (the encoder's identity, "not answering", "unplugged"), which a
// message gives way to once its time is up. Each new text replaces the one before.
class StatusLine : public QObject {
    Q_OBJECT
public:
    explicit StatusLine(QObject *parent = nullptr);

    QString text() const { return m_text; }
    // Replaces the text in view at once.
    void setText(const QString &text);
    // Shows message and, once the time is up, puts back the resting text, unless another text has replaced
    // the message meanwhile. Returns at once.
    void showFor(const QString &message, int32_t milliseconds);
    // The text that belongs to where the connection stands; shown at once unless a message is in view, which
    // then gives way to it.
    void setRestingText(const QString &text);
    QString restingText() const { return m_resting; }
    // A timed message is in view.
    bool showingMessage() const { return m_messageTimer.isActive() && m_text == m_message; }

signals:
    void textChanged(const QString &text);

private:
    void messageEnded();

    QString m_text;
    QString m_resting;
    QTimer m_messageTimer;
    QString m_message;
};
