// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>

// The program-wide variables that mirror the encoder, the program's own option copies, and the link and
// server variables. One instance, owned by the encoder session, touched only on the GUI thread.
struct RadioState {
    // 0: VFO mode (the VFO line is active); 1: memory mode.
    int32_t MemoryMode = 0;
    int32_t VfoFrequency = 12345600;
    int32_t MemoryNumber = 0;
    // -1 when the status reply carries no frequency for the channel; 0 or below is drawn as not defined.
    int32_t MemoryFrequency = 0;

    bool EncoderUsaFormat = false;
    bool ProgramUsaFormat = false;
    bool ActiveUsaFormat = false;

    bool EncoderZeroSuppression = true;
    bool ProgramZeroSuppression = true;
    bool ActiveZeroSuppression = true;

    // Single copies: the last writer (status reply, configuration file, menu) wins.
    bool LcdBacklight = true;
    bool BlinkingCursor = false;

    bool UseEncoderConf = true;
    bool PollEncoder = true;

    int32_t EncoderStep = 0;
    int32_t ProgramStep = 5000;
    int32_t ActiveStep = 0;

    QByteArray SerialPortName;
    QByteArray EncoderId;
    bool Connected = false;
    int32_t ClientCount = 0;
};

// The option rule: the active number format, zero suppression and step are the encoder's when
// UseEncoderConf is set, else the program's.
void InitConfVars(RadioState &state);
// The same rule for the number format and the zero suppression only (the option menu handlers).
void ApplyFormatRule(RadioState &state);
// The same rule for the step only (the step dialog).
void ApplyStepRule(RadioState &state);
