// SPDX-License-Identifier: GPL-3.0-or-later
#include "encoderrequests.h"

namespace {

// Turns what can be asked of the encoder into plain request values, and takes apart two of its
// replies. Nothing is sent here: a builder fills in the command, the argument as decimal text or a
// 1 or 0 switch, and the pauses the sender must keep.
QByteArray flag(bool on)
{
    return on ? QByteArray("1") : QByteArray("0");
}

} // namespace

namespace EncoderRequests {

EncoderRequest identify()
{
    return {"R"};
}

EncoderRequest status(std::chrono::milliseconds pause)
{
    return {"S", {}, pause};
}

EncoderRequest tune(int32_t hz)
{
    return {"F", QByteArray::number(hz)};
}

EncoderRequest selectChannel(int32_t channel)
{
    return {"M", QByteArray::number(channel)};
}

EncoderRequest readChannel(int channel)
{
    return {"M", QByteArray::number(channel) + '-'};
}

EncoderRequest writeChannelRecord(const QByteArray &record)
{
    return {"W", record, kChannelWriteMs};
}

EncoderRequest storeVfoInChannel(int32_t channel)
{
    return {"W", QByteArray::number(channel), kEepromWriteMs};
}

EncoderRequest setBacklight(bool on)
{
    return {"L", flag(on)};
}

EncoderRequest setBlinkingCursor(bool on)
{
    return {"B", flag(on)};
}

EncoderRequest setUsaFormat(bool on)
{
    return {"U", flag(on)};
}

EncoderRequest setZeroSuppression(bool on)
{
    return {"Z", flag(on)};
}

EncoderRequest setStep(int32_t step)
{
    return {"P", QByteArray::number(step)};
}

EncoderRequest eraseEeprom()
{
    return {"EEE", {}, kEepromWriteMs};
}

EncoderRequest firstChannelAfterErase()
{
    return {"M", "0", kEepromWriteMs, kAfterEraseMs};
}

} // namespace EncoderRequests

QByteArray reduceChannelReply(const QByteArray &reply)
{
    // The character goes before the cut, and the order matters: "abcd[f" becomes "abc[f" and then
    // "f", while cutting first would leave "[f". Without a bracket the index is -1 and only the
    // cut happens.
    QByteArray reduced = reply;
    const qsizetype bracket = reduced.indexOf('[');
    if (bracket > 0)
        reduced.remove(bracket - 1, 1);
    return reduced.mid(4);
}

std::optional<QByteArray> identityFromReply(const QByteArray &reply)
{
    if (!reply.startsWith("RRR"))
        return std::nullopt;
    // The fourth character is skipped unchecked; a bare "RRR" gives an empty identity, not
    // nullopt.
    return reply.mid(4);
}
