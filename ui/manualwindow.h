// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The manual window: the user manual, read-only, in a fixed-pitch font. Created once, hidden at start;
// OK and the close box hide it.
class ManualWindow : public QWidget {
    Q_OBJECT
public:
    explicit ManualWindow(QWidget *parent = nullptr);

    QPlainTextEdit *textView() const { return m_text; }
    QPushButton *okButton() const { return m_okButton; }

private:
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_okButton = nullptr;
};
