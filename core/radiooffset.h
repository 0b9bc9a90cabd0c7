// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The offset between the encoder and the radio (a transverter, an up- or downconverter): the radio's
// frequency is the encoder's plus the offset, in hertz, positive or negative.

#include <QString>

#include <cstdint>
#include <optional>

// Far beyond any transverter's offset, and well inside what a radio library's frequency holds exactly.
constexpr int64_t kLargestRadioOffsetHz = 1'000'000'000'000;

// An offset that keeps the radio above 0 Hz at the encoder's lowest frequency, and within the largest.
bool radioOffsetAllowed(int64_t offsetHz);
// A typed offset in hertz: an optional sign and digits, which may be grouped by commas, spaces, underscores
// or apostrophes ("+116,000,000", "-125000000"); none when the text is not one or the offset is not allowed.
std::optional<int64_t> readRadioOffset(const QString &text);
// The offset as the dialog shows it: "0", "+116,000,000", "-125,000,000".
QString radioOffsetText(int64_t offsetHz);
// Hertz as megahertz with three to six decimals, as many as the value needs: "144.174", "28.17425".
QString megahertzText(int64_t hz);
