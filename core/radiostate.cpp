// SPDX-License-Identifier: GPL-3.0-or-later
#include "radiostate.h"

void ApplyFormatRule(RadioState &s)
{
    if (s.UseEncoderConf) {
        s.ActiveZeroSuppression = s.EncoderZeroSuppression;
        s.ActiveUsaFormat = s.EncoderUsaFormat;
    } else {
        s.ActiveUsaFormat = s.ProgramUsaFormat;
        s.ActiveZeroSuppression = s.ProgramZeroSuppression;
    }
}

void ApplyStepRule(RadioState &s)
{
    s.ActiveStep = s.UseEncoderConf ? s.EncoderStep : s.ProgramStep;
}

void InitConfVars(RadioState &s)
{
    ApplyFormatRule(s);
    ApplyStepRule(s);
}
