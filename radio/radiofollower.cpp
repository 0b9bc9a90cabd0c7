// SPDX-License-Identifier: GPL-3.0-or-later
#include "radiofollower.h"

#include <cmath>
#include <cstdlib>

void RadioFollower::radioOpened(int64_t toleranceHz)
{
    *this = RadioFollower(m_lowest, m_highest, m_offset);
    m_tolerance = toleranceHz < 0 ? 0 : toleranceHz;
}

void RadioFollower::encoderReset()
{
    m_synced = false;
    m_encoder.reset();
    m_awaitingEncoder.reset();
    m_pendingSet.reset();
}

std::optional<int64_t> RadioFollower::reading(double hz, bool encoderCanTake)
{
    // A radio on its way to the program's set, or an encoder on its way to the radio's frequency, is read
    // again at the next poll.
    if (m_setTarget || m_pendingSet || m_awaitingEncoder || !std::isfinite(hz))
        return {};
    // A reading beyond what the arithmetic holds is outside the encoder's range.
    if (std::fabs(hz) > 9e15)
        hz = 9e15;
    const int64_t rounded = std::llround(hz) - m_offset;
    if (m_lastSet && std::llabs(rounded - *m_lastSet) <= m_tolerance)
        return {};
    const bool changed = !m_radio || rounded != *m_radio;
    m_radio = rounded;
    if (!inRange(rounded) || !encoderCanTake) {
        // The encoder cannot show it: the knob waits until it can, and the radio's frequency goes first.
        m_synced = false;
        return {};
    }
    if (m_synced && !changed)
        return {};
    m_lastSet.reset();
    if (m_encoder == rounded) {
        // The encoder shows it already (in either mode): nothing to send.
        m_synced = true;
        return {};
    }
    m_synced = false;
    m_awaitingEncoder = rounded;
    return rounded;
}

void RadioFollower::encoderAnswered(bool taken)
{
    m_awaitingEncoder.reset();
    m_synced = taken;
}

std::optional<int64_t> RadioFollower::encoderShows(int64_t hz)
{
    if (m_encoder == hz)
        return {};
    m_encoder = hz;
    if (!m_synced || m_awaitingEncoder || !radioInRange())
        return {};
    if (m_setTarget) {
        // The latest wins; one the radio is about to take needs nothing more.
        if (hz == *m_setTarget)
            m_pendingSet.reset();
        else
            m_pendingSet = hz;
        return {};
    }
    if (m_radio == hz)
        return {};
    m_setTarget = hz;
    return hz + m_offset;
}

std::optional<int64_t> RadioFollower::setFinished(bool ok)
{
    const std::optional<int64_t> done = m_setTarget;
    m_setTarget.reset();
    const std::optional<int64_t> next = m_pendingSet;
    m_pendingSet.reset();
    if (!ok) {
        // The radio may or may not have moved: its own frequency goes to the encoder before the knob moves
        // it again.
        m_synced = false;
        m_lastSet.reset();
        return {};
    }
    if (done) {
        m_lastSet = done;
        m_radio = done;
    }
    if (!next || next == m_radio || !m_synced)
        return {};
    m_setTarget = next;
    return *next + m_offset;
}
