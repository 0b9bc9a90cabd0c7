// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests and the benchmark look at inside the session: its connection, queue and link, its
// configuration store, its rig-control server, the status line, the roles' shared objects and the channel
// table's failures. The window itself sees none of these.
#include "channeltablemodel.h"
#include "configfile.h"
#include "configkeeper.h"
#include "configstore.h"
#include "displaylines.h"
#include "encoderconnection.h"
#include "encoderlink.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "encodersession.h"
#include "errorreport.h"
#include "exchangequeue.h"
#include "knobpoll.h"
#include "menumarks.h"
#include "operatoractions.h"
#include "rigcommands.h"
#include "rigserver.h"
#include "rigservice.h"
#include "serverguard.h"
#include "statusexchanges.h"
#include "statusline.h"

#include <QTimer>

struct SessionInternals {
    EncoderSession &s;

    RadioState &radio() { return s.m_radio; }
    EncoderConnection &connection() { return *s.m_connection; }
    EncoderLink &link() { return s.m_connection->link(); }
    ExchangeQueue &exchanges() { return s.m_connection->exchanges(); }
    QTimer &pollTimer() { return s.m_connection->pollTimer(); }
    // The poll follows the encoder's knob closely.
    bool fastPoll() const { return s.m_knobPoll->fast(); }
    // One tick of the poll, as the timer runs it.
    void pollStatus() { s.m_connection->pollStatus(); }
    ConnectionState connectionState() const { return s.m_connection->state(); }
    // Connect's own steps run: the board restarts or is being identified.
    bool connecting() const { return s.m_connection->connecting(); }
    // "Found: " and the encoder's own words.
    QString identityText() const { return s.m_connection->identityText(); }
    // "Rig control open to the network on ..." while the server listens beyond loopback, else empty.
    QString networkExposureText() const { return s.m_guard->exposureText(); }
    bool waitingForEncoder() const { return s.m_connection->waitingForEncoder(); }
    RigServer &server() { return s.m_rig->server(); }
    RigService &rigService() { return *s.m_rig; }
    QString connectedStatusText() const { return s.m_rig->connectedText(); }
    ConfigStore &config() { return s.m_config->store(); }
    StatusLine &statusLine() { return *s.m_status; }
    void reportError(const QString &text) { s.m_errors->report(text); }
    StatusParse applyStatus(const QByteArray &reply) { return s.m_exchanges->take(reply); }
    void applyOptionRule() { ::applyOptionRule(s.m_radio); }
    void updateOptionMarks() { s.m_marks->update(); }
    const OptionMarks &optionMarks() const { return s.m_marks->marks(); }
    void showMode() { s.m_lines->showMode(); }
    void showVfo(int32_t frequency) { s.m_lines->showVfo(frequency); }
    void showMemory(int32_t channel, int32_t frequency) { s.m_lines->showMemory(channel, frequency); }
    void redrawLines() { s.m_lines->redraw(); }
};

inline SessionInternals internals(EncoderSession &session)
{
    return SessionInternals{session};
}

struct ChannelTableInternals {
    const ChannelTableModel &t;

    // Why the channel's last write did not take; empty when it took or was not tried.
    QString failure(int channel) const { return t.m_channels[channel].failure; }
};

inline ChannelTableInternals internals(const ChannelTableModel &table)
{
    return ChannelTableInternals{table};
}
