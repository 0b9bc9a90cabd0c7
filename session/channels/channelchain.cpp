// SPDX-License-Identifier: GPL-3.0-or-later
// The chain of requests of every channel run.
#include "channelchain.h"

#include "channelfile.h"
#include "connectiongate.h"
#include "encoderconnection.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "statusline.h"

#include <utility>

namespace {

// How often a channel is asked for before it counts as not answered.
constexpr int kChannelReadAttempts = 2;

} // namespace

ChannelChain::ChannelChain(EncoderConnection &connection, StatusLine &status, QObject *parent)
    : QObject(parent), m_connection(connection), m_status(status)
{
    // A zero interval fires on the next pass of the event loop, so a step never runs inside the
    // call that asked for it.
    m_step.setSingleShot(true);
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, [this] {
        // The step is taken out before it runs: it may call afterATurn() itself, and clearing the
        // member afterwards would lose the step just set.
        std::function<void()> step = std::exchange(m_nextStep, nullptr);
        if (step && m_running)
            step();
    });
}

void ChannelChain::begin()
{
    // With end() raising the number too, a completion left over from an earlier run can't match,
    // even while a new run is going on.
    ++m_serial;
    m_running = true;
    m_stopRequested = false;
    m_exitRequested = false;
}

void ChannelChain::end()
{
    // The run's exchanges still queued complete into nothing.
    ++m_serial;
    m_running = false;
    // A step still waiting for its turn is dropped with the run.
    m_step.stop();
    m_nextStep = nullptr;
}

void ChannelChain::requestStop()
{
    if (m_running)
        m_stopRequested = true;
}

bool ChannelChain::stopForExit()
{
    if (!m_running)
        return false;
    m_stopRequested = true;
    m_exitRequested = true;
    return true;
}

void ChannelChain::endWhenFinished()
{
    // Must come after begin(), which clears the flag. No stop is asked for, so the run goes on to
    // its own end.
    if (m_running)
        m_exitRequested = true;
}

ExchangeQueue::Id ChannelChain::request(const EncoderRequest &request, Done done, ExchangeQueue::BeforeSend beforeSend)
{
    // Copied now and compared on completion: a request queued in run 5 finds 6 or more once that
    // run has ended, and done is not called.
    const quint64 serial = m_serial;
    auto guarded = [this, serial, done = std::move(done)](const ExchangeOutcome &outcome) {
        if (m_running && m_serial == serial)
            done(outcome);
    };
    // Nothing is queued for an encoder that is away, nor once the port is closed: the run hears so on the
    // next turn, as from the queue.
    if (!encoderTakesFrames()) {
        const ExchangeResult result = encoderAway() ? ExchangeResult::PortGone : ExchangeResult::Cancelled;
        QTimer::singleShot(0, this, [guarded = std::move(guarded), result] { guarded(ExchangeOutcome{result}); });
        return 0;
    }
    return m_connection.request(request, this, std::move(guarded), std::move(beforeSend));
}

// Without the serial guard done may come during a later run, so the caller has to recognise a
// stale one itself, as ChannelSync does with m_putBackSerial.
ExchangeQueue::Id ChannelChain::requestBeyondRun(const EncoderRequest &request, Done done)
{
    return m_connection.request(request, this, std::move(done));
}

void ChannelChain::withdraw(ExchangeQueue::Id id)
{
    m_connection.exchanges().withdraw(id);
}

void ChannelChain::afterATurn(std::function<void()> step)
{
    // One step is kept at a time: a second call before the turn replaces the first.
    m_nextStep = std::move(step);
    m_step.start();
}

void ChannelChain::readEveryChannel(Taken taken, std::function<void(ChannelReadEnd end)> ended)
{
    m_channel = 0;
    m_taken = std::move(taken);
    m_ended = std::move(ended);
    readNextChannel();
}

void ChannelChain::readNextChannel()
{
    // A stop that comes during the last channel still ends as Completed, since nothing is left to
    // read.
    if (m_channel == kChannelCount || m_stopRequested) {
        // A copy: the end may start the next read.
        const auto ended = m_ended;
        ended(m_channel == kChannelCount ? ChannelReadEnd::Completed : ChannelReadEnd::Stopped);
        return;
    }
    m_status.setText(readingChannelFromEncoderText(m_channel));
    askForChannel(0);
}

void ChannelChain::askForChannel(int attempt)
{
    ExchangeQueue::BeforeSend flush;
    // Only the first attempt at channel 0 flushes; its repeat does not.
    if (m_channel == 0 && attempt == 0)
        flush = [this] { flushInput(); };
    request(
        EncoderRequests::readChannel(m_channel),
        [this, attempt](const ExchangeOutcome &outcome) { channelAnswered(attempt, outcome); }, std::move(flush));
}

void ChannelChain::channelAnswered(int attempt, const ExchangeOutcome &outcome)
{
    const auto ended = m_ended;
    if (outcome.result == ExchangeResult::Cancelled) {
        ended(ChannelReadEnd::Cancelled);
        return;
    }
    // A frame that cannot be written means the port is gone.
    if (!outcome.written || encoderAway()) {
        ended(ChannelReadEnd::PortLost);
        return;
    }
    const QByteArray record = reduceChannelReply(outcome.reply);
    const bool usable = !record.isEmpty() && !holdsControlByte(record);
    // With two attempts, attempt 0 asks again (0 + 1 < 2) and attempt 1 does not, so the channel
    // is passed on without a record.
    if (!usable && attempt + 1 < kChannelReadAttempts) {
        askForChannel(attempt + 1);
        return;
    }
    // A copy, as taken may start another read that replaces the member. The channel number moves
    // on before the call, while taken still gets the old one.
    const auto taken = m_taken;
    if (!taken(m_channel++, usable ? std::optional<QByteArray>(record) : std::nullopt))
        return;
    afterATurn([this] { readNextChannel(); });
}

bool ChannelChain::encoderAway() const
{
    // The leading :: picks the gate's free function; the plain name would find this member.
    return ::encoderAway(m_connection.state());
}

bool ChannelChain::encoderTakesFrames() const
{
    return ::takesFrames(m_connection.state());
}

QString ChannelChain::portName() const
{
    return QString::fromUtf8(m_connection.openedPath());
}

void ChannelChain::flushInput()
{
    m_connection.link().flushInput();
}
