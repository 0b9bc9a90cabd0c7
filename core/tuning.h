// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>

// Each display line is cut into 16 zones of width w = labelWidth / 16 (integer division). Zone k is the
// open interval k*w < x < (k+1)*w: a pointer exactly on a border, or at or right of 16*w, is in no zone.
std::optional<int> tuningZone(int x, int labelWidth);

// The zones of the digits a notch changes, left to right: the stops of the keyboard's digit cursor. The
// VFO line's zone 5 moves by the step, which Page Up and Page Down give from the keyboard.
constexpr std::array<int, 6> kVfoDigitZones{6, 7, 9, 10, 11, 13};
constexpr std::array<int, 3> kMemoryDigitZones{1, 2, 3};

// The VFO's range, 100 kHz to 29.9999 MHz: the wheel stops here and a client's set_freq is clamped to it.
constexpr int32_t kVfoUpperLimit = 29999900;
constexpr int32_t kVfoLowerLimit = 100000;

// The change a wheel notch makes on the VFO line over a zone (0 where the zone changes nothing). Zone 5,
// the blank after "FREQ:", moves by the active step in both directions.
int32_t vfoZoneChange(std::optional<int> zone, bool up, int32_t activeStep);
// The change a wheel notch makes on the memory line: the hundreds, tens and units of the channel number.
int32_t memoryZoneChange(std::optional<int> zone, bool up);

// A VFO wheel notch: the zone's change, then the limit of the direction (only the upper limit when
// turning up, only the lower one when turning down). Sums are taken in 64 bits so that no notch overflows.
int32_t vfoWheel(int32_t frequency, std::optional<int> zone, bool up, int32_t activeStep);
// A memory wheel notch: the zone's change, then the wrap of the direction (above 999 to 0 upwards, below 0
// to 999 downwards).
int32_t memoryWheel(int32_t channel, std::optional<int> zone, bool up);
// The annunciator's notch: plus or minus the step, with no limit; wraps like the encoder's 32-bit
// arithmetic instead of overflowing.
int32_t progStepWheel(int32_t frequency, bool up, int32_t activeStep);
// The annunciator shows while the pointer is in zone 5 of the VFO line.
bool inProgStepZone(int x, int labelWidth);
