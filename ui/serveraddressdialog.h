// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The address dialog: the rig-control server's address and port for this run. Not modal. It checks the
// text's form and reports the address by a signal; the main window answers with the outcome.
class ServerAddressDialog : public QWidget {
    Q_OBJECT
public:
    explicit ServerAddressDialog(QWidget *parent = nullptr);

    // The address text split at colons: every colon counts, a third field is ignored. Only the text's first
    // kMaxAddressLength characters are looked at.
    static constexpr qsizetype kMaxAddressLength = 255;
    struct AddressFields {
        QString host, port;
    };
    static AddressFields splitAddress(const QString &text);

    void setAddressText(const QString &text);
    // The text in red: the address was refused. Typing turns it black again.
    void markInvalid(bool invalid);

    QLineEdit *addressEdit() const { return m_addressEdit; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

signals:
    // The dialog is being shown: the current address should be filled in.
    void shown();
    // OK with a text that is not address:port.
    void syntaxInvalid();
    // OK with both fields: the port's text is not checked here.
    void addressChosen(const QString &host, const QString &port);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void acceptAddress();

    QLineEdit *m_addressEdit = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
