// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QFile;
class QIODevice;

// The encoder's memory channels, 0 to 999; a complete backup holds one line per channel in that order.
inline constexpr int kChannelCount = 1000;
inline constexpr char kDefaultChannelFileName[] = "KV284Channels.chn";
// The filter of both channel file dialogs, in QFileDialog's notation; channelFileFilterText() gives it in
// the operator's language.
inline constexpr char kChannelFileFilter[] = QT_TRANSLATE_NOOP("ChannelFile", "Channel files (*.chn);;All files (*.*)");

// The channel number a restore line names in the status texts: its first three characters, or all of a
// shorter line.
QByteArray channelLabel(const QByteArray &line);

// A line that the restore does not send: "[" marks a channel the encoder held empty, and an empty line is
// a channel the encoder did not answer at backup time.
bool isEmptyChannelLine(const QByteArray &line);

// Reads a restore file line by line. A line ends at LF, at CR, or at CR LF, and the terminator is not
// part of it; a last line without terminator is a line too. Every other byte, NUL and 26 included, is
// ordinary data. A line longer than maxLineLength ends the reading with an error instead of exhausting
// memory.
class ChannelLineReader {
public:
    static constexpr qsizetype kDefaultMaxLineLength = 64 * 1024 * 1024;

    // The device must be open for reading and its read must wait for data (a file or a buffer).
    explicit ChannelLineReader(QIODevice &device, qsizetype maxLineLength = kDefaultMaxLineLength);

    // The next line; false at the end of the data or on an error.
    bool readLine(QByteArray &line);
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // The error is a line longer than maxLineLength, not a failed read.
    bool lineTooLong() const { return m_lineTooLong; }

private:
    bool fill();

    QIODevice &m_device;
    qsizetype m_maxLineLength;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    // The previous line ended at CR: a LF right after it belongs to that terminator.
    bool m_skipLineFeed = false;
    bool m_lineTooLong = false;
    QString m_error;
};

// What the encoder takes in a restore: a line goes out as one frame that blocks the window while it is
// written (about 90 s per MiB at 115200 baud), and the board keeps a channel in a few printable bytes.
inline constexpr qint64 kMaxChannelFileSize = 1024 * 1024;
inline constexpr qsizetype kMaxChannelLineLength = 1024;

// Why a restore file is refused before anything is sent to the encoder.
enum class ChannelFileFault { None, NotRegularFile, TooLarge, LineTooLong, ControlByte, Unreadable };

struct ChannelFileCheck {
    ChannelFileFault fault = ChannelFileFault::None;
    // The line a line fault is in, from 1, counted as ChannelLineReader counts lines.
    int line = 0;
    // The lines of an accepted file.
    int lines = 0;
};

// Opens a restore file for reading only when it is a regular file: a FIFO's open would wait for a writer
// and a device's open can reset the board behind it. None, NotRegularFile or Unreadable.
ChannelFileFault openRegularChannelFile(const QString &path, QFile &file);

// A byte below 32, or 127: a restore refuses the whole file for it.
bool holdsControlByte(const QByteArray &line);

// Reads the device from its position to the end and returns the first reason to refuse it: more than
// kMaxChannelFileSize bytes, a line longer than kMaxChannelLineLength, or a line holding a control byte (below
// 32, or 127). The line terminators are not part of a line. The device must allow random access.
ChannelFileCheck checkChannelFile(QIODevice &device);

// The texts below are in the operator's language (the catalogue's "ChannelFile" context); the English ones
// are the source texts.
QString channelFileFilterText();
// The transfer's status-line texts. A label is shown byte for byte, whatever the file holds.
QString readingChannelFromEncoderText(int channel);
QString writingChannelToFileText(int channel, const QString &path);
QString readingChannelFromFileText(const QByteArray &label, const QString &path);
QString skippingEmptyChannelText(const QByteArray &label);
QString writingChannelToEncoderText(const QByteArray &label);
QString channelsFileWrittenText(const QString &path);
// The texts of the error boxes.
QString errorWritingChannelFileText(const QString &path);
QString errorReadingChannelFileText(const QString &path);
// A backup that could not send a frame: the file was never replaced.
QString encoderNotReachableText(const QString &port, const QString &path);
// The box for a restore file that openRegularChannelFile or checkChannelFile refused; empty for None.
QString channelFileFaultText(const QString &path, const ChannelFileCheck &check);
