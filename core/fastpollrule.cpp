// SPDX-License-Identifier: GPL-3.0-or-later
#include "fastpollrule.h"

// Updates the fast state, then derives the interval from it: after a change at 1000 ms, an
// unchanged reply at 3000 ms rests.
std::chrono::milliseconds FastPollRule::replied(bool changed, bool mayGoFast, std::chrono::milliseconds now)
{
    if (!mayGoFast) {
        m_fast = false;
    } else if (changed) {
        m_fast = true;
        m_lastChange = now;
    } else if (m_fast && now - m_lastChange >= kQuietSpell) {
        m_fast = false;
    }
    return interval();
}
