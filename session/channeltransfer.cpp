// SPDX-License-Identifier: GPL-3.0-or-later
// The channel backup and restore: one encoder exchange per channel, each step told in the status line, and
// the window's events let through between channels.
#include "channelfile.h"
#include "encoderprotocol.h"
#include "encodersession.h"
#include "uiseams.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace std::chrono_literals;

// One backup or restore under way. While it lives a second transfer, Connect, Disconnect and the two EEPROM
// commands are disabled and the bar beside the status line counts the channels; Cancel, Esc, Exit and
// closing the window ask for a stop after the current channel. Everything is given back however it ends.
class ChannelTransfer {
public:
    ChannelTransfer(EncoderSession &session, int channels) : m_s(session)
    {
        m_s.m_transferRunning = true;
        m_s.m_transferStopRequested = false;
        m_s.m_exitAfterTransfer = false;
        emit m_s.controlsChanged(m_s.radio().connected);
        emit m_s.transferStarted(channels);
    }
    ~ChannelTransfer()
    {
        emit m_s.transferFinished();
        m_s.m_transferRunning = false;
        emit m_s.controlsChanged(m_s.radio().connected);
    }
    ChannelTransfer(const ChannelTransfer &) = delete;
    ChannelTransfer &operator=(const ChannelTransfer &) = delete;

    // Shows the count of channels done, then lets the pending events run once.
    void advance(int done)
    {
        emit m_s.transferAdvanced(done);
        processEvents();
    }
    void processEvents() { QCoreApplication::processEvents(); }
    bool stopRequested() const { return m_s.m_transferStopRequested; }
    bool exitRequested() const { return m_s.m_exitAfterTransfer; }

private:
    EncoderSession &m_s;
};

namespace {

enum class TransferEnd { Completed, Stopped, Failed, PortLost, Kept };

struct TransferOutcome {
    TransferEnd end = TransferEnd::Failed;
    // Lines written to the file, or channels sent to the encoder.
    int done = 0;
    bool exitRequested = false;
    // The channels of a backup that did not answer, even when asked again.
    QList<int> missing = {};
};

// How often a channel is asked for before it counts as missing, and how many missing channels the box names.
constexpr int kChannelReadAttempts = 2;
constexpr qsizetype kMissingChannelsNamed = 10;
// How long "Channels file ... written." stays in the status line before the encoder's identity returns.
constexpr int kFileWrittenShownMs = 1000;

QString backupStoppedText(const QString &path)
{
    return EncoderSession::tr("Backup stopped, channels file %1 not changed.").arg(path);
}

QString restoreStoppedText(int written)
{
    if (written == 1)
        return EncoderSession::tr("Restore stopped after 1 channel");
    return EncoderSession::tr("Restore stopped after %1 channels").arg(written);
}

// The box of a restore whose port went away: the encoder's port and what was sent before.
QString restorePortLostText(const QString &port, int written)
{
    if (written == 1)
        return EncoderSession::tr("Encoder not reachable on %1; restore stopped after 1 channel").arg(port);
    return EncoderSession::tr("Encoder not reachable on %1; restore stopped after %2 channels")
        .arg(port, QString::number(written));
}

// The file line of one channel, asked for twice before the channel counts as missing: a record the encoder
// did not send, or one the restore would refuse for a control byte, is asked for once more. Empty when the
// channel is missing or its frame could not be written (sent is then false).
QByteArray readChannelLine(EncoderSession &w, int channel, bool *sent)
{
    for (int attempt = 0; attempt < kChannelReadAttempts; ++attempt) {
        *sent = w.sendCommand("M", channelReadArgument(channel));
        if (!*sent)
            return {};
        const QByteArray line = reduceChannelReply(w.readReply());
        if (!line.isEmpty() && !holdsControlByte(line))
            return line;
    }
    return {};
}

// Writes the lines to a file beside the target that replaces it only once all of them are on the disk, so
// that a failure or a stop leaves the previous backup as it was. The file is left for the caller to commit
// once it knows whether a backup that lacks channels may replace the old one.
TransferOutcome backupAll(EncoderSession &w, QSaveFile &file, const QString &path)
{
    if (!file.open(QIODevice::WriteOnly))
        return {};
    ChannelTransfer transfer(w, kChannelCount);
    TransferOutcome outcome;
    int channel = 0;
    for (; channel < kChannelCount && !transfer.stopRequested(); ++channel) {
        w.setStatusText(readingChannelFromEncoderText(channel));
        // A frame that cannot be written means the port is gone: the rest would be empty lines replacing a
        // good backup. The status line keeps the send error.
        bool sent = false;
        const QByteArray record = readChannelLine(w, channel, &sent);
        if (!sent)
            return {TransferEnd::PortLost, channel, transfer.exitRequested()};
        // A missing channel keeps its place as an empty line, which the restore skips.
        if (record.isEmpty())
            outcome.missing << channel;
        const QByteArray line = record + '\n';
        if (file.write(line) != line.size())
            return {TransferEnd::Failed, channel, transfer.exitRequested()};
        w.setStatusText(writingChannelToFileText(channel, path));
        transfer.advance(channel + 1);
    }
    outcome.done = channel;
    outcome.exitRequested = transfer.exitRequested();
    // commit() can report success although a buffered write failed: the flush is checked on its own.
    outcome.end = channel < kChannelCount ? TransferEnd::Stopped
                  : file.flush()          ? TransferEnd::Completed
                                          : TransferEnd::Failed;
    return outcome;
}

// The operator's choice for a backup that lacks channels: true to write it all the same.
bool writeIncompleteBackup(UiSeams &seams, const QList<int> &missing, const QString &path)
{
    QStringList named;
    for (int channel : missing.first(std::min<qsizetype>(missing.size(), kMissingChannelsNamed)))
        named << QString::number(channel);
    QString list = named.join(QStringLiteral(", "));
    if (missing.size() > kMissingChannelsNamed)
        list = EncoderSession::tr("%1 and %2 more").arg(list, QString::number(missing.size() - kMissingChannelsNamed));
    const QString didNotAnswer =
        missing.size() == 1 ? EncoderSession::tr("1 channel did not answer, even when asked again: %1.").arg(list)
                            : EncoderSession::tr("%1 channels did not answer, even when asked again: %2.")
                                  .arg(QString::number(missing.size()), list);
    const QString restoreNote = EncoderSession::tr("A restore from this backup leaves them out.");
    const QString caption = EncoderSession::tr("Incomplete backup");
    if (QFileInfo::exists(path))
        return seams.askSafeOrRisky(nullptr, caption,
                                    didNotAnswer + QLatin1Char('\n') + restoreNote + QStringLiteral("\n\n") +
                                        EncoderSession::tr("Replace %1 with this backup?").arg(path),
                                    EncoderSession::tr("Keep the old file"), EncoderSession::tr("Replace"));
    return seams.askSafeOrRisky(nullptr, caption,
                                didNotAnswer + QLatin1Char('\n') + restoreNote + QStringLiteral("\n\n") +
                                    EncoderSession::tr("Save this backup as %1?").arg(path),
                                EncoderSession::tr("Discard"), EncoderSession::tr("Save"));
}

// Sends every line of the checked file that names a channel in use, in file order, unchanged.
TransferOutcome restoreAll(EncoderSession &w, QFile &file, int lines, const QString &path)
{
    ChannelTransfer transfer(w, lines);
    // The limit holds should the file have changed since its check.
    ChannelLineReader reader(file, kMaxChannelLineLength);
    QByteArray line;
    int read = 0;
    int written = 0;
    while (reader.readLine(line)) {
        if (transfer.stopRequested())
            return {TransferEnd::Stopped, written, transfer.exitRequested()};
        const QByteArray label = channelLabel(line);
        w.setStatusText(readingChannelFromFileText(label, path));
        transfer.advance(++read);
        // An empty line is a channel the encoder did not answer at backup time: a bare "W" would tell it
        // nothing.
        if (isEmptyChannelLine(line)) {
            w.setStatusText(skippingEmptyChannelText(label));
            transfer.processEvents();
            continue;
        }
        w.setStatusText(writingChannelToEncoderText(label));
        transfer.processEvents();
        // A port that went away ends the restore: the rest would go nowhere, and its end would read as done.
        if (!w.sendCommand("W", line) && w.waitingForEncoder())
            return {TransferEnd::PortLost, written, transfer.exitRequested()};
        pauseFor(200ms);
        w.readReply();
        ++written;
    }
    if (reader.hasError())
        return {TransferEnd::Failed, written, transfer.exitRequested()};
    return {TransferEnd::Completed, written, transfer.exitRequested()};
}

} // namespace

void EncoderSession::backupChannels()
{
    if (m_transferRunning)
        return;
    // Whatever the encoder sent unasked would be taken for the first channel's record.
    finishQueuedExchanges();
    m_link.flushInput();
    const QString path = m_seams.getSaveFileName(nullptr, tr("Enter backup filename:"),
                                                 QString::fromLatin1(kDefaultChannelFileName), channelFileFilterText());
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    TransferOutcome outcome = backupAll(*this, file, path);
    // A backup that lacks channels replaces nothing unasked: after an erase they would be gone for good.
    if (outcome.end == TransferEnd::Completed && !outcome.missing.isEmpty()) {
        const bool existed = QFileInfo::exists(path);
        if (!writeIncompleteBackup(m_seams, outcome.missing, path)) {
            file.cancelWriting();
            outcome.end = TransferEnd::Kept;
            setStatusText(existed ? tr("Incomplete backup discarded, channels file %1 not changed.").arg(path)
                                  : tr("Incomplete backup discarded, channels file %1 not written.").arg(path));
        }
    }
    if (outcome.end == TransferEnd::Completed && !file.commit())
        outcome.end = TransferEnd::Failed;
    if (outcome.end == TransferEnd::Failed)
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName), errorWritingChannelFileText(path));
    if (outcome.end == TransferEnd::PortLost)
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName),
                            encoderNotReachableText(QString::fromUtf8(m_radio.serialPortName), path));
    if (outcome.exitRequested) {
        endProgram();
        return;
    }
    if (outcome.end == TransferEnd::Stopped)
        setStatusText(backupStoppedText(path));
    if (outcome.end != TransferEnd::Completed)
        return;
    showStatusFor(channelsFileWrittenText(path), kFileWrittenShownMs, connectedStatusText());
}

void EncoderSession::restoreChannels()
{
    if (m_transferRunning)
        return;
    const QString path = m_seams.getOpenFileName(nullptr, tr("Enter filename to restore:"), channelFileFilterText());
    if (path.isEmpty())
        return;
    // The whole file is checked before the first channel goes out, so that a refused file sends nothing.
    QFile file;
    ChannelFileCheck check{openRegularChannelFile(path, file)};
    if (check.fault == ChannelFileFault::None) {
        check = checkChannelFile(file);
        if (check.fault == ChannelFileFault::None && !file.seek(0))
            check.fault = ChannelFileFault::Unreadable;
    }
    if (check.fault != ChannelFileFault::None) {
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName), channelFileFaultText(path, check));
        return;
    }
    const TransferOutcome outcome = restoreAll(*this, file, check.lines, path);
    if (outcome.end == TransferEnd::Failed)
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName), errorReadingChannelFileText(path));
    if (outcome.end == TransferEnd::PortLost)
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName),
                            restorePortLostText(QString::fromUtf8(m_radio.serialPortName), outcome.done));
    if (outcome.exitRequested) {
        endProgram();
        return;
    }
    if (outcome.end == TransferEnd::Stopped)
        setStatusText(restoreStoppedText(outcome.done));
    if (outcome.end != TransferEnd::Completed)
        return;
    showStatusFor(channelsFileWrittenText(path), kFileWrittenShownMs, connectedStatusText());
}

bool EncoderSession::stopTransferForExit()
{
    if (!m_transferRunning)
        return false;
    m_transferStopRequested = true;
    m_exitAfterTransfer = true;
    return true;
}
