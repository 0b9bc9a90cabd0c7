// SPDX-License-Identifier: GPL-3.0-or-later
#include "spokentext.h"

#include "digitzones.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {

// Gives the free functions below a tr() with "SpokenText" as its translation context.
struct SpokenText {
    Q_DECLARE_TR_FUNCTIONS(SpokenText)
};

} // namespace

QString spokenFrequency(int32_t hz)
{
    // Widened first because the magnitude of the lowest 32-bit value, 2147483648, does not fit in
    // 32 bits.
    const int64_t f = hz;
    const int64_t magnitude = std::llabs(f);
    // For 14074000 the parts are 14, then 14074 % 1000 = 74 padded to "074", then "000"; without
    // the padding the fraction would read as .74.
    const QString digits = SpokenText::tr("%1.%2 %3 megahertz")
                               .arg(magnitude / 1000000)
                               .arg(magnitude / 1000 % 1000, 3, 10, QLatin1Char('0'))
                               .arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
    // The sign is added to the finished text, since the megahertz part alone can lose it: -500
    // gives "-0.000 500 megahertz".
    return f < 0 ? QLatin1Char('-') + digits : digits;
}

QString spokenVfoLine(int32_t hz, bool active)
{
    return (active ? SpokenText::tr("VFO %1, active") : SpokenText::tr("VFO %1, inactive")).arg(spokenFrequency(hz));
}

QString spokenMemoryLine(int32_t channel, int32_t hz, bool active)
{
    if (hz <= 0)
        return (active ? SpokenText::tr("Memory %1: empty, active") : SpokenText::tr("Memory %1: empty, inactive"))
            .arg(channel);
    return (active ? SpokenText::tr("Memory %1: %2, active") : SpokenText::tr("Memory %1: %2, inactive"))
        .arg(channel)
        .arg(spokenFrequency(hz));
}

QString spokenClientCount(int count)
{
    return count == 1 ? SpokenText::tr("1 rig-control client connected")
                      : SpokenText::tr("%1 rig-control clients connected").arg(count);
}

namespace {

QString spokenDigit(const DigitZone *digit)
{
    // The table holds the untranslated name, which is looked up here at each call; a null row
    // gives the empty text.
    return digit ? SpokenText::tr(digit->spokenName) : QString();
}

} // namespace

QString spokenVfoDigit(int zone)
{
    return spokenDigit(digitAt(kVfoDigits, zone));
}

QString spokenMemoryDigit(int zone)
{
    return spokenDigit(digitAt(kMemoryDigits, zone));
}
