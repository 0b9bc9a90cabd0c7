// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rig as the main window presents it to the protocol, reduced to what the answers depend on: the radio
// state, the frequencies that set_freq hands over (answered with `result`, at once or later as `answering`
// says), and the status line.
#include "rigcommands.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <utility>

class RecordingRig : public RigBackend {
public:
    enum class Answering {
        // setFrequency returns the result.
        AtOnce,
        // The result follows when the test calls answerWaiting, as after an exchange with the encoder.
        Later,
        // The result is handed over before setFrequency returns, as an exchange on a closed port completes.
        InsideTheCall,
    };

    const RadioState &radio() const override { return state; }
    RigResult setFrequency(int32_t hz, RigLaterResult answerLater) override
    {
        frequencies << hz;
        state.vfoFrequency = hz;
        switch (answering) {
        case Answering::AtOnce:
            return result;
        case Answering::Later:
            waiting.push_back(std::move(answerLater));
            return RigResult::Pending;
        case Answering::InsideTheCall:
            answerLater(result);
            return RigResult::Pending;
        }
        return result;
    }
    void setStatusText(const QString &text) override { statusTexts << text; }
    void setLockMode(int32_t mode) override { state.lockMode = mode; }

    // Answers the oldest set_freq that waits with `result`; false when none waits.
    bool answerWaiting()
    {
        if (waiting.empty())
            return false;
        const RigLaterResult answer = std::move(waiting.front());
        waiting.pop_front();
        answer(result);
        return true;
    }

    RadioState state;
    RigResult result = RigResult::Ok;
    Answering answering = Answering::AtOnce;
    std::deque<RigLaterResult> waiting;
    QList<int32_t> frequencies;
    QStringList statusTexts;
};
