// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The address dialog: the rig-control server's address and port for this run, and the hosts allowed to
// connect (kept). Not modal. It reports the texts by a signal; the session reads them once and the main
// window answers with the outcome.
class ServerAddressDialog : public QWidget {
    Q_OBJECT
public:
    explicit ServerAddressDialog(QWidget *parent = nullptr);

    void setAddressText(const QString &text);
    void setAllowListText(const QString &text);
    // The text in red: the address was refused. Typing turns it black again.
    void markInvalid(bool invalid);
    // The same for the allow-list.
    void markAllowListInvalid(bool invalid);

    QLineEdit *addressEdit() const { return m_addressEdit; }
    QLineEdit *allowListEdit() const { return m_allowEdit; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

signals:
    // The dialog is being shown: the current address should be filled in.
    void shown();
    // OK: the texts as typed; the session reads them and the main window answers with the outcome.
    void addressChosen(const QString &text, const QString &allowList);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void acceptAddress();

    QLineEdit *m_addressEdit = nullptr;
    QLabel *m_allowLabel = nullptr;
    QLineEdit *m_allowEdit = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
