// SPDX-License-Identifier: GPL-3.0-or-later
// The chain of requests of every channel run.
#include "channelchain.h"

#include "channelfile.h"
#include "connectiongate.h"
#include "encoderconnection.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"

#include <utility>

namespace {

// How often a channel is asked for before it counts as not answered.
constexpr int kChannelReadAttempts = 2;

} // namespace

ChannelChain::ChannelChain(EncoderConnection &connection, QObject *parent) : QObject(parent), m_connection(connection)
{
    m_step.setSingleShot(true);
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, [this] {
        std::function<void()> step = std::exchange(m_nextStep, nullptr);
        if (step && m_running)
            step();
    });
}

void ChannelChain::begin()
{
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
    if (m_running)
        m_exitRequested = true;
}

ExchangeQueue::Id ChannelChain::request(const EncoderRequest &request, Done done, ExchangeQueue::BeforeSend beforeSend)
{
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
    m_nextStep = std::move(step);
    m_step.start();
}

void ChannelChain::readChannel(int channel, bool flushFirst, std::function<void(const ChannelRead &read)> done)
{
    askForChannel(channel, 0, flushFirst, done);
}

void ChannelChain::askForChannel(int channel, int attempt, bool flushFirst,
                                 const std::function<void(const ChannelRead &read)> &done)
{
    ExchangeQueue::BeforeSend flush;
    if (flushFirst && attempt == 0)
        flush = [this] { flushInput(); };
    request(
        EncoderRequests::readChannel(channel),
        [this, channel, attempt, done](const ExchangeOutcome &outcome) {
            if (outcome.result == ExchangeResult::Cancelled) {
                done({ChannelRead::End::Cancelled});
                return;
            }
            // A frame that cannot be written means the port is gone.
            if (!outcome.written || encoderAway()) {
                done({ChannelRead::End::PortLost});
                return;
            }
            const QByteArray record = reduceChannelReply(outcome.reply);
            if (!record.isEmpty() && !holdsControlByte(record)) {
                done({ChannelRead::End::Record, record});
                return;
            }
            if (attempt + 1 < kChannelReadAttempts)
                askForChannel(channel, attempt + 1, false, done);
            else
                done({ChannelRead::End::NotAnswered});
        },
        std::move(flush));
}

bool ChannelChain::encoderAway() const
{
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
