// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstdint>

class QIODevice;

// A channel's record as the backup keeps it (the encoder's reply from its fifth character on): "012,07100000" is
// channel 12 at 7.1 MHz, a record holding "[" is an empty channel, anything else is the encoder's own text, which
// the channel table shows but does not change.
enum class ChannelRecordKind { Empty, Frequency, Other };

struct ChannelRecordReading {
    ChannelRecordKind kind = ChannelRecordKind::Other;
    int32_t hz = 0;
};

// The highest frequency a record can hold, and so the table show: nine digits.
constexpr int32_t kMaxRecordHz = 999999999;

// What the record says of the channel: a frequency only when its first three characters are the channel's
// number, one separator follows (a comma, a blank or a colon: boards write "012,14074000" or "012 14074000")
// and then one to nine digits, nothing else. The record itself is never rewritten.
ChannelRecordReading readChannelRecord(const QByteArray &record, int channel);
// The record of a channel at a frequency, as the encoder writes it: "012,07100000".
QByteArray frequencyRecord(int channel, int32_t hz);

// A channel file as the channel table opens it: the record of every channel a line names, by number.
struct ChannelFileTable {
    QMap<int, QByteArray> records;
    int errorLine = 0;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Reads the device from its position to the end with the restore's limits (size, line length, no control byte),
// then gives each line to the channel its first three characters name; empty lines (channels that did not answer
// a backup) name none. Refused with the line and why: a line whose first three characters are not a channel
// number 000 to 999, a channel named twice. The device must allow random access.
ChannelFileTable readChannelFileTable(QIODevice &device);
