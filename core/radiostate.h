// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "configvalues.h"

#include <QByteArray>
#include <cstdint>

// Which display line is active: the VFO line, or the memory line with its channel.
enum class DisplayMode { Vfo, Memory };

// The program-wide variables that mirror the encoder, the program's own option copies, and the link and
// server variables. One instance, owned by the encoder session, touched only on the GUI thread.
struct RadioState {
    DisplayMode displayMode = DisplayMode::Vfo;
    int32_t vfoFrequency = 12345600;
    int32_t memoryNumber = 0;
    // -1 when the status reply carries no frequency for the channel; 0 or below is drawn as not defined.
    int32_t memoryFrequency = 0;

    bool encoderUsaFormat = false;
    bool activeUsaFormat = false;

    bool encoderZeroSuppression = true;
    bool activeZeroSuppression = true;

    int32_t encoderStep = 0;
    int32_t activeStep = 0;

    // What the configuration file keeps: the program's copies of the options, the step, the port.
    ConfigValues stored;
    // The encoder's own words after "RRR " in its identification.
    QByteArray encoderId;
    bool connected = false;
    int32_t clientCount = 0;
    // The rig-control clients' lock mode: one value for all of them, 0 at start, not saved.
    int32_t lockMode = 0;
};

// The option rule: the active number format, zero suppression and step are the encoder's when
// UseEncoderConf is set, else the program's.
void applyOptionRule(RadioState &state);
// The same rule for the number format and the zero suppression only (the option menu handlers).
void applyFormatRule(RadioState &state);
// The same rule for the step only (the step dialog).
void applyStepRule(RadioState &state);
