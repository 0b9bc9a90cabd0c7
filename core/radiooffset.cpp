// SPDX-License-Identifier: GPL-3.0-or-later
#include "radiooffset.h"

#include "tuning.h"

#include <cstdlib>

// Checks, reads and writes offsets in whole hertz. readRadioOffset gathers the digits as a
// magnitude, applies the sign last and hands the result to radioOffsetAllowed, so a caller gets a
// value only when it is in range. The two text functions format without checking the range.
bool radioOffsetAllowed(int64_t offsetHz)
{
    return offsetHz > -int64_t(kVfoLowerLimit) && offsetHz <= kLargestRadioOffsetHz;
}

std::optional<int64_t> readRadioOffset(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < trimmed.size() && (trimmed[at] == QLatin1Char('+') || trimmed[at] == QLatin1Char('-'))) {
        negative = trimmed[at] == QLatin1Char('-');
        ++at;
    }
    int64_t value = 0;
    bool digitBefore = false;
    bool separatorBefore = false;
    for (; at < trimmed.size(); ++at) {
        const QChar c = trimmed[at];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // Beyond the largest offset the text is refused whatever follows: no overflow.
            if (value > kLargestRadioOffsetHz)
                return std::nullopt;
            // The check above leaves value at 10^12 at most, so this step reaches no more than
            // 10^13 + 9.
            value = value * 10 + (c.unicode() - '0');
            digitBefore = true;
            separatorBefore = false;
        } else if (c == QLatin1Char(',') || c == QLatin1Char(' ') || c == QLatin1Char('_') || c == QLatin1Char('\'')) {
            // A separator stands between digits only.
            if (!digitBefore || separatorBefore)
                return std::nullopt;
            // Groups need not be threes: "1,2" reads as 12.
            separatorBefore = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses an empty text, a lone sign and a trailing separator such as "116,".
    if (!digitBefore || separatorBefore)
        return std::nullopt;
    const int64_t offset = negative ? -value : value;
    if (!radioOffsetAllowed(offset))
        return std::nullopt;
    return offset;
}

QString radioOffsetText(int64_t offsetHz)
{
    if (offsetHz == 0)
        return QStringLiteral("0");
    QString digits = QString::number(std::llabs(offsetHz));
    // Working from the right keeps the remaining positions valid: 116000000 gets commas at 6 and
    // 3, and stopping at 0 avoids a leading one.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return (offsetHz < 0 ? QLatin1Char('-') : QLatin1Char('+')) + digits;
}

QString megahertzText(int64_t hz)
{
    // The sign is kept apart because the whole part can be zero: -500000 gives "-0.500".
    const bool negative = hz < 0;
    const int64_t magnitude = std::llabs(hz);
    // Padding to six places keeps leading zeros: 28074000 leaves 74000, written "074000" and then
    // cut to "074".
    QString decimals = QStringLiteral("%1").arg(magnitude % 1000000, 6, 10, QLatin1Char('0'));
    while (decimals.size() > 3 && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 1000000) + QLatin1Char('.') +
           decimals;
}
