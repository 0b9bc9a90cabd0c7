#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The serial port dialog: the operator types the encoder's device path. Modal; ends with OK, Cancel or
// Abort, and closing it by its frame counts as Cancel.
class TFSERIAL : public QDialog {
    Q_OBJECT
public:
    enum Result { Cancel = QDialog::Rejected, Ok = QDialog::Accepted, Abort = 2 };

    explicit TFSERIAL(QWidget *parent = nullptr);

    // The name to show: the configured one, or "/dev/ttyUSB0" when none is configured.
    void setPortName(const QByteArray &name) { m_portName = name; }

    // "/dev/" goes in front of a name that does not contain it anywhere.
    static QString WithDevPrefix(const QString &text);

    QLineEdit *EDSERIAL = nullptr;
    QPushButton *BOK = nullptr;
    QPushButton *BCANCEL = nullptr;
    QPushButton *BABORT = nullptr;

    void FormShow();
    void BOKClick();
    void BCANCELClick();
    void BABORTClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QByteArray m_portName;
};
