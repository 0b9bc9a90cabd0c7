// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchangequeue.h"

#include "encoderlink.h"
#include "encoderprotocol.h"

#include <algorithm>
#include <utility>

// Runs the encoder exchanges one after another, driven by a single-shot timer and the link's reply
// callback. A request joins m_waiting, becomes m_current when nothing is in flight, goes through
// the timed steps it needs and ends in complete, which reports the outcome and starts the next.
// One timer is enough because the exchange in flight waits for one pause at a time, and m_step
// tells timedStep which. abandon ends everything early through the same finish.
ExchangeQueue::ExchangeQueue(EncoderLink &link) : m_link(link)
{
    m_pause.setSingleShot(true);
    m_pause.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_pause, &QTimer::timeout, [this] { timedStep(); });
}

ExchangeQueue::Id ExchangeQueue::enqueue(const EncoderRequest &request, const QObject *context, Done done,
                                         BeforeSend beforeSend)
{
    const Id id = m_nextId++;
    // Whether an owner was given is kept apart from the pointer: a QPointer that reads null later
    // cannot tell an owner destroyed meanwhile from none at all.
    m_waiting.push_back({id, request, context != nullptr, context, std::move(done), std::move(beforeSend)});
    startNext();
    return id;
}

ExchangeQueue::Id ExchangeQueue::enqueue(const QByteArray &command, const QByteArray &argument, Done done,
                                         std::chrono::milliseconds pauseBeforeReply, BeforeSend beforeSend)
{
    return enqueue(EncoderRequest{command, argument, pauseBeforeReply}, nullptr, std::move(done),
                   std::move(beforeSend));
}

bool ExchangeQueue::retarget(Id id, const EncoderRequest &request)
{
    if (m_waiting.empty() || m_waiting.back().id != id || m_waiting.back().request.command != request.command)
        return false;
    // Only the argument changes; the pauses and callbacks stay those of the first request.
    m_waiting.back().request.argument = request.argument;
    return true;
}

bool ExchangeQueue::waiting(Id id) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(), [id](const Exchange &e) { return e.id == id; });
}

bool ExchangeQueue::withdraw(Id id)
{
    const auto at = std::find_if(m_waiting.begin(), m_waiting.end(), [id](const Exchange &e) { return e.id == id; });
    if (at == m_waiting.end())
        return false;
    m_waiting.erase(at);
    return true;
}

void ExchangeQueue::startNext()
{
    if (m_current || m_waiting.empty())
        return;
    m_current = std::move(m_waiting.front());
    m_waiting.pop_front();
    // firstChannelAfterErase, for example, waits 1000 ms here, is sent by timedStep, then waits
    // 500 ms more in BeforeReply.
    if (m_current->request.pauseBeforeSend.count() > 0) {
        m_step = Step::BeforeSend;
        m_pause.start(m_current->request.pauseBeforeSend);
        return;
    }
    send();
}

void ExchangeQueue::send()
{
    // Runs after any pauseBeforeSend, so that it can also deal with what arrived during that
    // pause.
    if (m_current->beforeSend)
        m_current->beforeSend();
    m_current->written = m_link.send(m_current->request.command, m_current->request.argument);
    if (!m_current->written) {
        // Nothing can answer a frame that did not go out; it completes on the next turn of the event loop, so
        // that the caller that queued it has returned first.
        m_step = Step::NotWritten;
        m_pause.start(0);
    } else if (m_current->request.pauseBeforeReply.count() > 0) {
        m_step = Step::BeforeReply;
        m_pause.start(m_current->request.pauseBeforeReply);
    } else {
        collectReply();
    }
}

void ExchangeQueue::timedStep()
{
    if (!m_current)
        return;
    switch (m_step) {
    case Step::BeforeSend:
        send();
        break;
    case Step::BeforeReply:
        collectReply();
        break;
    case Step::NotWritten:
        complete({});
        break;
    }
}

void ExchangeQueue::collectReply()
{
    m_link.startReply([this](const QByteArray &reply) { complete(reply); });
}

void ExchangeQueue::complete(const QByteArray &reply)
{
    if (!m_current)
        return;
    // The next exchange may be asked for from inside done: the finished one is gone first.
    Exchange finished = std::move(*m_current);
    m_current.reset();
    ExchangeOutcome outcome{ExchangeResult::NoReply, reply, finished.written, finished.request.command,
                            finished.request.argument};
    // A vanished port is checked first and outranks the rest: even bytes that did arrive are then
    // cleared and reported as PortGone.
    if (m_link.gone())
        outcome.result = ExchangeResult::PortGone;
    else if (!finished.written)
        outcome.result = ExchangeResult::NotWritten;
    else if (!reply.isEmpty())
        outcome.result = ExchangeResult::Replied;
    if (outcome.result != ExchangeResult::Replied)
        outcome.reply.clear();
    finish(finished, outcome);
    // If done queued something, its enqueue may already have started the front of the queue; this
    // call then finds m_current set and returns.
    startNext();
}

void ExchangeQueue::finish(const Exchange &exchange, const ExchangeOutcome &outcome)
{
    // An owner that is gone is not called back.
    if (exchange.hasContext && !exchange.context)
        return;
    m_deepestNesting = std::max(m_deepestNesting, ++m_nesting);
    exchange.done(outcome);
    --m_nesting;
}

void ExchangeQueue::abandon()
{
    // A reply being collected is dropped with the port, so that it cannot complete a later exchange.
    m_link.close();
    m_pause.stop();
    // Everything is moved out before the first done runs, so that an exchange queued from a
    // callback is not cancelled in this same sweep. The one in flight goes in first, which keeps
    // the order asked.
    std::deque<Exchange> ended;
    if (m_current)
        ended.push_back(std::move(*m_current));
    m_current.reset();
    for (Exchange &exchange : m_waiting)
        ended.push_back(std::move(exchange));
    m_waiting.clear();
    for (const Exchange &exchange : ended)
        finish(exchange,
               {ExchangeResult::Cancelled, {}, exchange.written, exchange.request.command, exchange.request.argument});
}
