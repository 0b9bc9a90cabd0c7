// SPDX-License-Identifier: GPL-3.0-or-later
#include "radiostate.h"

// Copies either the encoder's or the program's options into the active fields. Nothing updates
// these copies by itself, so run the matching rule after changing a source.
void applyFormatRule(RadioState &s)
{
    if (s.stored.useEncoderConf) {
        s.activeZeroSuppression = s.encoderZeroSuppression;
        s.activeUsaFormat = s.encoderUsaFormat;
    } else {
        s.activeUsaFormat = s.stored.programUsaFormat;
        s.activeZeroSuppression = s.stored.programZeroSuppression;
    }
}

void applyStepRule(RadioState &s)
{
    s.activeStep = s.stored.useEncoderConf ? s.encoderStep : s.stored.programStep;
}

void applyOptionRule(RadioState &s)
{
    applyFormatRule(s);
    applyStepRule(s);
}
