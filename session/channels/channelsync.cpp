// SPDX-License-Identifier: GPL-3.0-or-later
// The channel table's read and write: chains of exchanges on the session's queue.
#include "channelsync.h"

#include "channelchain.h"
#include "channelfile.h"
#include "channelrecord.h"
#include "channeltablemodel.h"
#include "configkeeper.h"
#include "connectiongate.h"
#include "displaylines.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "radiostate.h"
#include "statusexchanges.h"
#include "statusline.h"

#include <QStringList>

#include <utility>

namespace {

// How many channels a summary names.
constexpr qsizetype kChannelsNamed = 10;
// How long the summary stays in the status line before the encoder's identity returns.
constexpr int kSummaryShownMs = 3000;

QString channelList(const QList<int> &channels)
{
    QStringList named;
    for (int channel : channels.first(std::min<qsizetype>(channels.size(), kChannelsNamed)))
        named << QString::number(channel);
    QString list = named.join(QStringLiteral(", "));
    if (channels.size() > kChannelsNamed)
        list = ChannelSync::tr("%1 and %2 more").arg(list, QString::number(channels.size() - kChannelsNamed));
    return list;
}

QByteArray channelLabelOf(int channel)
{
    return QByteArray::number(channel).rightJustified(3, '0');
}

} // namespace

// One read or write under way.
struct ChannelSync::Run {
    Kind kind = Kind::Read;

    // A read: the channel asked for, and those that did not answer.
    int channel = 0;
    QList<int> missing;

    // A write: the channels to write, how far it has come, those that took and those that did not; the store
    // and the read-back queued behind the channel's "F".
    QList<int> channels;
    int next = 0;
    int written = 0;
    QList<int> failed;
    bool sent = false;
    quint64 storeId = 0;
    quint64 readBackId = 0;
};

ChannelSync::ChannelSync(const Parts &parts, QObject *parent)
    : QObject(parent), m_chain(parts.chain), m_exchanges(parts.exchanges), m_config(parts.config), m_radio(parts.radio),
      m_status(parts.status), m_lines(parts.lines), m_table(parts.table), m_allowed(parts.allowed)
{
}

ChannelSync::~ChannelSync() = default;

bool ChannelSync::writing() const
{
    return m_run && m_run->kind == Kind::Write;
}

void ChannelSync::requestStop()
{
    if (m_run)
        m_chain.requestStop();
}

void ChannelSync::start(std::unique_ptr<Run> run, int total)
{
    m_chain.begin();
    m_run = std::move(run);
    emit started(m_run->kind, total);
}

bool ChannelSync::read()
{
    if (running() || !m_allowed(Request::ReadChannels))
        return false;
    auto run = std::make_unique<Run>();
    run->kind = Kind::Read;
    m_table.dropChanges();
    start(std::move(run), ChannelTableModel::kChannels);
    m_chain.readEveryChannel(
        [this](int channel, const std::optional<QByteArray> &record) {
            // The table does not guess: a channel that did not answer is shown as not read.
            if (!record)
                m_run->missing << channel;
            m_table.setRecord(channel, record);
            emit advanced(m_run->channel = channel + 1);
            return true;
        },
        [this](ChannelReadEnd end) { readEnded(end); });
    return true;
}

void ChannelSync::readEnded(ChannelReadEnd end)
{
    switch (end) {
    case ChannelReadEnd::Completed:
        finish(End::Completed);
        break;
    case ChannelReadEnd::Stopped:
        finish(End::Stopped);
        break;
    case ChannelReadEnd::PortLost:
        finish(End::PortLost);
        break;
    case ChannelReadEnd::Cancelled:
        cancelled();
        break;
    }
}

bool ChannelSync::write(const QList<int> &channels)
{
    if (running() || channels.isEmpty() || !m_allowed(Request::WriteChannels))
        return false;
    auto run = std::make_unique<Run>();
    run->kind = Kind::Write;
    run->channels = channels;
    // The gate keeps the operator's gestures off the encoder from now on; its replies stay out of the state
    // from the write's first frame, once whatever was asked before it has been answered.
    setHeld(true);
    start(std::move(run), int(channels.size()));
    writeNextChannel();
    return true;
}

void ChannelSync::writeNextChannel()
{
    Run &run = *m_run;
    if (run.next == run.channels.size() || m_chain.stopRequested()) {
        putBack(run.next == run.channels.size() ? End::Completed : End::Stopped);
        return;
    }
    const int channel = run.channels[run.next++];
    const std::optional<int32_t> hz = m_table.edit(channel).frequency;
    // Undone or written meanwhile: nothing to send.
    if (!hz) {
        channelDone();
        return;
    }
    m_status.setText(writingChannelToEncoderText(channelLabelOf(channel)));
    run.sent = true;
    const int32_t target = *hz;
    m_chain.request(
        EncoderRequests::tune(target),
        [this, channel, target](const ExchangeOutcome &outcome) { tuned(channel, target, outcome); },
        [this] { m_config.holdTuning(true); });
    run.storeId = m_chain.request(EncoderRequests::storeVfoInChannel(channel), [this](const ExchangeOutcome &outcome) {
        if (outcome.result == ExchangeResult::Cancelled)
            cancelled();
    });
    run.readBackId =
        m_chain.request(EncoderRequests::readChannel(channel), [this, channel, target](const ExchangeOutcome &outcome) {
            readBack(channel, target, outcome);
        });
}

void ChannelSync::tuned(int channel, int32_t hz, const ExchangeOutcome &outcome)
{
    if (outcome.result == ExchangeResult::Cancelled) {
        cancelled();
        return;
    }
    RadioState answered;
    const StatusParse parse = parseStatusReply(outcome.reply, answered);
    if (outcome.result == ExchangeResult::Replied && parse.applied.testFlag(StatusField::VfoFrequency) &&
        answered.vfoFrequency == hz)
        return;
    // Without the new frequency on the VFO the store would put another one in the channel.
    Run &run = *m_run;
    m_chain.withdraw(run.storeId);
    m_chain.withdraw(run.readBackId);
    if (m_chain.encoderAway()) {
        finish(End::PortLost);
        return;
    }
    m_table.markFailed(channel, outcome.result == ExchangeResult::Replied ? tr("the encoder did not set the VFO to it")
                                                                          : tr("no answer to the frequency"));
    run.failed << channel;
    channelDone();
}

void ChannelSync::readBack(int channel, int32_t hz, const ExchangeOutcome &outcome)
{
    if (outcome.result == ExchangeResult::Cancelled) {
        cancelled();
        return;
    }
    if (m_chain.encoderAway()) {
        finish(End::PortLost);
        return;
    }
    Run &run = *m_run;
    const QByteArray record = reduceChannelReply(outcome.reply);
    const ChannelRecordReading reading = readChannelRecord(record, channel);
    if (outcome.result == ExchangeResult::Replied && reading.kind == ChannelRecordKind::Frequency && reading.hz == hz) {
        // What the encoder gave back is what it holds: a frequency to write that it holds is done with.
        m_table.setRecord(channel, record);
        ++run.written;
    } else {
        m_table.markFailed(channel, outcome.result == ExchangeResult::Replied
                                        ? tr("the encoder gave back \"%1\"").arg(QString::fromLatin1(record))
                                        : tr("no answer when read back"));
        run.failed << channel;
    }
    channelDone();
}

void ChannelSync::channelDone()
{
    emit advanced(m_run->next);
    m_chain.afterATurn([this] { writeNextChannel(); });
}

void ChannelSync::putBack(End end)
{
    // Nothing went out: the encoder is as the operator left it.
    if (!m_run->sent) {
        setHeld(false);
        finish(end);
        return;
    }
    // An encoder that is away is owed the put-back.
    if (!m_chain.encoderTakesFrames()) {
        finish(m_chain.encoderAway() ? End::PortLost : end);
        return;
    }
    queuePutBack([this, end](ExchangeResult result) {
        if (!m_run)
            return;
        if (result == ExchangeResult::Cancelled) {
            cancelled();
            return;
        }
        finish(m_chain.encoderAway() ? End::PortLost : end);
    });
}

void ChannelSync::queuePutBack(std::function<void(ExchangeResult result)> done)
{
    const quint64 serial = ++m_putBackSerial;
    // The mode the encoder is to be left in goes last: "F" leaves memory mode, "M" n enters it.
    const bool memory = m_radio.displayMode == DisplayMode::Memory;
    const EncoderRequest vfo = EncoderRequests::tune(m_radio.vfoFrequency);
    const EncoderRequest channel = EncoderRequests::selectChannel(m_radio.memoryNumber);
    m_chain.requestBeyondRun(memory ? vfo : channel, [](const ExchangeOutcome &) {});
    m_chain.requestBeyondRun(memory ? channel : vfo,
                             [this, serial, done = std::move(done)](const ExchangeOutcome &outcome) {
                                 if (serial != m_putBackSerial)
                                     return;
                                 // Only the put-back's last reply goes into the state: it is the operator's again.
                                 if (outcome.result == ExchangeResult::Replied) {
                                     m_config.holdTuning(false);
                                     m_exchanges.takeOrReport(outcome.reply, [this] {
                                         m_lines.showMode();
                                         m_lines.redraw();
                                     });
                                     setHeld(false);
                                 }
                                 done(outcome.result);
                             });
}

void ChannelSync::sendOwedPutBack()
{
    if (!putBackOwed() || m_putBackSent)
        return;
    m_putBackSent = true;
    queuePutBack([this](ExchangeResult) { m_putBackSent = false; });
}

bool ChannelSync::dropOwedPutBack()
{
    if (!m_held)
        return false;
    ++m_putBackSerial;
    m_putBackSent = false;
    setHeld(false);
    return true;
}

void ChannelSync::setHeld(bool held)
{
    if (!held)
        m_config.holdTuning(false);
    if (std::exchange(m_held, held) != held)
        emit holdChanged(held);
}

void ChannelSync::cancelled()
{
    // A Disconnect stops the run; an unplug found by another exchange ends it as its own would have.
    m_chain.afterATurn([this] { finish(m_chain.encoderAway() ? End::PortLost : End::Stopped); });
}

QString ChannelSync::summary(const Run &run, End end) const
{
    const QString port = m_chain.portName();
    if (run.kind == Kind::Read) {
        const QString total = QString::number(ChannelTableModel::kChannels);
        const QString read = QString::number(run.channel - run.missing.size());
        switch (end) {
        case End::Completed:
            if (run.missing.isEmpty())
                return tr("Channels read from the encoder: %1 of %2.").arg(read, total);
            return tr("Channels read from the encoder: %1 of %2; did not answer: %3.")
                .arg(read, total, channelList(run.missing));
        case End::Stopped:
            return tr("Reading stopped: %1 of %2 channels read.").arg(read, total);
        case End::PortLost:
            return tr("Encoder not reachable on %1; %2 of %3 channels read.").arg(port, read, total);
        }
    }
    const QString written = QString::number(run.written);
    const QString total = QString::number(run.channels.size());
    QString text;
    switch (end) {
    case End::Completed:
        text = tr("Channels written: %1 of %2.").arg(written, total);
        break;
    case End::Stopped:
        text = tr("Writing stopped: %1 of %2 channels written.").arg(written, total);
        break;
    case End::PortLost:
        text = tr("Encoder not reachable on %1; %2 of %3 channels written.").arg(port, written, total);
        break;
    }
    if (!run.failed.isEmpty())
        text += QLatin1Char(' ') + tr("Did not take: %1.").arg(channelList(run.failed));
    return text;
}

void ChannelSync::finish(End end)
{
    std::unique_ptr<Run> run = std::move(m_run);
    const bool exitRequested = m_chain.exitRequested();
    m_chain.end();
    // A read that stopped leaves no row of an earlier file beside those it read.
    if (run->kind == Kind::Read)
        for (int channel = run->channel; channel < ChannelTableModel::kChannels; ++channel)
            m_table.setRecord(channel, std::nullopt);
    const QString text = summary(*run, end);
    emit finished(run->kind, end, text);
    if (exitRequested) {
        emit endRequested();
        return;
    }
    m_status.showFor(text, kSummaryShownMs);
}
