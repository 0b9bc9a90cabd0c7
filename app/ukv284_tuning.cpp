// Mouse tuning on the two display lines and the Prog Step annunciator. Every gesture ends in one command to
// the encoder; the lines are then drawn from the state as the parsed reply left it.
#include "encoderprotocol.h"
#include "lcdlabel.h"
#include "tuning.h"
#include "ukv284.h"

using namespace std::chrono_literals;

namespace {

// One exchange: the command with a number, the encoder's reply, its status fields into the radio state.
void Exchange(TFKV284 &w, const char *command, int32_t value) {
    w.SendCommand(command, QByteArray::number(value));
    w.ParseReply(w.GetReply());
}

void RedrawLines(TFKV284 &w) {
    const RadioState &s = w.radio();
    w.DisplayFrequency(s.VfoFrequency);
    w.DisplayMemory(s.MemoryNumber, s.MemoryFrequency);
}

} // namespace

void TFKV284::LVFOClick() {
    m_radio.MemoryMode = 0;
    SetDisplayMode();
    Exchange(*this, "F", m_radio.VfoFrequency);
    RedrawLines(*this);
}

void TFKV284::LVFODblClick() {
    // The channel's frequency goes out as it stands: an empty channel sends "F-1", which the encoder refuses.
    Exchange(*this, "F", m_radio.MemoryFrequency);
    SetDisplayMode();
    RedrawLines(*this);
}

void TFKV284::LVFOMouseMove(int x) {
    if (m_radio.MemoryMode != 0)
        return;
    LBPROGSTEP->setVisible(InProgStepZone(x, LVFO->width()));
}

void TFKV284::LVFOMouseWheelUp(int x, bool &handled) {
    if (m_radio.MemoryMode != 0)
        return;
    m_radio.VfoFrequency = VfoWheel(m_radio.VfoFrequency, TuningZone(x, LVFO->width()), true, m_radio.ActiveStep);
    // Sent also when no digit was under the pointer: the encoder then shows the frequency it already has.
    Exchange(*this, "F", m_radio.VfoFrequency);
    DisplayFrequency(m_radio.VfoFrequency);
    handled = true;
}

void TFKV284::LVFOMouseWheelDown(int x, bool &handled) {
    if (m_radio.MemoryMode != 0)
        return;
    m_radio.VfoFrequency = VfoWheel(m_radio.VfoFrequency, TuningZone(x, LVFO->width()), false, m_radio.ActiveStep);
    Exchange(*this, "F", m_radio.VfoFrequency);
    DisplayFrequency(m_radio.VfoFrequency);
    handled = true;
}

void TFKV284::LMEMClick() {
    m_radio.MemoryMode = 1;
    SetDisplayMode();
    Exchange(*this, "M", m_radio.MemoryNumber);
    RedrawLines(*this);
}

void TFKV284::LMEMDblClick() {
    SendCommand("W", QByteArray::number(m_radio.MemoryNumber));
    // The encoder writes its EEPROM before it answers.
    Pause(500ms);
    ParseReply(GetReply());
    m_radio.MemoryMode = 1;
    // The encoder answers this "M" like any other; left unread, every later exchange would take the
    // answer before its own, so its reply is read and dropped.
    SendCommand("M", QByteArray::number(m_radio.MemoryNumber));
    GetReply();
    SetDisplayMode();
    RedrawLines(*this);
}

void TFKV284::LMEMMouseMove(int) {
    LBPROGSTEP->hide();
}

void TFKV284::LMEMMouseWheelUp(int x, bool &handled) {
    if (m_radio.MemoryMode != 1)
        return;
    m_radio.MemoryNumber = MemoryWheel(m_radio.MemoryNumber, TuningZone(x, LMEM->width()), true);
    Exchange(*this, "M", m_radio.MemoryNumber);
    DisplayMemory(m_radio.MemoryNumber, m_radio.MemoryFrequency);
    handled = true;
}

void TFKV284::LMEMMouseWheelDown(int x, bool &handled) {
    if (m_radio.MemoryMode != 1)
        return;
    m_radio.MemoryNumber = MemoryWheel(m_radio.MemoryNumber, TuningZone(x, LMEM->width()), false);
    Exchange(*this, "M", m_radio.MemoryNumber);
    DisplayMemory(m_radio.MemoryNumber, m_radio.MemoryFrequency);
    handled = true;
}

void TFKV284::LBPROGSTEPMouseWheelUp(bool &handled) {
    // The annunciator stays enabled while the lines are disabled; without a port it has nothing to tune.
    if (m_radio.SerialHandle <= 0)
        return;
    // No mode test and no limit: the step moves the VFO wherever it is.
    m_radio.VfoFrequency = ProgStepWheel(m_radio.VfoFrequency, true, m_radio.ActiveStep);
    Exchange(*this, "F", m_radio.VfoFrequency);
    DisplayFrequency(m_radio.VfoFrequency);
    handled = true;
}

void TFKV284::LBPROGSTEPMouseWheelDown(bool &handled) {
    if (m_radio.SerialHandle <= 0)
        return;
    m_radio.VfoFrequency = ProgStepWheel(m_radio.VfoFrequency, false, m_radio.ActiveStep);
    Exchange(*this, "F", m_radio.VfoFrequency);
    DisplayFrequency(m_radio.VfoFrequency);
    handled = true;
}
