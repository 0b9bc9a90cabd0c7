// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>
#include <variant>

// The values the per-user configuration file keeps between runs. The defaults are the program's start-up
// values and the values taken for a key that is missing or not of its type. The radio state holds them as
// one member; store/configfile.h says where the file keeps each one (kConfigKeys).
struct ConfigValues {
    QByteArray serialPortName;
    bool programZeroSuppression = true;
    bool programUsaFormat = false;
    // Single copies: the last writer (status reply, configuration file, menu) wins.
    bool blinkingCursor = false;
    bool lcdBacklight = true;
    bool useEncoderConf = true;
    bool pollEncoder = true;
    int32_t programStep = 5000;

    bool operator==(const ConfigValues &) const = default;
};

// One of the stored values, named by its field: &ConfigValues::programStep. The kinds a stored value can be.
using ConfigField = std::variant<QByteArray ConfigValues::*, bool ConfigValues::*, int32_t ConfigValues::*>;
