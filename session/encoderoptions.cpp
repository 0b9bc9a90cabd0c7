// SPDX-License-Identifier: GPL-3.0-or-later
// The Options menu's encoder options, the step, and the tuning gestures on the display lines. Every
// gesture ends in one command to the encoder; the lines are then drawn from the state as the parsed reply
// left it.
#include "encodersession.h"

#include "configfile.h"
#include "configstore.h"
#include "encoderconnection.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "exchangequeue.h"
#include "tuning.h"
#include "uiseams.h"

using namespace std::chrono_literals;

// The number format and the zero suppression change only the program's copy; while the encoder's
// configuration is in use the display and the marks stay with the encoder's values.

void EncoderSession::setNumberFormat(bool usa)
{
    m_radio.programUsaFormat = usa;
    noteConfigSet(ConfigKey::ProgramUsaFormat);
    saveConfig();
    const auto show = [this] {
        applyFormatRule(m_radio);
        updateOptionMarks();
        redrawLines();
    };
    // Choosing USA reads the encoder's own format back first.
    if (usa && m_radio.useEncoderConf)
        queueStatusExchange(EncoderRequests::status(kFormatReadPauseMs), show);
    else
        show();
}

void EncoderSession::setZeroSuppression(bool on)
{
    m_radio.programZeroSuppression = on;
    noteConfigSet(ConfigKey::ProgramZeroSuppression);
    saveConfig();
    applyFormatRule(m_radio);
    updateOptionMarks();
    redrawLines();
}

// The backlight and cursor commands are answered like any other; their reply is read and dropped so that
// it is not taken for the reply of the next exchange.

void EncoderSession::setBacklight(bool on)
{
    m_radio.lcdBacklight = on;
    queueExchange(EncoderRequests::setBacklight(on));
    OptionMarks marks = m_marks;
    marks.backlight = on;
    setMarks(marks);
    noteConfigSet(ConfigKey::LcdBacklight);
    saveConfig();
}

// BlinkingCursor follows the encoder's next status reply; the file gets it at the next save.
void EncoderSession::setBlinkingCursor(bool on)
{
    queueExchange(EncoderRequests::setBlinkingCursor(on));
    OptionMarks marks = m_marks;
    marks.blinkingCursor = on;
    setMarks(marks);
}

void EncoderSession::setUseEncoderConfiguration(bool on)
{
    m_radio.useEncoderConf = on;
    m_marks.useEncoderConf = on;
    noteConfigSet(ConfigKey::UseEncoderConf);
    saveConfig();
    const auto show = [this] {
        ::applyOptionRule(m_radio);
        updateOptionMarks();
        redrawLines();
    };
    if (on) {
        queueStatusExchange(EncoderRequests::status(), show);
    } else {
        // The program's copies as the file just written holds them.
        readConfig();
        show();
    }
}

void EncoderSession::setPolling(bool on)
{
    m_radio.pollEncoder = on;
    m_marks.poll = on;
    if (!on)
        m_connection->pollTimer().stop();
    else if (!m_connection->pollTimer().isActive())
        m_connection->pollTimer().start();
    noteConfigSet(ConfigKey::PollEncoder);
    saveConfig();
}

void EncoderSession::saveOptionsToEeprom()
{
    // The program's copies go to the encoder whatever UseEncoderConf is; the answers to the option
    // commands carry nothing the program uses.
    queueExchange(EncoderRequests::setUsaFormat(m_radio.programUsaFormat));
    queueExchange(EncoderRequests::setZeroSuppression(m_radio.programZeroSuppression));
    queueExchange(EncoderRequests::setBlinkingCursor(m_radio.blinkingCursor));
    queueExchange(EncoderRequests::setBacklight(m_radio.lcdBacklight));
    queueExchange(EncoderRequests::setStep(m_radio.programStep));
    queueExchange(EncoderRequests::status(), [this](const QByteArray &status) {
        // The lines are drawn from the state as it was; the status shows at the next redraw.
        redrawLines();
        applyStatus(status);
        showStatusFor(tr("Options saved to EEPROM"), kOptionsMessageMs);
    });
}

void EncoderSession::eraseEeprom()
{
    if (!m_seams.askYesNoStop(nullptr, tr("ARE YOU SURE?"), tr("THIS WILL ERASE EEPROM CONTENT!!!")))
        return;
    queueExchange(EncoderRequests::eraseEeprom(), [this](const QByteArray &) {
        showStatusFor(tr("EEPROM initialized"), kOptionsMessageMs);
        m_radio.memoryNumber = 0;
    });
    // Queued together with the erase, so that nothing comes between them.
    queueStatusExchange(EncoderRequests::firstChannelAfterErase(), [this] {
        redrawLines();
        showMode();
    });
}

void EncoderSession::stepForDialog(std::function<void(int32_t step)> show)
{
    if (!m_radio.useEncoderConf) {
        show(m_radio.programStep);
        return;
    }
    // The encoder's own step, as it stands now.
    queueStatusExchange(EncoderRequests::status(), [this, show = std::move(show)] { show(m_radio.encoderStep); });
}

void EncoderSession::setProgrammableStep(int32_t step)
{
    m_radio.programStep = step;
    noteConfigSet(ConfigKey::ProgramStep);
    saveConfig();
    applyStepRule(m_radio);
}

// The gestures on the display lines queue their exchange and return; the lines are drawn from the state as the
// encoder's reply leaves it, from the event loop.

void EncoderSession::selectVfo()
{
    m_radio.memoryMode = 0;
    showMode();
    queueStatusExchange(EncoderRequests::tune(m_radio.vfoFrequency), [this] { redrawLines(); });
}

void EncoderSession::copyMemoryToVfo()
{
    // The channel's frequency goes out as it stands: an empty channel sends "F-1", which the encoder refuses.
    queueStatusExchange(EncoderRequests::tune(m_radio.memoryFrequency), [this] {
        showMode();
        redrawLines();
    });
}

bool EncoderSession::tuneVfo(std::optional<int> zone, bool up)
{
    if (m_radio.memoryMode != 0)
        return false;
    m_radio.vfoFrequency = vfoWheel(m_radio.vfoFrequency, zone, up, m_radio.activeStep);
    // Sent also when no digit was under the pointer: the encoder then shows the frequency it already has. The
    // line follows the encoder's answer, from the event loop.
    queueTuning(TuningLine::Vfo);
    return true;
}

void EncoderSession::goToFrequency(int32_t hz)
{
    // The "F" itself takes the encoder to its VFO; the window follows at once, as a click on the line does.
    if (m_radio.memoryMode != 0) {
        m_radio.memoryMode = 0;
        showMode();
    }
    m_radio.vfoFrequency = hz;
    queueStatusExchange(EncoderRequests::tune(hz), [this] { redrawLines(); });
}

void EncoderSession::selectMemory()
{
    m_radio.memoryMode = 1;
    showMode();
    queueStatusExchange(EncoderRequests::selectChannel(m_radio.memoryNumber), [this] { redrawLines(); });
}

void EncoderSession::storeVfoInMemory()
{
    const int32_t channel = m_radio.memoryNumber;
    // The encoder writes its EEPROM before it answers.
    queueStatusExchange(EncoderRequests::storeVfoInChannel(channel), [this] { m_radio.memoryMode = 1; });
    // The encoder answers this "M" like any other; its reply is read and dropped, and the lines are drawn
    // from the state the "W" left. Both are queued together, so that nothing comes between them.
    m_connection->exchanges().enqueue(EncoderRequests::selectChannel(channel), [this](const ExchangeOutcome &outcome) {
        guarded([&] {
            if (outcome.cancelled)
                return;
            m_connection->sendFailed(outcome);
            showMode();
            redrawLines();
        });
    });
}

bool EncoderSession::tuneMemory(std::optional<int> zone, bool up)
{
    if (m_radio.memoryMode != 1)
        return false;
    m_radio.memoryNumber = memoryWheel(m_radio.memoryNumber, zone, up);
    queueTuning(TuningLine::Memory);
    return true;
}

bool EncoderSession::stepVfo(bool up)
{
    // The annunciator stays enabled while the lines are disabled; without a port it has nothing to tune.
    if (!m_connection->link().isOpen())
        return false;
    // No mode test and no limit: the step moves the VFO wherever it is.
    m_radio.vfoFrequency = progStepWheel(m_radio.vfoFrequency, up, m_radio.activeStep);
    queueTuning(TuningLine::Vfo);
    return true;
}
