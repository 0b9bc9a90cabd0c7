#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// Resource string of UTCP.
extern const char invalidsyntax[];

// The address dialog: the rig-control server's address and port for this run. Not modal.
class TFTCP : public QWidget {
    Q_OBJECT
public:
    explicit TFTCP(QWidget *parent = nullptr);
    ~TFTCP() override;

    // The address text split at colons: every colon counts, a third field is ignored.
    struct AddressFields {
        QString host, port;
    };
    static AddressFields SplitAddress(const QString &text);

    QLineEdit *EDADDPORT = nullptr;
    QPushButton *BOK = nullptr;
    QPushButton *BCANCEL = nullptr;

    void FormShow();
    void EDADDPORTChange();
    void BCANCELClick();
    void BOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void markInvalid(bool invalid);
    // The server listens on the new address: the configuration is saved and the dialog closes.
    void listenAccepted();

    // OK started a listen that waits for its host name's lookup.
    bool m_awaitingListen = false;
};

extern TFTCP *FTCP;
