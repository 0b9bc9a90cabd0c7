// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

// The operator's radio as the radio link opens it: a model of libhamlib's list, where to reach it and how
// often to ask it for its frequency. Kept in the program's own settings file, never in the encoder's
// configuration file.
struct RadioSettings {
    // No radio: the link is off.
    static constexpr int kNoRadio = 0;
    static constexpr int32_t kDefaultIntervalMs = 300;
    static constexpr int32_t kMinimumIntervalMs = 100;
    static constexpr int32_t kMaximumIntervalMs = 10000;

    // libhamlib's model number (1 the dummy rig, 2 a rigctld on the network).
    int model = kNoRadio;
    // A serial device ("/dev/ttyUSB0"), or host:port for the models that speak over the network.
    QString port;
    // The serial speed in baud; 0 leaves the model's own default.
    int32_t speed = 0;
    int32_t intervalMs = kDefaultIntervalMs;
    // The radio's frequency is the encoder's plus this (a transverter, an up- or downconverter).
    int64_t offsetHz = 0;
    // The encoder's poll follows its knob closely while the radio follows the encoder.
    bool followKnob = true;

    bool chosen() const { return model != kNoRadio; }
    bool operator==(const RadioSettings &) const = default;
};

// One model of libhamlib's list, as the Radio dialog offers it.
struct RadioModel {
    int number = 0;
    QString maker;
    QString name;
    // Reached as host:port rather than through a serial device.
    bool network = false;
};

// The model's words for the status bar: "Hamlib Dummy", "Yaesu FT-817".
QString radioModelText(const RadioModel &model);
