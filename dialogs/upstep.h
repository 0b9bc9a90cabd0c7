#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>

class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// A whole number as the operator typed it: an optional sign and decimal digits, blanks around them
// allowed, within the signed 32-bit range. Nothing else is a number.
std::optional<int32_t> IntegerFromText(const QString &text);

// The programmable step is a whole multiple of 100 Hz from 100 to 999900 Hz.
inline constexpr int32_t MinProgrammableStep = 100;
inline constexpr int32_t MaxProgrammableStep = 999900;
// The entry cut down to a multiple of 100 towards zero (4999 gives 4900, -150 gives -100); none when that
// lies outside the limits.
std::optional<int32_t> ProgrammableStepFrom(int32_t entered);

// An integer entry field with its label above it. Typing stays free; when the field loses the focus to
// another control of its window holding a text that is not an integer, the operator is told
// "<text> is not a valid number" and the focus comes back.
class TJLabeledIntegerEdit : public QWidget {
    Q_OBJECT
public:
    explicit TJLabeledIntegerEdit(QWidget *parent = nullptr);

    QLabel *EditLabel = nullptr;
    QLineEdit *Edit = nullptr;

    // The integer in the field; none while its text is not one.
    std::optional<int32_t> value() const;
    // Shows the value in the plain format "0".
    void setValue(int32_t value);
    QString text() const;

    // The field's background: a colour of its own, or the toolkit's default.
    void setBackground(const QColor &color);
    void resetBackground();
    QColor background() const;

signals:
    // The field received the focus.
    void entered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkLeftText();
};

// The programmable step dialog: not modal; the main window stays usable while it is open.
class TFSTEP : public QDialog {
    Q_OBJECT
public:
    explicit TFSTEP(QWidget *parent = nullptr);
    ~TFSTEP() override;

    TJLabeledIntegerEdit *TJLBSTEP = nullptr;
    QPushButton *BOK = nullptr;
    QPushButton *BCANCEL = nullptr;

    void FormShow();
    void BOKClick();
    void BCANCELClick();
    void TJLBSTEPEnter();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFSTEP *FSTEP;
