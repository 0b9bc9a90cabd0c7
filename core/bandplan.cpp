// SPDX-License-Identifier: GPL-3.0-or-later
#include "bandplan.h"

// Supplies the starting band table and looks frequencies up in it. bandOf returns the first match
// and both band edges are included, so the order of the rows decides shared edges: 7200 kHz ends
// 40 m and starts 41 m, and the amateur row, listed first, makes it LSB. Keep the amateur rows
// ahead of the broadcast rows when editing.
QList<Band> defaultBands()
{
    // Amateur voice below 10 MHz is lower sideband, from 10 MHz on upper sideband; 30 m carries no voice, so
    // CW; broadcasts are AM.
    const auto band = [](const char *name, int32_t fromKhz, int32_t toKhz, const char *mode) {
        // The rows are in kilohertz; the largest edge, 29700, becomes 29700000 Hz, well within 32
        // bits.
        return Band{QString::fromLatin1(name), fromKhz * 1000, toKhz * 1000, QString::fromLatin1(mode)};
    };
    return {
        band("160 m", 1810, 2000, "LSB"),  band("80 m", 3500, 3800, "LSB"),   band("60 m", 5351, 5367, "USB"),
        band("40 m", 7000, 7200, "LSB"),   band("30 m", 10100, 10150, "CW"),  band("20 m", 14000, 14350, "USB"),
        band("17 m", 18068, 18168, "USB"), band("15 m", 21000, 21450, "USB"), band("12 m", 24890, 24990, "USB"),
        band("10 m", 28000, 29700, "USB"), band("LW", 153, 279, "AM"),        band("MW", 526, 1606, "AM"),
        band("120 m", 2300, 2495, "AM"),   band("90 m", 3200, 3400, "AM"),    band("75 m", 3900, 4000, "AM"),
        band("60 m BC", 4750, 5060, "AM"), band("49 m", 5900, 6200, "AM"),    band("41 m", 7200, 7450, "AM"),
        band("31 m", 9400, 9900, "AM"),    band("25 m", 11600, 12100, "AM"),  band("22 m", 13570, 13870, "AM"),
        band("19 m", 15100, 15800, "AM"),  band("16 m", 17480, 17900, "AM"),  band("15 m BC", 18900, 19020, "AM"),
        band("13 m", 21450, 21850, "AM"),  band("11 m", 25670, 26100, "AM"),
    };
}

std::optional<Band> bandOf(int32_t hz, const QList<Band> &bands)
{
    for (const Band &band : bands)
        if (hz >= band.fromHz && hz <= band.toHz)
            return band;
    // Gaps between bands end here, such as 5100 kHz.
    return std::nullopt;
}
