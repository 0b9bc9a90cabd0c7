// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// A stretch of the HF spectrum the channel table names: from and to in hertz, both included, and the mode a
// channel editor is told for a channel in it (the encoder keeps a frequency only).
struct Band {
    QString name;
    int32_t fromHz = 0;
    int32_t toHz = 0;
    QString mode;

    bool operator==(const Band &) const = default;
};

// The IARU Region 1 amateur bands between 1.8 and 29.7 MHz and the usual shortwave broadcast bands, as the
// table starts; the operator keeps a table of his own in the program's data folder.
QList<Band> defaultBands();

// The first band that holds the frequency, in the table's order.
std::optional<Band> bandOf(int32_t hz, const QList<Band> &bands);

// The mode a channel editor is told for a frequency outside every band: upper sideband, as utility and
// amateur traffic above the broadcast bands mostly is.
inline constexpr char kModeOutsideBands[] = "USB";
