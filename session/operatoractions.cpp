// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's actions: the Options menu's encoder options, the step, and the tuning gestures on the
// display lines. Every gesture ends in one command to the encoder; the lines are then drawn from the state as
// the parsed reply left it.
#include "operatoractions.h"

#include "configkeeper.h"
#include "connectiongate.h"
#include "displaylines.h"
#include "encoderconnection.h"
#include "encoderrequests.h"
#include "exchangequeue.h"
#include "menumarks.h"
#include "radiostate.h"
#include "statusexchanges.h"
#include "statusline.h"
#include "tuning.h"
#include "uiseams.h"

#include <memory>

using namespace std::chrono_literals;

OperatorActions::OperatorActions(const Parts &parts)
    : m_radio(parts.radio), m_seams(parts.seams), m_connection(parts.connection), m_exchanges(parts.exchanges),
      m_config(parts.config), m_status(parts.status), m_lines(parts.lines), m_marks(parts.marks),
      m_allowed(parts.allowed)
{
}

template <class T> bool OperatorActions::keep(T ConfigValues::*field, const T &value)
{
    radio().stored.*field = value;
    m_config.noteSet(field);
    return m_config.save();
}

bool OperatorActions::keepOption(bool ConfigValues::*field, bool OptionMarks::*mark, bool on)
{
    radio().stored.*field = on;
    OptionMarks marks = m_marks.marks();
    marks.*mark = on;
    m_marks.set(marks);
    m_config.noteSet(field);
    return m_config.save();
}

// The number format and the zero suppression change only the program's copy; while the encoder's
// configuration is in use the display and the marks stay with the encoder's values.

void OperatorActions::setNumberFormat(bool usa)
{
    if (!keep(&ConfigValues::programUsaFormat, usa))
        return;
    const auto show = [this] {
        applyFormatRule(radio());
        m_marks.update();
        m_lines.redraw();
    };
    // Choosing USA reads the encoder's own format back first, when there is an encoder to ask.
    if (usa && radio().stored.useEncoderConf && m_allowed(Request::EncoderOption))
        m_exchanges.queueStatus(EncoderRequests::status(kFormatReadPauseMs), show);
    else
        show();
}

void OperatorActions::setZeroSuppression(bool on)
{
    // The program's own copy only: nothing goes to the encoder.
    if (!keep(&ConfigValues::programZeroSuppression, on))
        return;
    applyFormatRule(radio());
    m_marks.update();
    m_lines.redraw();
}

// The backlight and cursor commands are answered like any other; their reply is read and dropped so that
// it is not taken for the reply of the next exchange.

void OperatorActions::setBacklight(bool on)
{
    if (!m_allowed(Request::EncoderOption))
        return;
    m_exchanges.queue(EncoderRequests::setBacklight(on));
    keepOption(&ConfigValues::lcdBacklight, &OptionMarks::backlight, on);
}

// BlinkingCursor follows the encoder's next status reply; the file gets it at the next save.
void OperatorActions::setBlinkingCursor(bool on)
{
    if (!m_allowed(Request::EncoderOption))
        return;
    m_exchanges.queue(EncoderRequests::setBlinkingCursor(on));
    OptionMarks marks = m_marks.marks();
    marks.blinkingCursor = on;
    m_marks.set(marks);
}

void OperatorActions::setUseEncoderConfiguration(bool on)
{
    if (!m_allowed(Request::EncoderOption) ||
        !keepOption(&ConfigValues::useEncoderConf, &OptionMarks::useEncoderConf, on))
        return;
    const auto show = [this] {
        ::applyOptionRule(radio());
        m_marks.update();
        m_lines.redraw();
    };
    if (on) {
        m_exchanges.queueStatus(EncoderRequests::status(), show);
    } else {
        // The program's copies as the file just written holds them.
        m_config.read();
        show();
    }
}

void OperatorActions::setPolling(bool on)
{
    if (!m_allowed(Request::EncoderOption))
        return;
    m_connection.setPolling(on);
    keepOption(&ConfigValues::pollEncoder, &OptionMarks::poll, on);
}

void OperatorActions::saveOptionsToEeprom()
{
    if (!m_allowed(Request::EepromCommand))
        return;
    // The program's copies go to the encoder whatever UseEncoderConf is; the answers to the option
    // commands carry nothing the program uses. The options are saved only when every frame went out.
    auto allWritten = std::make_shared<bool>(true);
    const auto noteWritten = [allWritten](const ExchangeOutcome &outcome) {
        if (!outcome.written || outcome.result == ExchangeResult::PortGone)
            *allWritten = false;
    };
    m_exchanges.queue(EncoderRequests::setUsaFormat(radio().stored.programUsaFormat), noteWritten);
    m_exchanges.queue(EncoderRequests::setZeroSuppression(radio().stored.programZeroSuppression), noteWritten);
    m_exchanges.queue(EncoderRequests::setBlinkingCursor(radio().stored.blinkingCursor), noteWritten);
    m_exchanges.queue(EncoderRequests::setBacklight(radio().stored.lcdBacklight), noteWritten);
    m_exchanges.queue(EncoderRequests::setStep(radio().stored.programStep), noteWritten);
    m_exchanges.queue(EncoderRequests::status(), [this, allWritten, noteWritten](const ExchangeOutcome &outcome) {
        noteWritten(outcome);
        // A frame that did not go out, or a port that went, has been told in the status line already.
        if (!*allWritten)
            return;
        if (outcome.result != ExchangeResult::Replied) {
            m_status.setText(tr("Options not saved to EEPROM: the encoder did not answer"));
            return;
        }
        // The lines are drawn from the state as it was; the status shows at the next redraw.
        m_lines.redraw();
        if (!m_exchanges.takeOrReport(outcome.reply))
            return;
        m_status.showFor(tr("Options saved to EEPROM"), kOptionsMessageMs);
    });
}

void OperatorActions::eraseEeprom()
{
    if (!m_allowed(Request::EepromCommand) ||
        !m_seams.askYesNoStop(nullptr, tr("ARE YOU SURE?"), tr("THIS WILL ERASE EEPROM CONTENT!!!")))
        return;
    // The box may have been open while the encoder went away.
    if (!m_allowed(Request::EepromCommand))
        return;
    auto erased = std::make_shared<bool>(false);
    m_exchanges.queue(EncoderRequests::eraseEeprom(), [this, erased](const ExchangeOutcome &outcome) {
        *erased = outcome.written && outcome.result != ExchangeResult::PortGone;
        if (*erased)
            radio().memoryNumber = 0;
    });
    // Queued together with the erase, so that nothing comes between them; it goes out once the encoder has
    // had its time after the erase.
    m_exchanges.queue(EncoderRequests::firstChannelAfterErase(), [this, erased](const ExchangeOutcome &outcome) {
        if (!*erased || outcome.result == ExchangeResult::PortGone)
            return;
        if (outcome.result != ExchangeResult::Replied) {
            // The erase went out: the lines show channel 0 as far as it is known.
            m_lines.redraw();
            if (outcome.written)
                m_status.setText(tr("EEPROM not initialized: the encoder did not answer"));
            return;
        }
        if (!m_exchanges.takeOrReport(outcome.reply))
            return;
        m_lines.redraw();
        m_lines.showMode();
        m_status.showFor(tr("EEPROM initialized"), kOptionsMessageMs);
    });
}

void OperatorActions::stepForDialog(std::function<void(int32_t step)> show)
{
    if (!radio().stored.useEncoderConf || !m_allowed(Request::EncoderOption)) {
        show(radio().stored.programStep);
        return;
    }
    // The encoder's own step, as it stands now; the step it had when none came.
    m_exchanges.queue(EncoderRequests::status(), [this, show = std::move(show)](const ExchangeOutcome &outcome) {
        if (outcome.result == ExchangeResult::Replied && !m_exchanges.takeOrReport(outcome.reply))
            return;
        show(radio().encoderStep);
    });
}

bool OperatorActions::setProgrammableStep(int32_t step)
{
    if (!keep(&ConfigValues::programStep, step))
        return false;
    applyStepRule(radio());
    return true;
}

// The gestures on the display lines queue their exchange and return; the lines are drawn from the state as the
// encoder's reply leaves it, from the event loop.

void OperatorActions::selectVfo()
{
    if (!m_allowed(Request::Gesture))
        return;
    radio().displayMode = DisplayMode::Vfo;
    m_lines.showMode();
    m_exchanges.queueStatus(EncoderRequests::tune(radio().vfoFrequency), [this] { m_lines.redraw(); });
}

void OperatorActions::copyMemoryToVfo()
{
    if (!m_allowed(Request::Gesture))
        return;
    // The channel's frequency goes out as it stands: an empty channel sends "F-1", which the encoder refuses.
    m_exchanges.queueStatus(EncoderRequests::tune(radio().memoryFrequency), [this] {
        m_lines.showMode();
        m_lines.redraw();
    });
}

bool OperatorActions::tuneVfo(std::optional<int> zone, bool up)
{
    if (!m_allowed(Request::Gesture) || radio().displayMode != DisplayMode::Vfo)
        return false;
    radio().vfoFrequency = vfoWheel(radio().vfoFrequency, zone, up, radio().activeStep);
    // Sent also when no digit was under the pointer: the encoder then shows the frequency it already has. The
    // line follows the encoder's answer, from the event loop.
    m_exchanges.queueTuning(TuningLine::Vfo);
    return true;
}

void OperatorActions::goToFrequency(int32_t hz)
{
    if (!m_allowed(Request::Gesture))
        return;
    // The "F" itself takes the encoder to its VFO; the window follows at once, as a click on the line does.
    if (radio().displayMode != DisplayMode::Vfo) {
        radio().displayMode = DisplayMode::Vfo;
        m_lines.showMode();
    }
    radio().vfoFrequency = hz;
    m_exchanges.queueStatus(EncoderRequests::tune(hz), [this] { m_lines.redraw(); });
}

void OperatorActions::selectMemory()
{
    if (!m_allowed(Request::Gesture))
        return;
    radio().displayMode = DisplayMode::Memory;
    m_lines.showMode();
    m_exchanges.queueStatus(EncoderRequests::selectChannel(radio().memoryNumber), [this] { m_lines.redraw(); });
}

void OperatorActions::storeVfoInMemory()
{
    if (!m_allowed(Request::Gesture))
        return;
    const int32_t channel = radio().memoryNumber;
    // The encoder writes its EEPROM before it answers.
    m_exchanges.queueStatus(EncoderRequests::storeVfoInChannel(channel),
                            [this] { radio().displayMode = DisplayMode::Memory; });
    // The encoder answers this "M" like any other; its reply is read and dropped, and the lines are drawn
    // from the state the "W" left. Both are queued together, so that nothing comes between them.
    m_exchanges.queue(EncoderRequests::selectChannel(channel), [this](const ExchangeOutcome &) {
        m_lines.showMode();
        m_lines.redraw();
    });
}

bool OperatorActions::tuneMemory(std::optional<int> zone, bool up)
{
    if (!m_allowed(Request::Gesture) || radio().displayMode != DisplayMode::Memory)
        return false;
    radio().memoryNumber = memoryWheel(radio().memoryNumber, zone, up);
    m_exchanges.queueTuning(TuningLine::Memory);
    return true;
}

bool OperatorActions::stepVfo(bool up)
{
    // The annunciator stays enabled while the lines are disabled; the state decides whether it tunes.
    if (!m_allowed(Request::Gesture))
        return false;
    // No mode test and no limit: the step moves the VFO wherever it is.
    radio().vfoFrequency = progStepWheel(radio().vfoFrequency, up, radio().activeStep);
    m_exchanges.queueTuning(TuningLine::Vfo);
    return true;
}
