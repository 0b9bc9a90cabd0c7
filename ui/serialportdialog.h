// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The serial port dialog: the operator types the encoder's device path. Modal; ends with OK, Cancel or
// Abort, and closing it by its frame counts as Cancel.
class SerialPortDialog : public QDialog {
    Q_OBJECT
public:
    enum Result { Cancel = QDialog::Rejected, Ok = QDialog::Accepted, Abort = 2 };

    explicit SerialPortDialog(QWidget *parent = nullptr);

    // The name to show: the configured one, or "/dev/ttyUSB0" when none is configured.
    void setPortName(const QByteArray &name) { m_portName = name; }
    // The name in the field: after OK, with "/dev/" in front where it was missing.
    QString portName() const;

    // "/dev/" goes in front of a name that does not contain it anywhere.
    static QString withDevPrefix(const QString &text);

    QLineEdit *portEdit() const { return m_portEdit; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *abortButton() const { return m_abortButton; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillIn();
    void acceptPort();

    QByteArray m_portName;
    QLineEdit *m_portEdit = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_abortButton = nullptr;
};
