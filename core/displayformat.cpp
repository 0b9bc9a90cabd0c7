// SPDX-License-Identifier: GPL-3.0-or-later
#include "displayformat.h"

#include <cstdio>

namespace {

// Megahertz, kilohertz and hertz by truncating division, as the encoder's own display splits them.
struct Split {
    int32_t mhz, khz, hz;
};

Split splitFrequency(int32_t f)
{
    return {f / 1000000, (f / 1000) % 1000, f % 1000};
}

// With zero suppression a frequency below 1 MHz loses its "0" and the separator after it: the 8th and
// 9th characters become blanks.
void blankZeroMegahertz(QByteArray &line, const Split &s, bool zeroSuppression)
{
    if (s.mhz == 0 && zeroSuppression && line.size() >= 9) {
        line[7] = ' ';
        line[8] = ' ';
    }
}

// Room for any line the patterns make of 32-bit values; a longer result would be cut.
constexpr int kFormattedCapacity = 96;

QByteArray formatted(const char *pattern, auto... args)
{
    char buf[kFormattedCapacity];
    const int n = std::snprintf(buf, sizeof buf, pattern, args...);
    return QByteArray(buf, n < 0 ? 0 : (n < int(sizeof buf) ? n : int(sizeof buf) - 1));
}

} // namespace

QByteArray formatVfoLine(int32_t f, bool zeroSuppression, bool usaFormat)
{
    const Split s = splitFrequency(f);
    const char *pattern = zeroSuppression ? (usaFormat ? "FREQ: %2d,%3.3d.%3.3d" : "FREQ: %2d.%3.3d,%3.3d")
                                          : (usaFormat ? "FREQ: %2.2d,%3.3d.%3.3d" : "FREQ: %2.2d.%3.3d,%3.3d");
    QByteArray line = formatted(pattern, s.mhz, s.khz, s.hz);
    blankZeroMegahertz(line, s, zeroSuppression);
    return line;
}

QByteArray formatMemoryLine(int32_t n, int32_t f, bool zeroSuppression, bool usaFormat)
{
    if (f <= 0)
        return formatted(zeroSuppression ? "M%3d:  [NOT DEF]" : "M%3.3d:  [NOT DEF]", n);
    const Split s = splitFrequency(f);
    const char *pattern = zeroSuppression ? (usaFormat ? "M%3d: %2d,%3.3d.%3.3d" : "M%3d: %2d.%3.3d,%3.3d")
                                          : (usaFormat ? "M%03.3d: %2.2d,%3.3d.%3.3d" : "M%03.3d: %2.2d.%3.3d,%3.3d");
    QByteArray line = formatted(pattern, n, s.mhz, s.khz, s.hz);
    blankZeroMegahertz(line, s, zeroSuppression);
    return line;
}
