// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray channelLabel(const QByteArray &line)
{
    return line.left(3);
}

bool isEmptyChannelLine(const QByteArray &line)
{
    // The bracket counts wherever it stands in the line, not only after the channel number.
    return line.isEmpty() || line.contains('[');
}

ChannelLineReader::ChannelLineReader(QIODevice &device, qsizetype maxLineLength)
    : m_device(device), m_maxLineLength(maxLineLength)
{
}

// Replaces the whole buffer, so it may be called only once m_position has reached its end. False
// means either the end of the data or a failed read; only m_error tells the two apart.
bool ChannelLineReader::fill()
{
    constexpr qsizetype kChunkSize = 64 * 1024;
    m_buffer.resize(kChunkSize);
    m_position = 0;
    const qint64 count = m_device.read(m_buffer.data(), kChunkSize);
    if (count < 0) {
        m_buffer.clear();
        m_error = m_device.errorString();
        // hasError() goes by the text alone, so a device that fails without a message still needs
        // one here, or the failure would pass for the end of the file.
        if (m_error.isEmpty())
            m_error = QCoreApplication::translate("ChannelFile", "read error");
        return false;
    }
    // At the end of the data the buffer becomes empty with the position at 0, so a further
    // readLine comes back to fill() instead of reading stale bytes.
    m_buffer.resize(count);
    return count > 0;
}

// Gathers a line piece by piece, as it may run over several chunks. After an error each further
// call returns false with an empty line.
bool ChannelLineReader::readLine(QByteArray &line)
{
    line.clear();
    if (hasError())
        return false;
    bool started = false;
    for (;;) {
        // With the data used up, a line already begun is still handed out: "ab" without a
        // terminator is a line, while "ab" with a LF is followed by none.
        if (m_position == m_buffer.size() && !fill())
            return started && !hasError();
        // The flag outlives the call and the chunk, so a CR LF split between two chunks still
        // counts as one terminator. It covers a single LF: "a", CR, LF, LF, "b" gives "a", an
        // empty line and "b".
        if (m_skipLineFeed) {
            m_skipLineFeed = false;
            if (m_buffer.at(m_position) == '\n') {
                ++m_position;
                // Going round again checks the position anew, since that LF may have been the last
                // byte of the buffer.
                continue;
            }
        }
        const char *begin = m_buffer.constData() + m_position;
        const char *end = m_buffer.constData() + m_buffer.size();
        const char *stop = std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; });
        line.append(begin, stop - begin);
        // Checked after each piece, so the line never grows by more than one chunk past the limit
        // before it is dropped. A line of exactly the limit passes.
        if (line.size() > m_maxLineLength) {
            line.clear();
            m_lineTooLong = true;
            m_error = QCoreApplication::translate("ChannelFile", "line longer than %1 bytes").arg(m_maxLineLength);
            return false;
        }
        if (stop != end) {
            m_skipLineFeed = *stop == '\r';
            m_position = stop - m_buffer.constData() + 1;
            return true;
        }
        // No terminator in this chunk: it is used up, and the line goes on in the next one.
        m_position = m_buffer.size();
        started = true;
    }
}

ChannelFileFault openRegularChannelFile(const QString &path, QFile &file)
{
    // The name is looked at first so that nothing else is opened at all; a file put in its place meanwhile
    // is caught by the second look, and O_NONBLOCK keeps it from blocking the open.
    const QFileInfo info(path);
    // A path that does not exist goes on to the open, whose failure reports it as Unreadable
    // rather than NotRegularFile.
    if (info.exists() && !info.isFile())
        return ChannelFileFault::NotRegularFile;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ChannelFileFault::Unreadable;
    struct stat status {};
    // fstat asks the open descriptor, not the name, so the answer holds for the very file that
    // will be read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return ChannelFileFault::NotRegularFile;
    }
    // On success the descriptor belongs to the QFile, which closes it; until then each way out has
    // to close it here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return ChannelFileFault::Unreadable;
    }
    return ChannelFileFault::None;
}

bool holdsControlByte(const QByteArray &line)
{
    // The casts matter where char is signed: a byte from 0x80 up would be negative and count as
    // below 0x20. A tab counts as a control byte.
    return std::any_of(line.cbegin(), line.cend(), [](char c) { return uchar(c) < 0x20 || uchar(c) == 0x7f; });
}

ChannelFileCheck checkChannelFile(QIODevice &device)
{
    const qint64 start = device.pos();
    // A file known to be too large is refused before a byte of it is read; the checks further on
    // use the bytes really read.
    if (device.size() - start > kMaxChannelFileSize)
        return {ChannelFileFault::TooLarge};
    ChannelLineReader reader(device, kMaxChannelLineLength);
    QByteArray line;
    int number = 0;
    while (reader.readLine(line)) {
        ++number;
        if (holdsControlByte(line))
            return {ChannelFileFault::ControlByte, number};
        // A file that grows while it is read is not read on without end.
        if (device.pos() - start > kMaxChannelFileSize)
            return {ChannelFileFault::TooLarge};
    }
    // The last readLine may have read past the limit and still returned false, so the size is
    // checked once more. It goes before the line and read faults.
    if (device.pos() - start > kMaxChannelFileSize)
        return {ChannelFileFault::TooLarge};
    // The refused line was never counted: after four good lines the fifth is reported as 4 + 1.
    // This has to precede hasError(), which is true for a long line as well.
    if (reader.lineTooLong())
        return {ChannelFileFault::LineTooLong, number + 1};
    if (reader.hasError())
        return {ChannelFileFault::Unreadable};
    return {ChannelFileFault::None, 0, number};
}

QString channelFileFilterText()
{
    return QCoreApplication::translate("ChannelFile", kChannelFileFilter);
}

QString readingChannelFromEncoderText(int channel)
{
    return QCoreApplication::translate("ChannelFile", "Reading channel #%1 from encoder.").arg(channel);
}

QString writingChannelToFileText(int channel, const QString &path)
{
    // Both values go in with one arg call, so a "%1" within the path is left as it is and not
    // taken for a placeholder.
    return QCoreApplication::translate("ChannelFile", "Writing channel #%1 to file %2")
        .arg(QString::number(channel), path);
}

QString readingChannelFromFileText(const QByteArray &label, const QString &path)
{
    return QCoreApplication::translate("ChannelFile", "Reading channel #%1 from file %2")
        .arg(QString::fromLatin1(label), path);
}

QString skippingEmptyChannelText(const QByteArray &label)
{
    return QCoreApplication::translate("ChannelFile", "Skipping empty channel #%1").arg(QString::fromLatin1(label));
}

QString writingChannelToEncoderText(const QByteArray &label)
{
    return QCoreApplication::translate("ChannelFile", "Writing channel #%1 to encoder").arg(QString::fromLatin1(label));
}

QString channelsFileWrittenText(const QString &path)
{
    return QCoreApplication::translate("ChannelFile", "Channels file %1 written.").arg(path);
}

QString errorWritingChannelFileText(const QString &path)
{
    return QCoreApplication::translate("ChannelFile", "Error writing channel file %1").arg(path);
}

QString errorReadingChannelFileText(const QString &path)
{
    return QCoreApplication::translate("ChannelFile", "Error reading channel file %1").arg(path);
}

QString encoderNotReachableText(const QString &port, const QString &path)
{
    return QCoreApplication::translate("ChannelFile", "Encoder not reachable on %1; channels file %2 not changed.")
        .arg(port, path);
}

QString channelFileFaultText(const QString &path, const ChannelFileCheck &check)
{
    switch (check.fault) {
    case ChannelFileFault::None:
        return QString();
    case ChannelFileFault::NotRegularFile:
        return QCoreApplication::translate("ChannelFile", "Channels file %1 not restored: it is not a regular file")
            .arg(path);
    case ChannelFileFault::TooLarge:
        // The limit is shown in whole MiB: 1048576 / (1024 * 1024) gives 1.
        return QCoreApplication::translate("ChannelFile", "Channels file %1 not restored: it is larger than %2 MiB")
            .arg(path, QString::number(kMaxChannelFileSize / (1024 * 1024)));
    case ChannelFileFault::LineTooLong:
        return QCoreApplication::translate("ChannelFile",
                                           "Channels file %1 not restored: line %2 is longer than %3 bytes")
            .arg(path, QString::number(check.line), QString::number(kMaxChannelLineLength));
    case ChannelFileFault::ControlByte:
        return QCoreApplication::translate("ChannelFile", "Channels file %1 not restored: line %2 holds a control byte")
            .arg(path, QString::number(check.line));
    // Unreadable shares the general reading error below, which names no line.
    case ChannelFileFault::Unreadable:
        break;
    }
    return errorReadingChannelFileText(path);
}
