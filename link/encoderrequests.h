// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <optional>

// One request to the encoder: the frame's command and argument, and how long the encoder works before it
// answers (the reply is read only after that pause). The functions below are the encoder's whole vocabulary
// as the program speaks it; nothing above this layer spells a frame.
struct EncoderRequest {
    QByteArray command;
    QByteArray argument = {};
    std::chrono::milliseconds pauseBeforeReply{0};
    // How long the encoder needs after the exchange before this one before it takes this frame.
    std::chrono::milliseconds pauseBeforeSend{0};
};

// The encoder writes its EEPROM (a channel, an erase) before it answers.
inline constexpr std::chrono::milliseconds kEepromWriteMs{500};
// After its erase the encoder is given this long, once its answer has been read, before it is asked anything.
inline constexpr std::chrono::milliseconds kAfterEraseMs{1000};
// A restored channel record is written before the encoder answers.
inline constexpr std::chrono::milliseconds kChannelWriteMs{200};

namespace EncoderRequests {

// "R": the encoder answers "RRR" and its identity.
EncoderRequest identify();
// "S": the status line; pause for a status read after a change the encoder applies first.
EncoderRequest status(std::chrono::milliseconds pause = std::chrono::milliseconds(0));
// "F": the VFO to a frequency in Hz (the encoder also leaves memory mode); answered with the status.
EncoderRequest tune(int32_t hz);
// "M": the memory line to a channel; answered with the status.
EncoderRequest selectChannel(int32_t channel);
// "M" with the channel and a hyphen: the channel's record.
EncoderRequest readChannel(int channel);
// "W" with a channel file line: the record into the encoder's memory.
EncoderRequest writeChannelRecord(const QByteArray &record);
// "W" with a channel number: the VFO's frequency into that channel.
EncoderRequest storeVfoInChannel(int32_t channel);
// The options: "L" backlight, "B" blinking cursor, "U" USA number format, "Z" zero suppression, "P" the step.
EncoderRequest setBacklight(bool on);
EncoderRequest setBlinkingCursor(bool on);
EncoderRequest setUsaFormat(bool on);
EncoderRequest setZeroSuppression(bool on);
EncoderRequest setStep(int32_t step);
// "EEE": every channel erased.
EncoderRequest eraseEeprom();
// "M0" after the erase, kAfterEraseMs after its answer, answered once the encoder has read channel 0 back.
EncoderRequest firstChannelAfterErase();

} // namespace EncoderRequests

// The channel file line for the encoder's reply to readChannel: the character right before the first "[" is
// removed (none when "[" comes first), then the first four characters are dropped.
QByteArray reduceChannelReply(const QByteArray &reply);

// The identity in the reply to identify (the text after "RRR "); nothing for any other reply.
std::optional<QByteArray> identityFromReply(const QByteArray &reply);
