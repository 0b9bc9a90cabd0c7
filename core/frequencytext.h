// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// A frequency the operator typed: the hertz, or none and the reason in words (translated, for the
// operator's eyes).
struct FrequencyReading {
    std::optional<int32_t> hz;
    QString error;
};

// Reads a frequency as a radio operator writes it. Blanks around the text are ignored.
//
// With a unit, in any case, with or without blanks before it: MHz or M, kHz or k, Hz ("7.074 MHz",
// "7074k", "7074000hz").
//
// Without a unit the number's whole part tells: below 1000 it is MHz ("7.074", "14"), from 1000 to 99999
// kHz ("7074", "7074.5"), from 100000 Hz ("7074000").
//
// Point and comma:
// - one of them once is the decimal mark, either way round: "7.074" and "7,074" are 7.074 MHz. Read as a
//   thousands separator instead, "7,074" would be 7074 kHz, the same frequency; with three digits after
//   it this holds for every whole part up to 99.
// - one of them more than once groups thousands: "14.074.000" and "14,074,000" are 14074000 Hz. The first
//   group has one to three digits, every other group three.
// - both: the last one, written once, is the decimal mark and the other groups the whole part in threes
//   ("14,074.5" is 14074.5 kHz, "1.234.567,0" 1234567 Hz).
// The display's own forms, without a unit, are read as the VFO line shows them, megahertz, kilohertz and
// hertz: "14,074.000" (USA) and "14.074,000" (ITA) are 14074000 Hz, and so are the forms without zero
// suppression, "07,100.000" or "00.500,000". Below 1 MHz a zero-suppressed line shows kilohertz and hertz
// alone, "500.000" (USA) or "500,000" (ITA): a whole part of three digits, the first not 0, and three
// after the mark is read so (500000 Hz), as the thousands grouping would too; as megahertz it would be
// out of the VFO's range anyway.
//
// The arithmetic is on the digits, not on floating point: "7.0745 MHz" is 7074500 Hz, and a text finer
// than 1 Hz ("14.0741234 MHz") is refused, as are a negative number, letters other than a unit, misplaced
// separators, and a frequency outside kVfoLowerLimit to kVfoUpperLimit.
FrequencyReading readFrequency(const QString &text);

// The rule above in one short line, for the entry field's caption.
QString frequencyRuleText();

// The frequency as the VFO line shows it, without the "FREQ:" caption and the blanks before it
// ("14,074.000", "7.100,000", "500.000"); readFrequency reads it back as the same frequency.
QString frequencyFieldText(int32_t hz, bool usaFormat);
