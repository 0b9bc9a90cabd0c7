// SPDX-License-Identifier: GPL-3.0-or-later
#include "tuning.h"

#include <algorithm>

std::optional<int> tuningZone(int x, int labelWidth)
{
    const int w = labelWidth / kZonesPerLine;
    // The test of w must stay first: a label narrower than 16 pixels gives w = 0, and x % w would
    // then divide by zero. With a width of 320, w is 20: x = 45 is in zone 2, x = 40 on a border.
    if (w <= 0 || x <= 0 || x >= kZonesPerLine * w || x % w == 0)
        return std::nullopt;
    return x / w;
}

int32_t vfoZoneChange(std::optional<int> zone, bool up, int32_t activeStep)
{
    if (!zone)
        return 0;
    int32_t amount = 0;
    if (*zone == kProgStepZone)
        amount = activeStep;
    else if (const DigitZone *digit = digitAt(kVfoDigits, *zone))
        amount = digit->step;
    else
        return 0;
    return up ? amount : -amount;
}

int32_t memoryZoneChange(std::optional<int> zone, bool up)
{
    const DigitZone *digit = zone ? digitAt(kMemoryDigits, *zone) : nullptr;
    if (!digit)
        return 0;
    return up ? digit->step : -digit->step;
}

int32_t vfoWheel(int32_t frequency, std::optional<int> zone, bool up, int32_t activeStep)
{
    int64_t f = int64_t(frequency) + vfoZoneChange(zone, up, activeStep);
    if (up)
        f = std::min<int64_t>(f, kVfoUpperLimit);
    else
        f = std::max<int64_t>(f, kVfoLowerLimit);
    // Only one side was limited above, so a negative step could still push the sum out of the
    // other; the clamp keeps the narrowing in range.
    return int32_t(std::clamp<int64_t>(f, INT32_MIN, INT32_MAX));
}

int32_t memoryWheel(int32_t channel, std::optional<int> zone, bool up)
{
    const int64_t n = int64_t(channel) + memoryZoneChange(zone, up);
    // The wrap lands on the end of the range and drops the remainder: 950 + 100 gives 0, and 50 -
    // 100 gives 999.
    if (up && n > kLastMemoryChannel)
        return 0;
    if (!up && n < 0)
        return kLastMemoryChannel;
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

int32_t progStepWheel(int32_t frequency, bool up, int32_t activeStep)
{
    const uint32_t f = uint32_t(frequency), step = uint32_t(activeStep);
    // Unsigned sums wrap modulo 2^32, where signed overflow would be undefined.
    return int32_t(up ? f + step : f - step);
}

bool inProgStepZone(int x, int labelWidth)
{
    // An empty zone compares unequal to any number, so a pointer on a border counts as outside.
    return tuningZone(x, labelWidth) == kProgStepZone;
}
