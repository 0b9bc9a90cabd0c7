// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// What a screen reader says for the display lines and the tuning cursor: the LCD's digits with their unit
// and the line's state, in words that speech synthesizers read well ("14.074 000 megahertz" is read as
// a number and a group, where "14,074.000" is read as fourteen thousand and seventy-four).

// "14.074 000 megahertz"; the sign of a negative frequency is kept.
QString spokenFrequency(int32_t hz);
// "VFO 14.074 000 megahertz, active"; "inactive" when the memory line is the active one.
QString spokenVfoLine(int32_t hz, bool active);
// "Memory 12: 29.999 900 megahertz, active"; a channel without a frequency (0 or below) is "empty".
QString spokenMemoryLine(int32_t channel, int32_t hz, bool active);
// "2 rig-control clients connected"; "1 rig-control client connected".
QString spokenClientCount(int count);
// The digit a notch over the given zone of a line changes, for the keyboard cursor: the spoken name of the
// zone's row in kVfoDigits or kMemoryDigits, "1 kilohertz digit", "tens of channels digit"; an empty text
// for a zone that is no digit.
QString spokenVfoDigit(int zone);
QString spokenMemoryDigit(int zone);
