// SPDX-License-Identifier: GPL-3.0-or-later
#include "statusexchanges.h"

#include "configkeeper.h"
#include "displaylines.h"
#include "encoderconnection.h"
#include "encoderprotocol.h"
#include "encoderrequests.h"
#include "errorreport.h"
#include "exchangequeue.h"
#include "radiostate.h"

#include <type_traits>
#include <utility>

static_assert(std::is_same_v<quint64, ExchangeQueue::Id>, "the tuning frames are named by the queue's Id");

StatusExchanges::StatusExchanges(EncoderConnection &connection, RadioState &radio, ConfigKeeper &config,
                                 ErrorReport &errors, DisplayLines &lines, QObject *parent)
    : QObject(parent), m_connection(connection), m_radio(radio), m_config(config), m_errors(errors), m_lines(lines)
{
}

void StatusExchanges::queue(const EncoderRequest &request, Then then)
{
    m_connection.request(request, this, [then = std::move(then)](const ExchangeOutcome &outcome) {
        // The port closed under it (Disconnect, Exit, an unplug found by another exchange): nothing follows.
        if (outcome.result != ExchangeResult::Cancelled && then)
            then(outcome);
    });
}

void StatusExchanges::queueStatus(const EncoderRequest &request, std::function<void()> then)
{
    queue(request, [this, then = std::move(then)](const ExchangeOutcome &outcome) { taken(outcome, then); });
}

void StatusExchanges::queueTuning(TuningLine line)
{
    const bool vfo = line == TuningLine::Vfo;
    const EncoderRequest request =
        vfo ? EncoderRequests::tune(m_radio.vfoFrequency) : EncoderRequests::selectChannel(m_radio.memoryNumber);
    std::optional<quint64> &queued = vfo ? m_vfoTuning : m_channelTuning;
    // Notches that come while the last one's frame still waits change its target instead of adding frames.
    if (queued && m_connection.exchanges().retarget(*queued, request))
        return;
    queued = m_connection.request(request, this, [this, vfo](const ExchangeOutcome &outcome) {
        if (outcome.result == ExchangeResult::Cancelled)
            return;
        // The line shows what the encoder answered; the state keeps a later notch's target.
        taken(outcome, [this, vfo] {
            if (vfo)
                m_lines.showVfo(m_radio.vfoFrequency);
            else
                m_lines.showMemory(m_radio.memoryNumber, m_radio.memoryFrequency);
        });
    });
}

void StatusExchanges::taken(const ExchangeOutcome &outcome, const std::function<void()> &shown)
{
    // An encoder that went away, or did not answer, took nothing of it: the state goes back to its last word.
    // An answer that cannot be read ends it with the error report, the state and the lines as they are.
    if (outcome.result != ExchangeResult::Replied) {
        takeBackUnanswered();
        return;
    }
    takeOrReport(outcome.reply, shown);
}

StatusParse StatusExchanges::take(const QByteArray &reply, StatusIntake intake, const std::function<void()> &shown)
{
    const Targets kept = targets();
    const StatusParse parse = m_config.applyStatus(reply, intake);
    if (parse.ok() && shown)
        shown();
    keepTargets(kept);
    return parse;
}

bool StatusExchanges::takeOrReport(const QByteArray &reply, const std::function<void()> &shown)
{
    const StatusParse parse = take(reply, StatusIntake::Encoder, shown);
    if (!parse.ok())
        m_errors.report(parse.error);
    return parse.ok();
}

StatusExchanges::Targets StatusExchanges::targets() const
{
    return {m_radio.vfoFrequency, m_radio.memoryNumber};
}

void StatusExchanges::keepTargets(const Targets &kept)
{
    if (m_vfoTuning && m_connection.exchanges().waiting(*m_vfoTuning))
        m_radio.vfoFrequency = kept.vfoFrequency;
    if (m_channelTuning && m_connection.exchanges().waiting(*m_channelTuning))
        m_radio.memoryNumber = kept.memoryNumber;
}

void StatusExchanges::takeBackUnanswered()
{
    const Targets kept = targets();
    const EncoderTuning &encoder = m_config.encoderTuning();
    m_radio.displayMode = encoder.displayMode;
    m_radio.vfoFrequency = encoder.vfoFrequency;
    m_radio.memoryNumber = encoder.memoryNumber;
    m_radio.memoryFrequency = encoder.memoryFrequency;
    keepTargets(kept);
    m_lines.showMode();
    m_lines.redraw();
}
