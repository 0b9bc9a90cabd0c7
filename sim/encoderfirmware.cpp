// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoderfirmware.h"

#include <QList>
#include <optional>

namespace {

// The largest value that fills the eight-digit fields of the status line and the channel record.
// frequency() applies it to the VFO, to stored channels and to the step alike.
constexpr int32_t kMaxFrequency = 99999999;

// Unsigned decimal text of up to nine digits (leading zeros allowed, as the board's own records have).
std::optional<int32_t> number(const QByteArray &text)
{
    // Nine digits cannot overflow int32_t: 999999999 is still below 2147483647. Empty text is
    // refused here, as the loop would turn it into 0.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "012" and "999" pass, "1000" does not. The length is not checked here, so a caller that needs
// exactly three digits cuts them out itself, as storeRecord() does.
std::optional<int> channelNumber(const QByteArray &text)
{
    const auto n = number(text);
    return n && *n < EncoderMemory::kChannelCount ? n : std::nullopt;
}

std::optional<int32_t> frequency(const QByteArray &text)
{
    const auto n = number(text);
    return n && *n <= kMaxFrequency ? n : std::nullopt;
}

// Widens but does not cut: 5000 at width 8 gives "00005000", while a value with more digits than
// width keeps them all and would push the following tags to the right.
QByteArray padded(int32_t value, int width)
{
    return QByteArray::number(value).rightJustified(width, '0');
}

// A backup line: "012,07100000" stores a frequency, "012[empty]" (anything with "[") empties the channel.
bool storeRecord(EncoderMemory &memory, const QByteArray &record, int *stored)
{
    // The channel is the first three characters, no fewer: "012,07100000" splits into 12 and
    // ",07100000", whereas "12,07100000" fails because "12," is not a number.
    const auto channel = channelNumber(record.left(3));
    if (!channel)
        return false;
    const QByteArray rest = record.mid(3);
    if (rest.contains('[')) {
        memory.channels[*channel] = EncoderMemory::kEmptyChannel;
    } else {
        // Without a comma or a valid frequency the record is refused before anything is written,
        // so the channel keeps what it had.
        const auto hz = rest.startsWith(',') ? frequency(rest.mid(1)) : std::nullopt;
        if (!hz)
            return false;
        memory.channels[*channel] = *hz;
    }
    *stored = *channel;
    return true;
}

// "U", "Z", "B", "L" with 0 or 1, "P" with a step.
bool setOption(EncoderMemory &memory, char option, const QByteArray &argument)
{
    if (option == 'P') {
        const auto step = frequency(argument);
        if (step)
            memory.step = *step;
        return bool(step);
    }
    // An unknown letter also ends in false, here or after the switch. loadEeprom() relies on that
    // to try the line as a channel record next.
    if (argument != "0" && argument != "1")
        return false;
    const bool on = argument == "1";
    switch (option) {
    case 'U':
        memory.usaFormat = on;
        return true;
    case 'Z':
        memory.zeroSuppression = on;
        return true;
    case 'B':
        memory.blinkingCursor = on;
        return true;
    case 'L':
        memory.lcdBacklight = on;
        return true;
    }
    return false;
}

} // namespace

void EncoderMemory::erase()
{
    // Copying from a fresh object keeps the defaults in one place, the member initialisers. The
    // VFO, the mode and the selected channel are left alone, as they are not EEPROM content.
    const EncoderMemory blank;
    channels = blank.channels;
    usaFormat = blank.usaFormat;
    zeroSuppression = blank.zeroSuppression;
    blinkingCursor = blank.blinkingCursor;
    lcdBacklight = blank.lcdBacklight;
    step = blank.step;
}

QByteArray statusLineOf(const EncoderMemory &memory, bool malformedFrequency)
{
    // memoryNumber is a public field that can hold anything, so it is checked before it indexes
    // the array; a number outside the range shows as an empty channel.
    const bool known = memory.memoryNumber >= 0 && memory.memoryNumber < EncoderMemory::kChannelCount;
    const int32_t stored = known ? memory.channels[memory.memoryNumber] : EncoderMemory::kEmptyChannel;
    QByteArray vfo = padded(memory.vfoFrequency, 8);
    if (malformedFrequency)
        vfo.remove(0, 1);
    return "S" + QByteArray(memory.memoryMode ? "1" : "0") + "F" + vfo + "M" + padded(memory.memoryNumber, 3) + ":" +
           (stored == EncoderMemory::kEmptyChannel ? QByteArray("--------") : padded(stored, 8)) + "Z" +
           (memory.zeroSuppression ? "1" : "0") + "U" + (memory.usaFormat ? "1" : "0") + "B" +
           (memory.blinkingCursor ? "1" : "0") + "L" + (memory.lcdBacklight ? "1" : "0") + "P" + padded(memory.step, 8);
}

QByteArray channelRecord(const EncoderMemory &memory, int channel)
{
    const int32_t stored = memory.channels[channel];
    return "MEM " + padded(channel, 3) + "," +
           (stored == EncoderMemory::kEmptyChannel ? QByteArray("[empty]") : padded(stored, 8));
}

std::optional<int> channelReadOf(const QByteArray &command)
{
    if (!command.startsWith('M') || !command.endsWith('-'))
        return std::nullopt;
    return channelNumber(command.mid(1).chopped(1));
}

FirmwareAnswer executeCommand(EncoderMemory &memory, const QByteArray &command, const QByteArray &identity,
                              bool malformedFrequency)
{
    // The line is built when the lambda is called, so a command has to change the memory first for
    // its answer to show the new state.
    const auto status = [&](bool eepromChanged) {
        return FirmwareAnswer{statusLineOf(memory, malformedFrequency), eepromChanged};
    };
    const FirmwareAnswer refused{"ERR", false};
    if (command.isEmpty())
        return refused;
    if (command == "R")
        return {"RRR " + identity, false};
    if (command == "S")
        return status(false);
    if (command == "EEE") {
        memory.erase();
        return status(true);
    }
    const QByteArray argument = command.mid(1);
    switch (command.at(0)) {
    case 'F':
        if (const auto hz = frequency(argument)) {
            memory.vfoFrequency = *hz;
            memory.memoryMode = false;
            return status(false);
        }
        return refused;
    case 'M':
        // "M012-" reads the record and leaves mode and selection as they are; "M012" selects the
        // channel and enters memory mode.
        if (argument.endsWith('-')) {
            const auto channel = channelNumber(argument.chopped(1));
            return channel ? FirmwareAnswer{channelRecord(memory, *channel), false} : refused;
        }
        if (const auto channel = channelNumber(argument)) {
            memory.memoryNumber = *channel;
            memory.memoryMode = true;
            return status(false);
        }
        return refused;
    case 'W':
        // "W012" stores the VFO frequency, also in memory mode. "W012,07100000" is no plain number
        // because of its comma and goes on to storeRecord().
        if (const auto channel = channelNumber(argument)) {
            memory.channels[*channel] = memory.vfoFrequency;
            return status(true);
        }
        if (int stored = 0; storeRecord(memory, argument, &stored))
            return {channelRecord(memory, stored), true};
        return refused;
    case 'U':
    case 'Z':
    case 'B':
    case 'L':
    case 'P':
        return setOption(memory, command.at(0), argument) ? status(true) : refused;
    }
    return refused;
}

QByteArray eepromText(const EncoderMemory &memory)
{
    QByteArray text = "U" + QByteArray(memory.usaFormat ? "1" : "0") + "\nZ" + (memory.zeroSuppression ? "1" : "0") +
                      "\nB" + (memory.blinkingCursor ? "1" : "0") + "\nL" + (memory.lcdBacklight ? "1" : "0") + "\nP" +
                      QByteArray::number(memory.step) + "\n";
    for (int channel = 0; channel < EncoderMemory::kChannelCount; ++channel) {
        // Empty channels can be left out because loadEeprom() erases everything first. mid(4) cuts
        // "MEM " off, which leaves the backup form "012,07100000".
        if (memory.channels[channel] != EncoderMemory::kEmptyChannel)
            text += channelRecord(memory, channel).mid(4) + "\n";
    }
    return text;
}

void loadEeprom(const QByteArray &text, EncoderMemory &memory)
{
    memory.erase();
    for (const QByteArray &untrimmed : text.split('\n')) {
        const QByteArray line = untrimmed.trimmed();
        int stored = 0;
        // A channel line begins with a digit, which is no option letter: "012,07100000" is first
        // offered as option '0' with "12,07100000", refused, and then stored as a record.
        if (!line.isEmpty() && !setOption(memory, line.at(0), line.mid(1)))
            storeRecord(memory, line, &stored);
    }
}
