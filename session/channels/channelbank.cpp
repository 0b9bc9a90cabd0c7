// SPDX-License-Identifier: GPL-3.0-or-later
// The channels' one owner: the table, the chain of requests and the runs on it.
#include "channelbank.h"

#include "channelchain.h"
#include "channelsync.h"
#include "channeltablemodel.h"
#include "channeltransfer.h"

ChannelBank::ChannelBank(const Parts &parts, QObject *parent)
    : QObject(parent), m_table(std::make_unique<ChannelTableModel>()),
      m_chain(std::make_unique<ChannelChain>(parts.connection, parts.status)),
      m_sync(std::make_unique<ChannelSync>(ChannelSync::Parts{*m_chain, parts.exchanges, parts.config, parts.radio,
                                                              parts.status, parts.lines, *m_table, parts.allowed})),
      m_transfer(
          std::make_unique<ChannelTransfer>(ChannelTransfer::Parts{*m_chain, parts.status, parts.seams, parts.allowed}))
{
}

ChannelBank::~ChannelBank()
{
    // The runs go before the chain they run on, and the chain before the table.
    m_transfer.reset();
    m_sync.reset();
    m_chain.reset();
}

bool ChannelBank::running() const
{
    return m_chain->running();
}

bool ChannelBank::holdsEncoder() const
{
    return m_sync->holdsEncoder();
}

bool ChannelBank::stopForExit()
{
    return m_chain->stopForExit();
}

void ChannelBank::endWhenFinished()
{
    m_chain->endWhenFinished();
}
