#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// The encoder's memory channels, 0 to 999; a complete backup holds one line per channel in that order.
inline constexpr int ChannelCount = 1000;
inline constexpr char DefaultChannelFileName[] = "KV284Channels.chn";
// The filter of both channel file dialogs, in QFileDialog's notation.
inline constexpr char ChannelFileFilter[] = "Channel files (*.chn);;All files (*.*)";

// The argument of the read-channel command "M": the channel number and a hyphen.
QByteArray ChannelReadArgument(int channel);

// The file line for the encoder's reply to a read-channel command: the character right before the first
// "[" is removed (none when "[" comes first), then the first four characters are dropped.
QByteArray ReduceChannelReply(const QByteArray &reply);

// The channel number a restore line names in the status texts: its first three characters, or all of a
// shorter line.
QByteArray ChannelLabel(const QByteArray &line);

// A line that the restore does not send: "[" marks a channel the encoder held empty, and an empty line is
// a channel the encoder did not answer at backup time.
bool IsEmptyChannelLine(const QByteArray &line);

// Reads a restore file line by line. A line ends at LF, at CR, or at CR LF, and the terminator is not
// part of it; a last line without terminator is a line too. Every other byte, NUL and 26 included, is
// ordinary data. A line longer than maxLineLength ends the reading with an error instead of exhausting
// memory.
class ChannelLineReader {
public:
    static constexpr qsizetype DefaultMaxLineLength = 64 * 1024 * 1024;

    // The device must be open for reading and its read must wait for data (a file or a buffer).
    explicit ChannelLineReader(QIODevice &device, qsizetype maxLineLength = DefaultMaxLineLength);

    // The next line; false at the end of the data or on an error.
    bool readLine(QByteArray &line);
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

private:
    bool fill();

    QIODevice &m_device;
    qsizetype m_maxLineLength;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    // The previous line ended at CR: a LF right after it belongs to that terminator.
    bool m_skipLineFeed = false;
    QString m_error;
};

// The transfer's status-line texts. A label is shown byte for byte, whatever the file holds.
QString ReadingChannelFromEncoderText(int channel);
QString WritingChannelToFileText(int channel, const QString &path);
QString ReadingChannelFromFileText(const QByteArray &label, const QString &path);
QString SkippingEmptyChannelText(const QByteArray &label);
QString WritingChannelToEncoderText(const QByteArray &label);
QString ChannelsFileWrittenText(const QString &path);
// The texts of the two error boxes.
QString ErrorWritingChannelFileText(const QString &path);
QString ErrorReadingChannelFileText(const QString &path);
