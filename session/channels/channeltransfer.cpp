// SPDX-License-Identifier: GPL-3.0-or-later
// The channel backup and restore: a chain of exchanges on the session's queue, one channel each, every step
// told in the status line.
#include "channeltransfer.h"

#include "channelchain.h"
#include "channelfile.h"
#include "connectiongate.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "statusline.h"
#include "uiseams.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

using namespace std::chrono_literals;

namespace {

// How many missing channels the box names.
constexpr qsizetype kMissingChannelsNamed = 10;
// How long "Channels file ... written." stays in the status line before the encoder's identity returns.
constexpr int kFileWrittenShownMs = 1000;

QString backupStoppedText(const QString &path)
{
    return ChannelTransfer::tr("Backup stopped, channels file %1 not changed.").arg(path);
}

QString restoreStoppedText(int written)
{
    if (written == 1)
        return ChannelTransfer::tr("Restore stopped after 1 channel");
    return ChannelTransfer::tr("Restore stopped after %1 channels").arg(written);
}

// The box of a restore whose port went away: the encoder's port and what was sent before.
QString restorePortLostText(const QString &port, int written)
{
    if (written == 1)
        return ChannelTransfer::tr("Encoder not reachable on %1; restore stopped after 1 channel").arg(port);
    return ChannelTransfer::tr("Encoder not reachable on %1; restore stopped after %2 channels")
        .arg(port, QString::number(written));
}

// The operator's choice for a backup that lacks channels: true to write it all the same.
bool writeIncompleteBackup(UiSeams &seams, const QList<int> &missing, const QString &path)
{
    QStringList named;
    for (int channel : missing.first(std::min<qsizetype>(missing.size(), kMissingChannelsNamed)))
        named << QString::number(channel);
    QString list = named.join(QStringLiteral(", "));
    if (missing.size() > kMissingChannelsNamed)
        list = ChannelTransfer::tr("%1 and %2 more").arg(list, QString::number(missing.size() - kMissingChannelsNamed));
    const QString didNotAnswer =
        missing.size() == 1 ? ChannelTransfer::tr("1 channel did not answer, even when asked again: %1.").arg(list)
                            : ChannelTransfer::tr("%1 channels did not answer, even when asked again: %2.")
                                  .arg(QString::number(missing.size()), list);
    const QString restoreNote = ChannelTransfer::tr("A restore from this backup leaves them out.");
    const QString caption = ChannelTransfer::tr("Incomplete backup");
    if (QFileInfo::exists(path))
        return seams.askSafeOrRisky(nullptr, caption,
                                    didNotAnswer + QLatin1Char('\n') + restoreNote + QStringLiteral("\n\n") +
                                        ChannelTransfer::tr("Replace %1 with this backup?").arg(path),
                                    ChannelTransfer::tr("Keep the old file"), ChannelTransfer::tr("Replace"));
    return seams.askSafeOrRisky(nullptr, caption,
                                didNotAnswer + QLatin1Char('\n') + restoreNote + QStringLiteral("\n\n") +
                                    ChannelTransfer::tr("Save this backup as %1?").arg(path),
                                ChannelTransfer::tr("Discard"), ChannelTransfer::tr("Save"));
}

} // namespace

// One backup or restore under way.
struct ChannelTransfer::Run {
    bool backup = false;
    QString path;
    // Exit asked for the program's end: it comes once the run has ended.
    bool exitRequested = false;

    // A backup: the lines go to a file beside the target that replaces it only once all of them are on the
    // disk, so that a failure or a stop leaves the previous backup as it was.
    std::unique_ptr<QSaveFile> saveFile;
    int channel = 0;
    // The channels that did not answer, even when asked again.
    QList<int> missing;

    // A restore: the checked file, read line by line.
    std::unique_ptr<QFile> file;
    std::unique_ptr<ChannelLineReader> reader;
    int read = 0;
    // Channels sent to the encoder.
    int written = 0;
};

ChannelTransfer::ChannelTransfer(const Parts &parts, QObject *parent)
    : QObject(parent), m_chain(parts.chain), m_status(parts.status), m_seams(parts.seams), m_allowed(parts.allowed)
{
}

ChannelTransfer::~ChannelTransfer() = default;

void ChannelTransfer::requestStop()
{
    if (m_run)
        m_chain.requestStop();
}

void ChannelTransfer::start(std::unique_ptr<Run> run, int total)
{
    m_chain.begin();
    m_run = std::move(run);
    emit started(total);
}

bool ChannelTransfer::backup()
{
    if (running() || !m_allowed(Request::Transfer))
        return false;
    const QString path = m_seams.getSaveFileName(nullptr, ChannelTransfer::tr("Enter backup filename:"),
                                                 QString::fromLatin1(kDefaultChannelFileName), channelFileFilterText());
    if (path.isEmpty())
        return false;
    auto run = std::make_unique<Run>();
    run->backup = true;
    run->path = path;
    run->saveFile = std::make_unique<QSaveFile>(path);
    if (!run->saveFile->open(QIODevice::WriteOnly)) {
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName), errorWritingChannelFileText(path));
        return false;
    }
    start(std::move(run), kChannelCount);
    m_chain.readEveryChannel(
        [this](int channel, const std::optional<QByteArray> &record) { return channelRead(channel, record); },
        [this](ChannelReadEnd end) { readEnded(end); });
    return true;
}

bool ChannelTransfer::channelRead(int channel, const std::optional<QByteArray> &record)
{
    Run &run = *m_run;
    // A channel that did not answer, even when asked again (or whose record the restore would refuse for a
    // control byte), keeps its place as an empty line, which the restore skips.
    if (!record)
        run.missing << channel;
    const QByteArray line = record.value_or(QByteArray()) + '\n';
    if (run.saveFile->write(line) != line.size()) {
        finish(End::Failed);
        return false;
    }
    m_status.setText(writingChannelToFileText(channel, run.path));
    emit advanced(run.channel = channel + 1);
    return true;
}

void ChannelTransfer::readEnded(ChannelReadEnd end)
{
    switch (end) {
    // commit() can report success although a buffered write failed: the flush is checked on its own.
    case ChannelReadEnd::Completed:
        finish(m_run->saveFile->flush() ? End::Completed : End::Failed);
        break;
    case ChannelReadEnd::Stopped:
        finish(End::Stopped);
        break;
    // A frame that cannot be written means the port is gone: the rest would be empty lines replacing a good
    // backup. The status line keeps the send error.
    case ChannelReadEnd::PortLost:
        finish(End::PortLost);
        break;
    case ChannelReadEnd::Cancelled:
        cancelled(false);
        break;
    }
}

bool ChannelTransfer::restore()
{
    if (running() || !m_allowed(Request::Transfer))
        return false;
    const QString path =
        m_seams.getOpenFileName(nullptr, ChannelTransfer::tr("Enter filename to restore:"), channelFileFilterText());
    if (path.isEmpty())
        return false;
    auto run = std::make_unique<Run>();
    run->path = path;
    run->file = std::make_unique<QFile>();
    // The whole file is checked before the first channel goes out, so that a refused file sends nothing.
    ChannelFileCheck check{openRegularChannelFile(path, *run->file)};
    if (check.fault == ChannelFileFault::None) {
        check = checkChannelFile(*run->file);
        if (check.fault == ChannelFileFault::None && !run->file->seek(0))
            check.fault = ChannelFileFault::Unreadable;
    }
    if (check.fault != ChannelFileFault::None) {
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName), channelFileFaultText(path, check));
        return false;
    }
    // The limit holds should the file have changed since its check.
    run->reader = std::make_unique<ChannelLineReader>(*run->file, kMaxChannelLineLength);
    start(std::move(run), check.lines);
    restoreNextLine();
    return true;
}

// Every line of the checked file that names a channel in use goes out, in file order, unchanged.
void ChannelTransfer::restoreNextLine()
{
    Run &run = *m_run;
    if (m_chain.stopRequested()) {
        finish(End::Stopped);
        return;
    }
    QByteArray line;
    if (!run.reader->readLine(line)) {
        finish(run.reader->hasError() ? End::Failed : End::Completed);
        return;
    }
    const QByteArray label = channelLabel(line);
    m_status.setText(readingChannelFromFileText(label, run.path));
    emit advanced(++run.read);
    m_chain.afterATurn([this, line, label] { writeLine(line, label); });
}

void ChannelTransfer::writeLine(const QByteArray &line, const QByteArray &label)
{
    // An empty line is a channel the encoder did not answer at backup time: a bare "W" would tell it nothing.
    if (isEmptyChannelLine(line)) {
        m_status.setText(skippingEmptyChannelText(label));
        m_chain.afterATurn([this] { restoreNextLine(); });
        return;
    }
    m_status.setText(writingChannelToEncoderText(label));
    m_chain.request(EncoderRequests::writeChannelRecord(line),
                    [this](const ExchangeOutcome &outcome) { lineWritten(outcome); });
}

void ChannelTransfer::lineWritten(const ExchangeOutcome &outcome)
{
    if (outcome.result == ExchangeResult::Cancelled) {
        cancelled(outcome.written);
        return;
    }
    // A port that went away ends the restore: the rest would go nowhere, and its end would read as done. A
    // frame that went out before counts.
    const bool portLost = m_chain.encoderAway();
    if (outcome.written || !portLost)
        ++m_run->written;
    if (portLost)
        finish(End::PortLost);
    else
        restoreNextLine();
}

void ChannelTransfer::cancelled(bool frameWritten)
{
    if (frameWritten && !m_run->backup)
        ++m_run->written;
    // An unplug found by another exchange ends the transfer as its own would have; a Disconnect stops it.
    m_chain.afterATurn([this] { finish(m_chain.encoderAway() ? End::PortLost : End::Stopped); });
}

void ChannelTransfer::finish(End end)
{
    // The window has its controls back before any box.
    std::unique_ptr<Run> run = std::move(m_run);
    run->exitRequested = m_chain.exitRequested();
    m_chain.end();
    emit finished();
    if (run->backup)
        finishBackup(std::move(run), end);
    else
        finishRestore(std::move(run), end);
}

void ChannelTransfer::finishBackup(std::unique_ptr<Run> run, End end)
{
    const QString path = run->path;
    // A backup that lacks channels replaces nothing unasked: after an erase they would be gone for good.
    if (end == End::Completed && !run->missing.isEmpty()) {
        const bool existed = QFileInfo::exists(path);
        if (!writeIncompleteBackup(m_seams, run->missing, path)) {
            run->saveFile->cancelWriting();
            end = End::Kept;
            m_status.setText(
                existed ? ChannelTransfer::tr("Incomplete backup discarded, channels file %1 not changed.").arg(path)
                        : ChannelTransfer::tr("Incomplete backup discarded, channels file %1 not written.").arg(path));
        }
    }
    if (end == End::Completed && !run->saveFile->commit())
        end = End::Failed;
    tellEnd(std::move(run), end,
            {errorWritingChannelFileText(path), encoderNotReachableText(m_chain.portName(), path),
             backupStoppedText(path)});
}

void ChannelTransfer::finishRestore(std::unique_ptr<Run> run, End end)
{
    const int written = run->written;
    const QString path = run->path;
    tellEnd(std::move(run), end,
            {errorReadingChannelFileText(path), restorePortLostText(m_chain.portName(), written),
             restoreStoppedText(written)});
}

void ChannelTransfer::tellEnd(std::unique_ptr<Run> run, End end, const EndTexts &texts)
{
    const QString path = run->path;
    if (end == End::Failed)
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName), texts.failed);
    if (end == End::PortLost)
        m_seams.showMessage(nullptr, QString::fromLatin1(kProgramName), texts.portLost);
    const bool exit = run->exitRequested;
    // A file not committed leaves no copy behind.
    run.reset();
    if (exit) {
        emit endRequested();
        return;
    }
    if (end == End::Stopped)
        m_status.setText(texts.stopped);
    if (end == End::Completed)
        m_status.showFor(channelsFileWrittenText(path), kFileWrittenShownMs);
}
