// SPDX-License-Identifier: GPL-3.0-or-later
// The Options menu's encoder options, the step, and the tuning gestures on the display lines. Every
// gesture ends in one command to the encoder; the lines are then drawn from the state as the parsed reply
// left it.
#include "encodersession.h"

#include "tuning.h"
#include "uiseams.h"

using namespace std::chrono_literals;

namespace {

QByteArray Flag(bool on)
{
    return on ? QByteArray("1") : QByteArray("0");
}

} // namespace

// The number format and the zero suppression change only the program's copy; while the encoder's
// configuration is in use the display and the marks stay with the encoder's values.

void EncoderSession::setNumberFormat(bool usa)
{
    m_radio.ProgramUsaFormat = usa;
    noteConfigSet(ConfigKey::ProgramUsaFormat);
    saveConfig();
    // Choosing USA reads the encoder's own format back first.
    if (usa && m_radio.UseEncoderConf) {
        sendCommand("S", QByteArray());
        Pause(250ms);
        applyStatus(readReply());
    }
    ApplyFormatRule(m_radio);
    updateOptionMarks();
    redrawLines();
}

void EncoderSession::setZeroSuppression(bool on)
{
    m_radio.ProgramZeroSuppression = on;
    noteConfigSet(ConfigKey::ProgramZeroSuppression);
    saveConfig();
    ApplyFormatRule(m_radio);
    updateOptionMarks();
    redrawLines();
}

// The backlight and cursor commands are answered like any other; their reply is read and dropped so that
// it is not taken for the reply of the next exchange.

void EncoderSession::setBacklight(bool on)
{
    m_radio.LcdBacklight = on;
    sendCommand("L", Flag(on));
    readReply();
    OptionMarks marks = m_marks;
    marks.backlight = on;
    setMarks(marks);
    noteConfigSet(ConfigKey::LcdBacklight);
    saveConfig();
}

// BlinkingCursor follows the encoder's next status reply; the file gets it at the next save.
void EncoderSession::setBlinkingCursor(bool on)
{
    sendCommand("B", Flag(on));
    readReply();
    OptionMarks marks = m_marks;
    marks.blinkingCursor = on;
    setMarks(marks);
}

void EncoderSession::setUseEncoderConfiguration(bool on)
{
    m_radio.UseEncoderConf = on;
    m_marks.useEncoderConf = on;
    noteConfigSet(ConfigKey::UseEncoderConf);
    saveConfig();
    if (on) {
        sendCommand("S", QByteArray());
        applyStatus(readReply());
    } else {
        // The program's copies as the file just written holds them.
        readConfig();
    }
    InitConfVars(m_radio);
    updateOptionMarks();
    redrawLines();
}

void EncoderSession::setPolling(bool on)
{
    m_radio.PollEncoder = on;
    m_marks.poll = on;
    if (!on)
        m_pollTimer.stop();
    else if (!m_pollTimer.isActive())
        m_pollTimer.start();
    noteConfigSet(ConfigKey::PollEncoder);
    saveConfig();
}

void EncoderSession::saveOptionsToEeprom()
{
    // The program's copies go to the encoder whatever UseEncoderConf is; the answers to the option
    // commands carry nothing the program uses.
    sendCommand("U", Flag(m_radio.ProgramUsaFormat));
    readReply();
    sendCommand("Z", Flag(m_radio.ProgramZeroSuppression));
    readReply();
    sendCommand("B", Flag(m_radio.BlinkingCursor));
    readReply();
    sendCommand("L", Flag(m_radio.LcdBacklight));
    readReply();
    sendCommand("P", QByteArray::number(m_radio.ProgramStep));
    readReply();
    sendCommand("S", QByteArray());
    const QByteArray status = readReply();
    // The lines are drawn from the state as it was; the status shows at the next redraw.
    redrawLines();
    applyStatus(status);
    showStatusFor(QStringLiteral("Options saved to EEPROM"), 1000);
}

void EncoderSession::eraseEeprom()
{
    if (!m_seams.askYesNoStop(nullptr, QStringLiteral("ARE YOU SURE?"),
                              QStringLiteral("THIS WILL ERASE EEPROM CONTENT!!!")))
        return;
    sendCommand("EEE", QByteArray());
    Pause(500ms);
    readReply();
    showStatusFor(QStringLiteral("EEPROM initialized"), 1000);
    m_radio.MemoryNumber = 0;
    sendCommand("M", "0");
    Pause(500ms);
    applyStatus(readReply());
    redrawLines();
    showMode();
}

int32_t EncoderSession::stepForDialog()
{
    if (!m_radio.UseEncoderConf)
        return m_radio.ProgramStep;
    exchange("S", QByteArray());
    return m_radio.EncoderStep;
}

void EncoderSession::setProgrammableStep(int32_t step)
{
    m_radio.ProgramStep = step;
    noteConfigSet(ConfigKey::ProgramStep);
    saveConfig();
    ApplyStepRule(m_radio);
}

void EncoderSession::selectVfo()
{
    m_radio.MemoryMode = 0;
    showMode();
    exchange("F", QByteArray::number(m_radio.VfoFrequency));
    redrawLines();
}

void EncoderSession::copyMemoryToVfo()
{
    // The channel's frequency goes out as it stands: an empty channel sends "F-1", which the encoder refuses.
    exchange("F", QByteArray::number(m_radio.MemoryFrequency));
    showMode();
    redrawLines();
}

bool EncoderSession::tuneVfo(std::optional<int> zone, bool up)
{
    if (m_radio.MemoryMode != 0)
        return false;
    m_radio.VfoFrequency = VfoWheel(m_radio.VfoFrequency, zone, up, m_radio.ActiveStep);
    // Sent also when no digit was under the pointer: the encoder then shows the frequency it already has.
    exchange("F", QByteArray::number(m_radio.VfoFrequency));
    showVfo(m_radio.VfoFrequency);
    return true;
}

void EncoderSession::selectMemory()
{
    m_radio.MemoryMode = 1;
    showMode();
    exchange("M", QByteArray::number(m_radio.MemoryNumber));
    redrawLines();
}

void EncoderSession::storeVfoInMemory()
{
    sendCommand("W", QByteArray::number(m_radio.MemoryNumber));
    // The encoder writes its EEPROM before it answers.
    Pause(500ms);
    applyStatus(readReply());
    m_radio.MemoryMode = 1;
    // The encoder answers this "M" like any other; left unread, every later exchange would take the
    // answer before its own, so its reply is read and dropped.
    sendCommand("M", QByteArray::number(m_radio.MemoryNumber));
    readReply();
    showMode();
    redrawLines();
}

bool EncoderSession::tuneMemory(std::optional<int> zone, bool up)
{
    if (m_radio.MemoryMode != 1)
        return false;
    m_radio.MemoryNumber = MemoryWheel(m_radio.MemoryNumber, zone, up);
    exchange("M", QByteArray::number(m_radio.MemoryNumber));
    showMemory(m_radio.MemoryNumber, m_radio.MemoryFrequency);
    return true;
}

bool EncoderSession::stepVfo(bool up)
{
    // The annunciator stays enabled while the lines are disabled; without a port it has nothing to tune.
    if (!m_link.isOpen())
        return false;
    // No mode test and no limit: the step moves the VFO wherever it is.
    m_radio.VfoFrequency = ProgStepWheel(m_radio.VfoFrequency, up, m_radio.ActiveStep);
    exchange("F", QByteArray::number(m_radio.VfoFrequency));
    showVfo(m_radio.VfoFrequency);
    return true;
}
