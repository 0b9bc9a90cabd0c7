// SPDX-License-Identifier: GPL-3.0-or-later
#include "radiostate.h"

void applyFormatRule(RadioState &s)
{
    if (s.useEncoderConf) {
        s.activeZeroSuppression = s.encoderZeroSuppression;
        s.activeUsaFormat = s.encoderUsaFormat;
    } else {
        s.activeUsaFormat = s.programUsaFormat;
        s.activeZeroSuppression = s.programZeroSuppression;
    }
}

void applyStepRule(RadioState &s)
{
    s.activeStep = s.useEncoderConf ? s.encoderStep : s.programStep;
}

void applyOptionRule(RadioState &s)
{
    applyFormatRule(s);
    applyStepRule(s);
}
