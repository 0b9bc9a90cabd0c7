#include "channelfile.h"

#include <QIODevice>

#include <algorithm>

QByteArray ChannelReadArgument(int channel) {
    return QByteArray::number(channel) + '-';
}

QByteArray ReduceChannelReply(const QByteArray &reply) {
    QByteArray reduced = reply;
    const qsizetype bracket = reduced.indexOf('[');
    if (bracket > 0)
        reduced.remove(bracket - 1, 1);
    return reduced.mid(4);
}

QByteArray ChannelLabel(const QByteArray &line) {
    return line.left(3);
}

bool IsEmptyChannelLine(const QByteArray &line) {
    return line.isEmpty() || line.contains('[');
}

ChannelLineReader::ChannelLineReader(QIODevice &device, qsizetype maxLineLength)
    : m_device(device), m_maxLineLength(maxLineLength) {}

bool ChannelLineReader::fill() {
    constexpr qsizetype ChunkSize = 64 * 1024;
    m_buffer.resize(ChunkSize);
    m_position = 0;
    const qint64 count = m_device.read(m_buffer.data(), ChunkSize);
    if (count < 0) {
        m_buffer.clear();
        m_error = m_device.errorString();
        if (m_error.isEmpty())
            m_error = QStringLiteral("read error");
        return false;
    }
    m_buffer.resize(count);
    return count > 0;
}

bool ChannelLineReader::readLine(QByteArray &line) {
    line.clear();
    if (hasError())
        return false;
    bool started = false;
    for (;;) {
        if (m_position == m_buffer.size() && !fill())
            return started && !hasError();
        if (m_skipLineFeed) {
            m_skipLineFeed = false;
            if (m_buffer.at(m_position) == '\n') {
                ++m_position;
                continue;
            }
        }
        const char *begin = m_buffer.constData() + m_position;
        const char *end = m_buffer.constData() + m_buffer.size();
        const char *stop = std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; });
        line.append(begin, stop - begin);
        if (line.size() > m_maxLineLength) {
            line.clear();
            m_error = QStringLiteral("line longer than %1 bytes").arg(m_maxLineLength);
            return false;
        }
        if (stop != end) {
            m_skipLineFeed = *stop == '\r';
            m_position = stop - m_buffer.constData() + 1;
            return true;
        }
        m_position = m_buffer.size();
        started = true;
    }
}

QString ReadingChannelFromEncoderText(int channel) {
    return QStringLiteral("Reading channel #%1 from encoder.").arg(channel);
}

QString WritingChannelToFileText(int channel, const QString &path) {
    return QStringLiteral("Writing channel #%1 to file ").arg(channel) + path;
}

QString ReadingChannelFromFileText(const QByteArray &label, const QString &path) {
    return QStringLiteral("Reading channel #") + QString::fromLatin1(label) + QStringLiteral(" from file ") + path;
}

QString SkippingEmptyChannelText(const QByteArray &label) {
    return QStringLiteral("Skipping empty channel #") + QString::fromLatin1(label);
}

QString WritingChannelToEncoderText(const QByteArray &label) {
    return QStringLiteral("Writing channel #") + QString::fromLatin1(label) + QStringLiteral(" to encoder");
}

QString ChannelsFileWrittenText(const QString &path) {
    return QStringLiteral("Channels file ") + path + QStringLiteral(" written.");
}

QString ErrorWritingChannelFileText(const QString &path) {
    return QStringLiteral("Error writing channel file ") + path;
}

QString ErrorReadingChannelFileText(const QString &path) {
    return QStringLiteral("Error reading channel file ") + path;
}
