// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's own settings, those the encoder's configuration file does not know (the radio): a file
// under the user's configuration folder, so that the bytes of ~/.KV284ControlConfig.xml stay as they are.

#include "radiosettings.h"

#include <QString>

// $XDG_CONFIG_HOME/KV284Control/KV284Control.conf (~/.config/... by default).
QString programSettingsPath();

// The radio as last chosen; no radio when none was, or when the file holds no valid choice.
RadioSettings readRadioSettings();
// Empty when saved; else why not, in words.
QString saveRadioSettings(const RadioSettings &settings);
