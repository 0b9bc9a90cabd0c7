// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchangequeue.h"

#include "encoderlink.h"
#include "encoderprotocol.h"

#include <algorithm>
#include <utility>

ExchangeQueue::ExchangeQueue(EncoderLink &link) : m_link(link)
{
    m_pause.setSingleShot(true);
    m_pause.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_pause, &QTimer::timeout, [this] { collectReply(); });
}

ExchangeQueue::Id ExchangeQueue::enqueue(const EncoderRequest &request, Done done, BeforeSend beforeSend)
{
    const Id id = m_nextId++;
    m_waiting.push_back(
        {id, request.command, request.argument, request.pauseBeforeReply, std::move(done), std::move(beforeSend)});
    startNext();
    return id;
}

ExchangeQueue::Id ExchangeQueue::enqueue(const QByteArray &command, const QByteArray &argument, Done done,
                                         std::chrono::milliseconds pauseBeforeReply, BeforeSend beforeSend)
{
    return enqueue(EncoderRequest{command, argument, pauseBeforeReply}, std::move(done), std::move(beforeSend));
}

bool ExchangeQueue::retarget(Id id, const EncoderRequest &request)
{
    if (m_waiting.empty() || m_waiting.back().id != id || m_waiting.back().command != request.command)
        return false;
    m_waiting.back().argument = request.argument;
    return true;
}

bool ExchangeQueue::waiting(Id id) const
{
    return std::any_of(m_waiting.begin(), m_waiting.end(), [id](const Exchange &e) { return e.id == id; });
}

void ExchangeQueue::startNext()
{
    if (m_current || m_waiting.empty())
        return;
    m_current = std::move(m_waiting.front());
    m_waiting.pop_front();
    send();
    // Nothing can answer a frame that did not go out.
    if (!m_current->written)
        complete({});
    else if (m_current->pause.count() > 0)
        m_pause.start(m_current->pause);
    else
        collectReply();
}

void ExchangeQueue::send()
{
    if (m_current->beforeSend)
        m_current->beforeSend();
    m_current->written = m_link.send(m_current->command, m_current->argument);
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
    finished.done({finished.written, m_link.gone(), reply, finished.argument, finished.command});
    startNext();
}

void ExchangeQueue::abandon()
{
    // A reply being collected is dropped with the port, so that it cannot complete a later exchange.
    m_link.close();
    m_pause.stop();
    std::deque<Exchange> ended;
    if (m_current)
        ended.push_back(std::move(*m_current));
    m_current.reset();
    for (Exchange &exchange : m_waiting)
        ended.push_back(std::move(exchange));
    m_waiting.clear();
    for (const Exchange &exchange : ended)
        exchange.done({exchange.written, false, {}, exchange.argument, exchange.command, true});
}
