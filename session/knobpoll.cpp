// SPDX-License-Identifier: GPL-3.0-or-later
#include "knobpoll.h"

#include "configkeeper.h"
#include "connectiongate.h"
#include "encoderconnection.h"
#include "encoderprotocol.h"
#include "radiocontrol.h"
#include "radiostate.h"

#include <chrono>

// Sets the time to the next encoder poll after each reply. polled() compares the reply with the
// tuning ConfigKeeper holds and hands the result to the rule, whose answer becomes the
// connection's interval. Between replies, check() ends a fast poll as soon as the connection, the
// radio link or the gate no longer allows it.
KnobPoll::KnobPoll(Parts parts, QObject *parent) : QObject(parent), m_parts(std::move(parts))
{
    EncoderConnection *connection = &m_parts.connection;
    connect(connection, &EncoderConnection::polled, this, &KnobPoll::polled);
    // Disconnect, an unplug and Poll Encoder off rest the poll themselves.
    connect(connection, &EncoderConnection::pollRested, this, [this] { m_rule.end(); });
    connect(connection, &EncoderConnection::stateChanged, this, &KnobPoll::check);
    connect(&m_parts.radioControl, &RadioControl::statusTextChanged, this, &KnobPoll::check);
    connect(&m_parts.radioControl, &RadioControl::openChanged, this, &KnobPoll::check);
}

bool KnobPoll::mayGoFast() const
{
    return m_parts.radio.stored.pollEncoder && m_parts.connection.state() == ConnectionState::Connected &&
           m_parts.radioControl.followsClosely() && m_parts.allowed(Request::EncoderTunesRadio);
}

void KnobPoll::check()
{
    // Acts only on a fast poll, so the many signals that lead here leave a resting interval alone.
    // The rule must end first, because interval() is read from it afterwards.
    if (m_rule.fast() && !mayGoFast()) {
        m_rule.end();
        m_parts.connection.setPollInterval(m_rule.interval());
    }
}

bool KnobPoll::changesTuning(const QByteArray &reply) const
{
    // The copy starts from the last status, so a field the parse leaves alone compares equal. With
    // 7100000 Hz kept and 7100010 Hz read, the result is true.
    const EncoderTuning &last = m_parts.config.encoderTuning();
    RadioState read;
    read.displayMode = last.displayMode;
    read.vfoFrequency = last.vfoFrequency;
    read.memoryNumber = last.memoryNumber;
    read.memoryFrequency = last.memoryFrequency;
    parseStatusReply(reply, read);
    return read.displayMode != last.displayMode || read.vfoFrequency != last.vfoFrequency ||
           read.memoryNumber != last.memoryNumber || read.memoryFrequency != last.memoryFrequency;
}

void KnobPoll::polled(const QByteArray &reply)
{
    // The encoder's silence ends the fast poll.
    const bool answered = !reply.isEmpty();
    // An empty reply stops here and is never parsed.
    const bool may = answered && mayGoFast();
    const bool changed = may && changesTuning(reply);
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    m_parts.connection.setPollInterval(m_rule.replied(changed, may, now));
}
