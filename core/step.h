// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// A whole number as the operator typed it: an optional sign and decimal digits, blanks around them
// allowed, within the signed 32-bit range. Nothing else is a number.
std::optional<int32_t> integerFromText(const QString &text);

// The programmable step is a whole multiple of 100 Hz from 100 to 999900 Hz.
inline constexpr int32_t kProgrammableStepUnit = 100;
inline constexpr int32_t kMinProgrammableStep = 100;
inline constexpr int32_t kMaxProgrammableStep = 999900;
// The entry cut down to a multiple of 100 towards zero (4999 gives 4900, -150 gives -100); none when that
// lies outside the limits.
std::optional<int32_t> programmableStepFrom(int32_t entered);
