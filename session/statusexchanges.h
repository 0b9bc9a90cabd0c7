// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "configkeeper.h"
#include "encoderprotocol.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

class DisplayLines;
class EncoderConnection;
class ErrorReport;
struct EncoderRequest;
struct ExchangeOutcome;
struct RadioState;

// The line a wheel notch or a step tunes.
enum class TuningLine { Vfo, Memory };

// The requests whose replies are the encoder's status, as the operator's actions and the clients' set_freq
// queue them: the reply goes into the radio state (a reply that cannot be read goes to the error report), and
// while a tuning frame still waits in the queue the state keeps the frequency or channel it is about to set,
// so that an earlier reply cannot move the next notch's starting point. A request the encoder leaves
// unanswered (silent or unplugged) takes the state's mode, VFO and channel back to what the encoder last
// said, so that no client is told a frequency it never took.
class StatusExchanges : public QObject {
    Q_OBJECT
public:
    StatusExchanges(EncoderConnection &connection, RadioState &radio, ConfigKeeper &config, ErrorReport &errors,
                    DisplayLines &lines, QObject *parent = nullptr);

    using Then = std::function<void(const ExchangeOutcome &outcome)>;
    // Queues a request; unless the port was closed under it, then gets the outcome once it has completed.
    void queue(const EncoderRequest &request, Then then = {});
    // Queues a request answered with a status: the reply goes into the state, then runs (the redraw). A
    // reply that cannot be read ends it with the error report; an encoder that went away ends it at once.
    void queueStatus(const EncoderRequest &request, std::function<void()> then);
    // The "F" of a notch or a step on the VFO line, the "M" of a notch on the memory line, from the state's
    // target; later notches change the target of the one still queued.
    void queueTuning(TuningLine line);
    // The one way a status reply goes into the radio state. The state's targets for the tuning frames still
    // waiting are kept over it, so that no reply moves the next notch's starting point; shown, when given, runs
    // before they are, with the state as the encoder answered (a line that shows the answer), and only for a
    // reply that could be read. A reply that cannot be read keeps the fields before the bad one.
    StatusParse take(const QByteArray &reply, StatusIntake intake = StatusIntake::Encoder,
                     const std::function<void()> &shown = {});
    // The same, a reply that cannot be read going to the error report: false then.
    bool takeOrReport(const QByteArray &reply, const std::function<void()> &shown = {});
    // The state's mode, VFO and channel back to the encoder's last status, but for the targets of tuning frames
    // still waiting; both lines are drawn from it.
    void takeBackUnanswered();

private:
    // The state's targets for the tuning frames still waiting, around a reply taken into the state.
    struct Targets {
        int32_t vfoFrequency;
        int32_t memoryNumber;
    };
    Targets targets() const;
    void keepTargets(const Targets &targets);
    // A tuning frame's or a status request's outcome: the reply taken, or the state back to the encoder's last
    // word when none came.
    void taken(const ExchangeOutcome &outcome, const std::function<void()> &shown);

    EncoderConnection &m_connection;
    RadioState &m_radio;
    ConfigKeeper &m_config;
    ErrorReport &m_errors;
    DisplayLines &m_lines;
    // The last tuning frame of each line queued, while it may still wait in the queue.
    std::optional<quint64> m_vfoTuning;
    std::optional<quint64> m_channelTuning;
};
