// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

// When the encoder's status poll follows the knob closely. While a radio follows the encoder, a poll whose
// reply differs from the encoder's last status in frequency, mode or channel (a turn of the encoder's own
// knob: the replies to the program's own frames are the last status too, so they are no change) makes the
// poll fast until the replies have stayed the same for a while; then it rests again. Anything that stops
// the radio following the knob ends the fast poll at once.
class FastPollRule {
public:
    static constexpr std::chrono::milliseconds kRestingInterval{300};
    static constexpr std::chrono::milliseconds kFastInterval{50};
    // How long the replies stay the same before the poll rests again.
    static constexpr std::chrono::milliseconds kQuietSpell{2000};

    // A poll's reply at now. changed: it differs from the encoder's last status. mayGoFast: a radio follows
    // the encoder now, and the poll may follow the knob closely. Returns the poll's interval from here on.
    std::chrono::milliseconds replied(bool changed, bool mayGoFast, std::chrono::milliseconds now);
    // The fast poll ends here.
    void end() { m_fast = false; }
    bool fast() const { return m_fast; }
    std::chrono::milliseconds interval() const { return m_fast ? kFastInterval : kRestingInterval; }

private:
    bool m_fast = false;
    std::chrono::milliseconds m_lastChange{0};
};
