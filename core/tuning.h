// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "digitzones.h"

#include <cstdint>
#include <optional>

// Each display line is cut into kZonesPerLine (16) zones of width w = labelWidth / 16 (integer division).
// Zone k is the open interval k*w < x < (k+1)*w: a pointer exactly on a border, or at or right of 16*w, is
// in no zone.
std::optional<int> tuningZone(int x, int labelWidth);

// The VFO's range, 100 kHz to 29.9999 MHz: the wheel stops here and a client's set_freq is clamped to it.
constexpr int32_t kVfoUpperLimit = 29999900;
constexpr int32_t kVfoLowerLimit = 100000;
// The memory channels are 0 to this; the memory wheel wraps from one end to the other.
constexpr int32_t kLastMemoryChannel = 999;

// The change a wheel notch makes on the VFO line over a zone (0 where the zone changes nothing): the step
// of the zone's row in kVfoDigits; kProgStepZone, the blank after "FREQ:", moves by the active step in both
// directions.
int32_t vfoZoneChange(std::optional<int> zone, bool up, int32_t activeStep);
// The change a wheel notch makes on the memory line: the step of the zone's row in kMemoryDigits, the
// hundreds, tens and units of the channel number.
int32_t memoryZoneChange(std::optional<int> zone, bool up);

// A VFO wheel notch: the zone's change, then the limit of the direction (only the upper limit when
// turning up, only the lower one when turning down). Sums are taken in 64 bits so that no notch overflows.
int32_t vfoWheel(int32_t frequency, std::optional<int> zone, bool up, int32_t activeStep);
// A memory wheel notch: the zone's change, then the wrap of the direction (above kLastMemoryChannel to 0
// upwards, below 0 to kLastMemoryChannel downwards).
int32_t memoryWheel(int32_t channel, std::optional<int> zone, bool up);
// The annunciator's notch: plus or minus the step, with no limit; wraps like the encoder's 32-bit
// arithmetic instead of overflowing.
int32_t progStepWheel(int32_t frequency, bool up, int32_t activeStep);
// The annunciator shows while the pointer is in kProgStepZone of the VFO line.
bool inProgStepZone(int x, int labelWidth);
