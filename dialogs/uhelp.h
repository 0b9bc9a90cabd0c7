#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The manual window: the user manual, read-only, in a fixed-pitch font. Created once, hidden at start;
// OK and the close box hide it.
class TFMAN : public QWidget {
    Q_OBJECT
public:
    explicit TFMAN(QWidget *parent = nullptr);
    ~TFMAN() override;

    QPlainTextEdit *MHELP = nullptr;
    QPushButton *BOK = nullptr;

    void BOKClick();
};

extern TFMAN *FMAN;
