// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverguard.h"

#include "allowlist.h"
#include "programsettings.h"
#include "rigserver.h"
#include "statusline.h"

// Hands the server its allow-list, then turns the server's signals into text for the operator.
// Refused peers are counted and told in the status line, with a single-shot timer spacing the
// notices, while the end of a listen or the dropping of clients recomputes the exposure text.
ServerGuard::ServerGuard(RigServer &server, StatusLine &status, QObject *parent)
    : QObject(parent), m_server(server), m_status(status)
{
    // A list that the settings file holds but that cannot be read leaves the loopback network: nothing opens
    // wider than the operator asked.
    const AllowListReading saved = readAllowList(readAllowListText());
    m_server.setAllowList(saved.ok() ? saved.subnets : readAllowList(defaultAllowListText()).subnets);
    connect(&m_server, &RigServer::peerRefused, this, &ServerGuard::peerRefused);
    connect(&m_server, &RigServer::listenFinished, this, &ServerGuard::updateExposure);
    connect(&m_server, &RigServer::clientsDropped, this, &ServerGuard::updateExposure);
    m_reportPause.setSingleShot(true);
    m_reportPause.setInterval(kRefusalReportMs);
    connect(&m_reportPause, &QTimer::timeout, this, &ServerGuard::tellRefusals);
}

QString ServerGuard::allowListText() const
{
    // The text is rebuilt from the server's own subnets, so it shows the list in use, whichever
    // path set it. The :: reaches the free function that this method's name hides.
    return ::allowListText(m_server.allowList());
}

QString ServerGuard::chooseAllowList(const QString &text)
{
    const AllowListReading reading = readAllowList(text);
    if (!reading.ok())
        return reading.error;
    m_forThisRun.reset();
    m_server.setAllowList(reading.subnets);
    return saveAllowListText(::allowListText(reading.subnets));
}

QString ServerGuard::setAllowListForThisRun(const QString &text)
{
    const AllowListReading reading = readAllowList(text);
    if (!reading.ok())
        return reading.error;
    m_forThisRun = text;
    m_server.setAllowList(reading.subnets);
    return {};
}

void ServerGuard::peerRefused(const QString &peer)
{
    // A connection that was reset before it could be looked at is no host to tell of.
    if (peer.isEmpty())
        return;
    ++m_refusedTotal;
    ++m_refusedUntold;
    m_lastRefused = peer;
    // With no pause running, a refusal is told at once; otherwise it is only counted. One at 0 s
    // is told as 1, and three more by 30 s are told together as 3 at 60 s.
    if (!m_reportPause.isActive())
        tellRefusals();
}

void ServerGuard::tellRefusals()
{
    // A pause that ends with nothing counted is not started again, so the next refusal is told
    // immediately.
    if (m_refusedUntold == 0)
        return;
    m_status.setText(tr("Rig control refused connections from hosts not on the allow-list: %1 since the last "
                        "notice, the last from %2")
                         .arg(m_refusedUntold)
                         .arg(m_lastRefused));
    m_refusedUntold = 0;
    m_reportPause.start();
}

void ServerGuard::updateExposure()
{
    const QString text =
        m_server.isListening() ? networkExposureText(m_server.serverAddress(), m_server.serverPort()) : QString();
    // Both signals can find the same state, so only a changed text is emitted.
    if (text == m_exposure)
        return;
    m_exposure = text;
    emit exposureChanged(text);
}
