// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which character of a display line is which digit: one table per line, read by the wheel arithmetic
// (core/tuning.cpp), the spoken digit names (core/spokentext.cpp) and the keyboard's digit cursor (the
// stops and the starting zone, ui/mainwindow.cpp).

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Each display line shows 16 characters, and each character is a tuning zone of its own.
inline constexpr int kZonesPerLine = 16;

// A digit a wheel notch changes.
struct DigitZone {
    // The character's index on its line.
    int zone;
    // What a notch over it adds or takes away: hertz on the VFO line, channels on the memory line.
    int32_t step;
    // The digit's name for a screen reader, translated in the SpokenText context.
    const char *spokenName;
    // The keyboard's digit cursor starts here.
    bool cursorStart = false;
};

// "FREQ: 14,074.000": the frequency's digits, from the tens of megahertz to the hundreds of hertz.
inline constexpr std::array<DigitZone, 6> kVfoDigits{{
    {6, 10000000, QT_TRANSLATE_NOOP("SpokenText", "10 megahertz digit")},
    {7, 1000000, QT_TRANSLATE_NOOP("SpokenText", "1 megahertz digit")},
    {9, 100000, QT_TRANSLATE_NOOP("SpokenText", "100 kilohertz digit")},
    {10, 10000, QT_TRANSLATE_NOOP("SpokenText", "10 kilohertz digit")},
    {11, 1000, QT_TRANSLATE_NOOP("SpokenText", "1 kilohertz digit"), true},
    {13, 100, QT_TRANSLATE_NOOP("SpokenText", "100 hertz digit")},
}};

// "M012: 14,074.000": the channel number's hundreds, tens and units.
inline constexpr std::array<DigitZone, 3> kMemoryDigits{{
    {1, 100, QT_TRANSLATE_NOOP("SpokenText", "hundreds of channels digit")},
    {2, 10, QT_TRANSLATE_NOOP("SpokenText", "tens of channels digit")},
    {3, 1, QT_TRANSLATE_NOOP("SpokenText", "units of channels digit"), true},
}};

// The VFO line's zone 5, the blank after "FREQ:", is no digit: a notch there moves the frequency by the
// active step, and the Prog Step annunciator shows while the pointer is over it. The keyboard cursor does
// not stop on it; Page Up and Page Down are its notches.
inline constexpr int kProgStepZone = 5;

// The row of a line's table for a zone; null for a zone that is no digit.
constexpr const DigitZone *digitAt(std::span<const DigitZone> line, int zone)
{
    for (const DigitZone &digit : line)
        if (digit.zone == zone)
            return &digit;
    return nullptr;
}

// The zone the keyboard's digit cursor starts on.
constexpr int cursorStartZone(std::span<const DigitZone> line)
{
    for (const DigitZone &digit : line)
        if (digit.cursorStart)
            return digit.zone;
    return line.front().zone;
}

// The stops of the keyboard's digit cursor, left to right: the zones of the line's digits.
template <std::size_t N> constexpr std::array<int, N> cursorStops(const std::array<DigitZone, N> &line)
{
    std::array<int, N> zones{};
    for (std::size_t i = 0; i < N; ++i)
        zones[i] = line[i].zone;
    return zones;
}

inline constexpr std::array<int, kVfoDigits.size()> kVfoDigitZones = cursorStops(kVfoDigits);
inline constexpr std::array<int, kMemoryDigits.size()> kMemoryDigitZones = cursorStops(kMemoryDigits);

namespace digitzones_detail {

// Zones left to right inside the line, steps above zero, a name for each and one starting zone.
constexpr bool wellFormed(std::span<const DigitZone> line)
{
    int previous = -1, starts = 0;
    for (const DigitZone &digit : line) {
        if (digit.zone <= previous || digit.zone >= kZonesPerLine || digit.step <= 0 || !digit.spokenName)
            return false;
        previous = digit.zone;
        starts += digit.cursorStart ? 1 : 0;
    }
    return starts == 1;
}

} // namespace digitzones_detail

static_assert(digitzones_detail::wellFormed(kVfoDigits));
static_assert(digitzones_detail::wellFormed(kMemoryDigits));
static_assert(!digitAt(kVfoDigits, kProgStepZone));
