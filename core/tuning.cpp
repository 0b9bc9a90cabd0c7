// SPDX-License-Identifier: GPL-3.0-or-later
#include "tuning.h"

#include <algorithm>

std::optional<int> tuningZone(int x, int labelWidth)
{
    const int w = labelWidth / 16;
    if (w <= 0 || x <= 0 || x >= 16 * w || x % w == 0)
        return std::nullopt;
    return x / w;
}

int32_t vfoZoneChange(std::optional<int> zone, bool up, int32_t activeStep)
{
    if (!zone)
        return 0;
    int32_t amount = 0;
    switch (*zone) {
    case 5:
        amount = activeStep;
        break;
    case 6:
        amount = 10000000;
        break;
    case 7:
        amount = 1000000;
        break;
    case 9:
        amount = 100000;
        break;
    case 10:
        amount = 10000;
        break;
    case 11:
        amount = 1000;
        break;
    case 13:
        amount = 100;
        break;
    default:
        return 0;
    }
    return up ? amount : -amount;
}

int32_t memoryZoneChange(std::optional<int> zone, bool up)
{
    if (!zone)
        return 0;
    int32_t amount = 0;
    switch (*zone) {
    case 1:
        amount = 100;
        break;
    case 2:
        amount = 10;
        break;
    case 3:
        amount = 1;
        break;
    default:
        return 0;
    }
    return up ? amount : -amount;
}

int32_t vfoWheel(int32_t frequency, std::optional<int> zone, bool up, int32_t activeStep)
{
    int64_t f = int64_t(frequency) + vfoZoneChange(zone, up, activeStep);
    if (up)
        f = std::min<int64_t>(f, kVfoUpperLimit);
    else
        f = std::max<int64_t>(f, kVfoLowerLimit);
    return int32_t(std::clamp<int64_t>(f, INT32_MIN, INT32_MAX));
}

int32_t memoryWheel(int32_t channel, std::optional<int> zone, bool up)
{
    const int64_t n = int64_t(channel) + memoryZoneChange(zone, up);
    if (up && n > 999)
        return 0;
    if (!up && n < 0)
        return 999;
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

int32_t progStepWheel(int32_t frequency, bool up, int32_t activeStep)
{
    const uint32_t f = uint32_t(frequency), step = uint32_t(activeStep);
    return int32_t(up ? f + step : f - step);
}

bool inProgStepZone(int x, int labelWidth)
{
    return tuningZone(x, labelWidth) == 5;
}
