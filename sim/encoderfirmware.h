// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

// What the board keeps: the VFO, the mode, the selected channel, the 1000 channels and the display
// options. Channels and options live in its EEPROM; the rest is lost at every restart of the real board
// but kept here, so that a test can preset it.
struct EncoderMemory {
    static constexpr int kChannelCount = 1000;
    static constexpr int32_t kEmptyChannel = -1;

    EncoderMemory() { channels.fill(kEmptyChannel); }
    // Erased EEPROM: every channel empty, the options at the board's defaults.
    void erase();

    int32_t vfoFrequency = 7100000;
    bool memoryMode = false;
    int memoryNumber = 0;
    std::array<int32_t, kChannelCount> channels;
    bool usaFormat = false;
    bool zeroSuppression = true;
    bool blinkingCursor = false;
    bool lcdBacklight = true;
    int32_t step = 5000;
};

// The answer line to one command and whether the EEPROM content changed.
struct FirmwareAnswer {
    QByteArray line;
    bool eepromChanged = false;
};

// The board's command interpreter. command is one frame without its carriage return, not empty.
// Status reply: every tag at full width, "S0F07100000M012:07100000Z1U0B0L1P00005000"; an empty channel
// shows ":--------". Channel record: "MEM 012,07100000", an empty channel "MEM 012,[empty]", so that a
// backup keeps "012,07100000" and "012[empty]". Anything it does not understand answers "ERR".
FirmwareAnswer executeCommand(EncoderMemory &memory, const QByteArray &command, const QByteArray &identity,
                              bool malformedFrequency = false);

QByteArray statusLineOf(const EncoderMemory &memory, bool malformedFrequency = false);
QByteArray channelRecord(const EncoderMemory &memory, int channel);
// The channel whose record a read command ("M012-") asks for; none for every other command.
std::optional<int> channelReadOf(const QByteArray &command);

// The EEPROM file: the commands that set the options, then one backup line per channel in use.
QByteArray eepromText(const EncoderMemory &memory);
// Channels and options from an EEPROM file; lines it does not understand are skipped.
void loadEeprom(const QByteArray &text, EncoderMemory &memory);
