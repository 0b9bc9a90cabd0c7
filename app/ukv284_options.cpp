// The Options menu's encoder options, the step dialog's menu item, and the Help menu's windows.
#include "auxwindows.h"
#include "encoderprotocol.h"
#include "seams.h"
#include "uabout.h"
#include "uhelp.h"
#include "ukv284.h"
#include "upstep.h"

#include <QAction>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

QByteArray Flag(bool on)
{
    return on ? QByteArray("1") : QByteArray("0");
}

void RedrawLines(TFKV284 &w)
{
    const RadioState &s = w.radio();
    w.DisplayFrequency(s.VfoFrequency);
    w.DisplayMemory(s.MemoryNumber, s.MemoryFrequency);
}

void SetProgramZeroSuppression(TFKV284 &w, bool on)
{
    w.radio().ProgramZeroSuppression = on;
    w.NoteConfigSet(ConfigKey::ProgramZeroSuppression);
    w.SaveConfig();
    ApplyFormatRule(w.radio());
    w.UpdateOptionsMenu();
    RedrawLines(w);
}

// The backlight and cursor commands are answered like any other; their reply is read and dropped so that
// it is not taken for the reply of the next exchange.

void SetBacklight(TFKV284 &w, bool on)
{
    w.radio().LcdBacklight = on;
    w.SendCommand("L", Flag(on));
    w.GetReply();
    (on ? w.MLON : w.MLOFF)->setChecked(true);
    w.NoteConfigSet(ConfigKey::LcdBacklight);
    w.SaveConfig();
}

// BlinkingCursor follows the encoder's next status reply; the file gets it at the next save.
void SendBlinkingCursor(TFKV284 &w, bool on)
{
    w.SendCommand("B", Flag(on));
    w.GetReply();
    w.MBLINKCURON->setChecked(on);
    w.MBLINKCUROFF->setChecked(!on);
}

} // namespace

// The number format and the zero suppression change only the program's copy; while the encoder's
// configuration is in use the display and the marks stay with the encoder's values.

void TFKV284::MUSAClick()
{
    m_radio.ProgramUsaFormat = true;
    NoteConfigSet(ConfigKey::ProgramUsaFormat);
    SaveConfig();
    if (m_radio.UseEncoderConf) {
        SendCommand("S", QByteArray());
        Pause(250ms);
        ParseReply(GetReply());
    }
    ApplyFormatRule(m_radio);
    UpdateOptionsMenu();
    RedrawLines(*this);
}

void TFKV284::MITAClick()
{
    m_radio.ProgramUsaFormat = false;
    ApplyFormatRule(m_radio);
    NoteConfigSet(ConfigKey::ProgramUsaFormat);
    SaveConfig();
    UpdateOptionsMenu();
    RedrawLines(*this);
}

void TFKV284::MZONClick()
{
    SetProgramZeroSuppression(*this, true);
}

void TFKV284::MZOFFClick()
{
    SetProgramZeroSuppression(*this, false);
}

void TFKV284::MLONClick()
{
    SetBacklight(*this, true);
}

void TFKV284::MLOFFClick()
{
    SetBacklight(*this, false);
}

void TFKV284::MBLINKCURONClick()
{
    SendBlinkingCursor(*this, true);
}

void TFKV284::MBLINKCUROFFClick()
{
    SendBlinkingCursor(*this, false);
}

// The auto item has already moved its mark when this runs.
void TFKV284::MUSEENCClick()
{
    m_radio.UseEncoderConf = MUSEENC->isChecked();
    NoteConfigSet(ConfigKey::UseEncoderConf);
    SaveConfig();
    if (m_radio.UseEncoderConf) {
        SendCommand("S", QByteArray());
        ParseReply(GetReply());
    } else {
        // The program's copies as the file just written holds them.
        ReadConfig();
    }
    InitConfVars();
    UpdateOptionsMenu();
    RedrawLines(*this);
}

// The auto item has already moved its mark when this runs.
void TFKV284::MPOLLClick()
{
    m_radio.PollEncoder = MPOLL->isChecked();
    if (!m_radio.PollEncoder)
        TPOLL->stop();
    else if (!TPOLL->isActive())
        TPOLL->start();
    NoteConfigSet(ConfigKey::PollEncoder);
    SaveConfig();
}

void TFKV284::MSETPROGSTEPClick()
{
    ShowAuxiliaryWindow(FSTEP, this);
}

void TFKV284::MSAVEEEClick()
{
    // The program's copies go to the encoder whatever UseEncoderConf is; the answers to the option
    // commands carry nothing the program uses.
    SendCommand("U", Flag(m_radio.ProgramUsaFormat));
    GetReply();
    SendCommand("Z", Flag(m_radio.ProgramZeroSuppression));
    GetReply();
    SendCommand("B", Flag(m_radio.BlinkingCursor));
    GetReply();
    SendCommand("L", Flag(m_radio.LcdBacklight));
    GetReply();
    SendCommand("P", QByteArray::number(m_radio.ProgramStep));
    GetReply();
    SendCommand("S", QByteArray());
    const QByteArray status = GetReply();
    // The lines are drawn from the state as it was; the status shows at the next redraw.
    RedrawLines(*this);
    ParseReply(status);
    DisplayMsgTimed(QStringLiteral("Options saved to EEPROM"), 1000);
}

void TFKV284::MINITEEPROMClick()
{
    if (!Seams().askYesNoStop(this, QStringLiteral("ARE YOU SURE?"),
                              QStringLiteral("THIS WILL ERASE EEPROM CONTENT!!!")))
        return;
    SendCommand("EEE", QByteArray());
    Pause(500ms);
    GetReply();
    DisplayMsgTimed(QStringLiteral("EEPROM initialized"), 1000);
    m_radio.MemoryNumber = 0;
    SendCommand("M", "0");
    Pause(500ms);
    ParseReply(GetReply());
    RedrawLines(*this);
    SetDisplayMode();
}

void TFKV284::MMANClick()
{
    ShowAuxiliaryWindow(FMAN, this);
}

void TFKV284::MABOUTClick()
{
    ShowAuxiliaryWindow(fabout, nullptr);
}
