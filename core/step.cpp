// SPDX-License-Identifier: GPL-3.0-or-later
#include "step.h"

std::optional<int32_t> integerFromText(const QString &text)
{
    // QString::toInt takes blanks around the number and a sign, and refuses anything else, an empty text
    // and every value beyond 32 bits.
    bool ok = false;
    const int32_t value = text.toInt(&ok, 10);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

std::optional<int32_t> programmableStepFrom(int32_t entered)
{
    const int32_t step = entered / kProgrammableStepUnit * kProgrammableStepUnit;
    if (step < kMinProgrammableStep || step > kMaxProgrammableStep)
        return std::nullopt;
    return step;
}
