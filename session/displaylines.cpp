// SPDX-License-Identifier: GPL-3.0-or-later
#include "displaylines.h"

#include "displayformat.h"

// Turns radio state into display text and sends it out as signals. The values drawn are passed in,
// but mode and format come from the state, so the state must be current before a line is drawn.
DisplayLines::DisplayLines(const RadioState &radio, QObject *parent) : QObject(parent), m_radio(radio) {}

void DisplayLines::redraw()
{
    showVfo(m_radio.vfoFrequency);
    showMemory(m_radio.memoryNumber, m_radio.memoryFrequency);
}

void DisplayLines::showMode()
{
    emit modeChanged(m_radio.displayMode);
}

void DisplayLines::showVfo(int32_t frequency)
{
    emit vfoLineChanged(
        QString::fromLatin1(formatVfoLine(frequency, m_radio.activeZeroSuppression, m_radio.activeUsaFormat)));
    if (m_radio.displayMode == DisplayMode::Vfo)
        emit tunedFrequencyShown(frequency);
}

void DisplayLines::showMemory(int32_t channel, int32_t frequency)
{
    emit memoryLineChanged(QString::fromLatin1(
        formatMemoryLine(channel, frequency, m_radio.activeZeroSuppression, m_radio.activeUsaFormat)));
    // A frequency of 0 still redraws the line, but no tuned frequency is told.
    if (m_radio.displayMode == DisplayMode::Memory && frequency > 0)
        emit tunedFrequencyShown(frequency);
}
