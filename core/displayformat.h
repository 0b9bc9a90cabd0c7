// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>

// The two 16-character display lines. Both are total functions: any 32-bit input gives a string, never
// a fault (frequencies of 100 MHz and more, or negative ones, simply give longer lines).
QByteArray formatVfoLine(int32_t frequency, bool zeroSuppression, bool usaFormat);
QByteArray formatMemoryLine(int32_t channel, int32_t frequency, bool zeroSuppression, bool usaFormat);
