// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The address dialog: the rig-control server's address and port for this run. Not modal. It reports the text
// by a signal; the session reads it once and the main window answers with the outcome.
class ServerAddressDialog : public QWidget {
    Q_OBJECT
public:
    explicit ServerAddressDialog(QWidget *parent = nullptr);

    void setAddressText(const QString &text);
    // The text in red: the address was refused. Typing turns it black again.
    void markInvalid(bool invalid);

    QLineEdit *addressEdit() const { return m_addressEdit; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

signals:
    // The dialog is being shown: the current address should be filled in.
    void shown();
    // OK: the text as typed; the session reads it and the main window answers with the outcome.
    void addressChosen(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void acceptAddress();

    QLineEdit *m_addressEdit = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
