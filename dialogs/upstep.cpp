#include "upstep.h"

#include "configfile.h"
#include "radiostate.h"
#include "seams.h"
#include "ukv284.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

TFSTEP *FSTEP = nullptr;

std::optional<int32_t> IntegerFromText(const QString &text)
{
    // QString::toInt takes blanks around the number and a sign, and refuses anything else, an empty text
    // and every value beyond 32 bits.
    bool ok = false;
    const int32_t value = text.toInt(&ok, 10);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

std::optional<int32_t> ProgrammableStepFrom(int32_t entered)
{
    const int32_t step = entered / 100 * 100;
    if (step < MinProgrammableStep || step > MaxProgrammableStep)
        return std::nullopt;
    return step;
}

TJLabeledIntegerEdit::TJLabeledIntegerEdit(QWidget *parent) : QWidget(parent)
{
    EditLabel = new QLabel(this);
    EditLabel->setObjectName(QStringLiteral("EditLabel"));
    EditLabel->setTextFormat(Qt::PlainText);
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    EditLabel->setBuddy(Edit);
    setFocusProxy(Edit);
    Edit->installEventFilter(this);
}

std::optional<int32_t> TJLabeledIntegerEdit::value() const
{
    return IntegerFromText(Edit->text());
}

void TJLabeledIntegerEdit::setValue(int32_t value)
{
    Edit->setText(QString::number(value));
}

QString TJLabeledIntegerEdit::text() const
{
    return Edit->text();
}

void TJLabeledIntegerEdit::setBackground(const QColor &color)
{
    QPalette p = Edit->palette();
    p.setColor(QPalette::Base, color);
    Edit->setPalette(p);
}

void TJLabeledIntegerEdit::resetBackground()
{
    // An empty palette resolves nothing of its own: the field takes its window's colours again.
    Edit->setPalette(QPalette());
}

QColor TJLabeledIntegerEdit::background() const
{
    return Edit->palette().color(QPalette::Base);
}

bool TJLabeledIntegerEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit) {
        if (event->type() == QEvent::FocusIn) {
            emit entered();
        } else if (event->type() == QEvent::FocusOut) {
            // Only a move to another control of this window counts: switching windows or opening a menu
            // is not leaving the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !value())
                // The box must not open inside the focus change: the click that moved the focus is still
                // being delivered.
                QTimer::singleShot(0, this, &TJLabeledIntegerEdit::checkLeftText);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TJLabeledIntegerEdit::checkLeftText()
{
    // The window may have been closed by the very click that took the focus away.
    if (!isVisible() || value())
        return;
    Seams().showMessage(this, QGuiApplication::applicationDisplayName(),
                        Edit->text() + QStringLiteral(" is not a valid number"));
    Edit->setFocus(Qt::OtherFocusReason);
}

TFSTEP::TFSTEP(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSTEP"));
    setWindowTitle(QStringLiteral("FSTEP"));
    setModal(false);
    setFixedSize(201, 93);

    TJLBSTEP = new TJLabeledIntegerEdit(this);
    TJLBSTEP->setObjectName(QStringLiteral("TJLBSTEP"));
    TJLBSTEP->setGeometry(0, 0, 195, 50);
    TJLBSTEP->EditLabel->setText(QStringLiteral("Enter step value in hertz"));
    TJLBSTEP->EditLabel->setGeometry(0, 0, 195, 19);
    TJLBSTEP->Edit->setGeometry(0, 18, 195, 32);
    QFont f = TJLBSTEP->Edit->font();
    f.setPixelSize(21);
    TJLBSTEP->Edit->setFont(f);
    TJLBSTEP->setValue(5000);

    BOK = new QPushButton(QStringLiteral("OK"), this);
    BOK->setObjectName(QStringLiteral("BOK"));
    BOK->setGeometry(0, 56, 96, 33);
    BOK->setDefault(true);
    BCANCEL = new QPushButton(QStringLiteral("Cancel"), this);
    BCANCEL->setObjectName(QStringLiteral("BCANCEL"));
    BCANCEL->setGeometry(99, 56, 96, 33);
    setTabOrder(TJLBSTEP, BOK);
    setTabOrder(BOK, BCANCEL);

    // The handlers reach the encoder and the configuration file: an error ends the handler and goes to
    // the main window's error report.
    connect(BOK, &QPushButton::clicked, this, [this] { FKV284->Guarded([this] { BOKClick(); }); });
    connect(BCANCEL, &QPushButton::clicked, this, &TFSTEP::BCANCELClick);
    connect(TJLBSTEP, &TJLabeledIntegerEdit::entered, this, &TFSTEP::TJLBSTEPEnter);
}

TFSTEP::~TFSTEP()
{
    if (FSTEP == this)
        FSTEP = nullptr;
}

void TFSTEP::showEvent(QShowEvent *event)
{
    // A window brought back by the window manager is not shown anew.
    if (!event->spontaneous())
        FKV284->Guarded([this] { FormShow(); });
    QDialog::showEvent(event);
}

void TFSTEP::FormShow()
{
    RadioState &s = FKV284->radio();
    if (s.UseEncoderConf) {
        FKV284->SendCommand("S", QByteArray());
        FKV284->ParseReply(FKV284->GetReply());
        TJLBSTEP->setValue(s.EncoderStep);
    } else {
        TJLBSTEP->setValue(s.ProgramStep);
    }
}

void TFSTEP::BOKClick()
{
    const std::optional<int32_t> entered = TJLBSTEP->value();
    const std::optional<int32_t> step = entered ? ProgrammableStepFrom(*entered) : std::nullopt;
    if (!step) {
        TJLBSTEP->setBackground(QColor(0xFF, 0x00, 0x00));
        return;
    }
    RadioState &s = FKV284->radio();
    s.ProgramStep = *step;
    TJLBSTEP->resetBackground();
    FKV284->NoteConfigSet(ConfigKey::ProgramStep);
    FKV284->SaveConfig();
    ApplyStepRule(s);
    hide();
}

void TFSTEP::BCANCELClick()
{
    hide();
}

void TFSTEP::TJLBSTEPEnter()
{
    TJLBSTEP->resetBackground();
}
