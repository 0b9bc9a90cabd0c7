// The channel backup and restore: one encoder exchange per channel, each step told in the status line, and
// the window's events let through between channels.
#include "channelfile.h"
#include "encoderprotocol.h"
#include "netindicator.h"
#include "seams.h"
#include "serialport.h"
#include "transferprogress.h"
#include "ukv284.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

using namespace std::chrono_literals;

// One backup or restore under way. While it lives a second transfer, Connect, Disconnect and the two EEPROM
// commands are disabled and the bar beside the status line counts the channels; Cancel, Esc, Exit and
// closing the window ask for a stop after the current channel. Everything is given back however it ends.
class ChannelTransfer {
public:
    ChannelTransfer(TFKV284 &w, int channels) : m_w(w)
    {
        m_w.m_transferRunning = true;
        m_w.m_transferStopRequested = false;
        m_w.m_exitAfterTransfer = false;
        m_w.SetConnectedState(m_w.radio().Connected);
        if (!m_w.m_transferProgress) {
            m_w.m_transferProgress = new TransferProgress(m_w.LMSG, m_w.SHNETW);
            QObject::connect(m_w.m_transferProgress, &TransferProgress::cancelRequested, &m_w,
                             [w = &m_w] { w->m_transferStopRequested = true; });
        }
        m_w.m_transferProgress->start(channels);
    }
    ~ChannelTransfer()
    {
        m_w.m_transferProgress->finish();
        m_w.m_transferRunning = false;
        m_w.SetConnectedState(m_w.radio().Connected);
    }
    ChannelTransfer(const ChannelTransfer &) = delete;
    ChannelTransfer &operator=(const ChannelTransfer &) = delete;

    // Shows the count of channels done, then lets the pending events run once.
    void advance(int done)
    {
        m_w.m_transferProgress->setDone(done);
        processEvents();
    }
    void processEvents() { QCoreApplication::processEvents(); }
    bool stopRequested() const { return m_w.m_transferStopRequested; }
    bool exitRequested() const { return m_w.m_exitAfterTransfer; }

private:
    TFKV284 &m_w;
};

namespace {

enum class TransferEnd { Completed, Stopped, Failed, PortLost };

struct TransferOutcome {
    TransferEnd end = TransferEnd::Failed;
    // Lines written to the file, or channels sent to the encoder.
    int done = 0;
    bool exitRequested = false;
};

QString BackupStoppedText(const QString &path)
{
    return QStringLiteral("Backup stopped, channels file ") + path + QStringLiteral(" not changed.");
}

QString RestoreStoppedText(int written)
{
    if (written == 1)
        return QStringLiteral("Restore stopped after 1 channel");
    return QStringLiteral("Restore stopped after %1 channels").arg(written);
}

// Writes the lines to a file beside the target that replaces it only once all of them are on the disk, so
// that a failure or a stop leaves the previous backup as it was.
TransferOutcome BackupChannels(TFKV284 &w, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    ChannelTransfer transfer(w, ChannelCount);
    int channel = 0;
    for (; channel < ChannelCount && !transfer.stopRequested(); ++channel) {
        w.setStatusText(ReadingChannelFromEncoderText(channel));
        // A frame that cannot be written means the port is gone: the rest would be empty lines replacing a
        // good backup. The status line keeps the send error.
        if (!w.SendCommand("M", ChannelReadArgument(channel)))
            return {TransferEnd::PortLost, channel, transfer.exitRequested()};
        const QByteArray line = ReduceChannelReply(w.GetReply()) + '\n';
        if (file.write(line) != line.size())
            return {TransferEnd::Failed, channel, transfer.exitRequested()};
        w.setStatusText(WritingChannelToFileText(channel, path));
        transfer.advance(channel + 1);
    }
    if (channel < ChannelCount)
        return {TransferEnd::Stopped, channel, transfer.exitRequested()};
    // commit() can report success although a buffered write failed: the flush is checked on its own.
    const bool written = file.flush() && file.commit();
    return {written ? TransferEnd::Completed : TransferEnd::Failed, channel, transfer.exitRequested()};
}

// Sends every line of the checked file that names a channel in use, in file order, unchanged.
TransferOutcome RestoreChannels(TFKV284 &w, QFile &file, int lines, const QString &path)
{
    ChannelTransfer transfer(w, lines);
    // The limit holds should the file have changed since its check.
    ChannelLineReader reader(file, MaxChannelLineLength);
    QByteArray line;
    int read = 0;
    int written = 0;
    while (reader.readLine(line)) {
        if (transfer.stopRequested())
            return {TransferEnd::Stopped, written, transfer.exitRequested()};
        const QByteArray label = ChannelLabel(line);
        w.setStatusText(ReadingChannelFromFileText(label, path));
        transfer.advance(++read);
        // An empty line is a channel the encoder did not answer at backup time: a bare "W" would tell it
        // nothing.
        if (IsEmptyChannelLine(line)) {
            w.setStatusText(SkippingEmptyChannelText(label));
            transfer.processEvents();
            continue;
        }
        w.setStatusText(WritingChannelToEncoderText(label));
        transfer.processEvents();
        w.SendCommand("W", line);
        Pause(200ms);
        w.GetReply();
        ++written;
    }
    if (reader.hasError())
        return {TransferEnd::Failed, written, transfer.exitRequested()};
    return {TransferEnd::Completed, written, transfer.exitRequested()};
}

} // namespace

void TFKV284::MSAVECHClick()
{
    if (m_transferRunning)
        return;
    // Whatever the encoder sent unasked would be taken for the first channel's record.
    FlushPortInput(m_radio.SerialHandle);
    const QString path =
        Seams().getSaveFileName(this, QStringLiteral("Enter backup filename:"),
                                QString::fromLatin1(DefaultChannelFileName), QString::fromLatin1(ChannelFileFilter));
    if (path.isEmpty())
        return;
    const TransferOutcome outcome = BackupChannels(*this, path);
    if (outcome.end == TransferEnd::Failed)
        Seams().showMessage(this, windowTitle(), ErrorWritingChannelFileText(path));
    if (outcome.end == TransferEnd::PortLost)
        Seams().showMessage(this, windowTitle(),
                            EncoderNotReachableText(QString::fromUtf8(m_radio.SerialPortName), path));
    if (outcome.exitRequested)
        EndProgram();
    if (outcome.end == TransferEnd::Stopped)
        setStatusText(BackupStoppedText(path));
    if (outcome.end != TransferEnd::Completed)
        return;
    DisplayMsgTimed(ChannelsFileWrittenText(path), 1000);
    setStatusText(QString::fromUtf8(m_radio.EncoderId));
}

void TFKV284::MREADCHClick()
{
    if (m_transferRunning)
        return;
    const QString path = Seams().getOpenFileName(this, QStringLiteral("Enter filename to restore:"),
                                                 QString::fromLatin1(ChannelFileFilter));
    if (path.isEmpty())
        return;
    // The whole file is checked before the first channel goes out, so that a refused file sends nothing.
    QFile file;
    ChannelFileCheck check{OpenRegularChannelFile(path, file)};
    if (check.fault == ChannelFileFault::None) {
        check = CheckChannelFile(file);
        if (check.fault == ChannelFileFault::None && !file.seek(0))
            check.fault = ChannelFileFault::Unreadable;
    }
    if (check.fault != ChannelFileFault::None) {
        Seams().showMessage(this, windowTitle(), ChannelFileFaultText(path, check));
        return;
    }
    const TransferOutcome outcome = RestoreChannels(*this, file, check.lines, path);
    if (outcome.end == TransferEnd::Failed)
        Seams().showMessage(this, windowTitle(), ErrorReadingChannelFileText(path));
    if (outcome.exitRequested)
        EndProgram();
    if (outcome.end == TransferEnd::Stopped)
        setStatusText(RestoreStoppedText(outcome.done));
    if (outcome.end != TransferEnd::Completed)
        return;
    DisplayMsgTimed(ChannelsFileWrittenText(path), 1000);
    setStatusText(QString::fromUtf8(m_radio.EncoderId));
}

bool TFKV284::stopTransferForExit()
{
    if (!m_transferRunning)
        return false;
    m_transferStopRequested = true;
    m_exitAfterTransfer = true;
    return true;
}

void TFKV284::closeEvent(QCloseEvent *event)
{
    // The transfer finishes its channel and then ends the program as Exit does.
    if (stopTransferForExit()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
